#pragma once

#include "userinterface/visititems/TreatmentDialog.h"

#include <memory>

// Changes one treatment of the visit editor's list, the opener's record
// itself, and only when OK finds the changed treatment valid.
// Window thread only.
class EditTreatmentDialog final : public TreatmentDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditTreatmentDialog(std::shared_ptr<Treatment> originalTreatment);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    std::shared_ptr<Treatment> originalTreatment;
};
