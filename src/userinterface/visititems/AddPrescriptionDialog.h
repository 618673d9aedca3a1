#pragma once

#include "userinterface/visititems/PrescriptionDialog.h"

#include <QList>

#include <memory>

// Adds one prescription to the visit editor's list: OK puts the new, valid
// prescription into the opener's collection and closes. Window thread only.
class AddPrescriptionDialog final : public PrescriptionDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit AddPrescriptionDialog(QList<std::shared_ptr<Prescription>>& prescriptionCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    QList<std::shared_ptr<Prescription>>& prescriptionCollection;
};
