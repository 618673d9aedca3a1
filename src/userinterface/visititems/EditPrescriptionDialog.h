#pragma once

#include "userinterface/visititems/PrescriptionDialog.h"

#include <memory>

// Changes one prescription of the visit editor's list, the opener's record
// itself, and only when OK finds the changed prescription valid. Its OK
// button stays "OK". Window thread only.
class EditPrescriptionDialog final : public PrescriptionDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditPrescriptionDialog(std::shared_ptr<Prescription> originalPrescription);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    std::shared_ptr<Prescription> originalPrescription;
};
