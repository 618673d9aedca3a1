#pragma once

#include "userinterface/visititems/TreatmentUI.h"

#include <QString>

#include <functional>
#include <memory>

struct Treatment;

// What the add and edit treatment dialogs share: the treatment text, the
// treatment templates whose chosen text is appended to it as a new
// paragraph, the record written from the form, and Cancel.
// Window thread only.
class TreatmentDialog : public TreatmentUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    TreatmentDialog() = default;
    void retranslateUi() override;

    // A new treatment holding the form.
    virtual std::shared_ptr<Treatment> createTreatment();
    // The text as typed, blanks and line breaks included.
    virtual void updateTreatment(Treatment& treatment);

private:
    void treatmentTemplatesButtonClicked();
    void cancelButtonClicked();

    std::function<void(const QString&)> treatmentTemplatesObserver;
};
