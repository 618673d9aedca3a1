/*
 * Makes the shared prescription form an adding dialog, with OK building the record for a list that
 * is emptied when the dialog is made.
 */
#include "userinterface/visititems/AddPrescriptionDialog.h"

#include "database/model/Prescription.h"
#include "userinterface/visititems/VisitItemFrame.h"

AddPrescriptionDialog::AddPrescriptionDialog(QList<std::shared_ptr<Prescription>>& prescriptionCollection)
    : prescriptionCollection(prescriptionCollection)
{
    // This empties the opener's own list, so its earlier entries are gone even when the user
    // cancels.
    prescriptionCollection.clear();
}

void AddPrescriptionDialog::retranslateUi()
{
    PrescriptionDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::addPrescription, TextKey::add);
}

void AddPrescriptionDialog::initialize()
{
    PrescriptionDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::ADD, [this] { okButtonClicked(); });
}

void AddPrescriptionDialog::okButtonClicked()
{
    VisitItemFrame::addItem<Prescription>(this, [this] { return createPrescription(); }, prescriptionCollection);
}
