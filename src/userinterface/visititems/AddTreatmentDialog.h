#pragma once

#include "userinterface/visititems/TreatmentDialog.h"

#include <QList>

#include <memory>

// Adds one treatment to the visit editor's list: OK puts the new, valid
// treatment into the opener's collection and closes. Window thread only.
class AddTreatmentDialog final : public TreatmentDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit AddTreatmentDialog(QList<std::shared_ptr<Treatment>>& treatmentCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    QList<std::shared_ptr<Treatment>>& treatmentCollection;
};
