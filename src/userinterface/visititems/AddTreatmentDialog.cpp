/*
 * Makes the shared treatment form an adding dialog, with OK building the record for a list that is
 * emptied when the dialog is made.
 */
#include "userinterface/visititems/AddTreatmentDialog.h"

#include "database/model/Treatment.h"
#include "userinterface/visititems/VisitItemFrame.h"

AddTreatmentDialog::AddTreatmentDialog(QList<std::shared_ptr<Treatment>>& treatmentCollection)
    : treatmentCollection(treatmentCollection)
{
    // The opener's own list is cleared, and a later Cancel does not bring its entries back.
    treatmentCollection.clear();
}

void AddTreatmentDialog::retranslateUi()
{
    TreatmentDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::addTreatment, TextKey::add);
}

void AddTreatmentDialog::initialize()
{
    TreatmentDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::ADD, [this] { okButtonClicked(); });
}

void AddTreatmentDialog::okButtonClicked()
{
    VisitItemFrame::addItem<Treatment>(this, [this] { return createTreatment(); }, treatmentCollection);
}
