/*
 * Shows an existing treatment's text in the shared form and on OK lets VisitItemFrame::editItem
 * update a copy, which replaces the record's values once validate() has passed.
 */
#include "userinterface/visititems/EditTreatmentDialog.h"

#include "database/model/Treatment.h"
#include "userinterface/visititems/VisitItemFrame.h"

EditTreatmentDialog::EditTreatmentDialog(std::shared_ptr<Treatment> originalTreatment)
    : originalTreatment(std::move(originalTreatment))
{
}

void EditTreatmentDialog::retranslateUi()
{
    TreatmentDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::editTreatment, TextKey::edit);
}

void EditTreatmentDialog::initialize()
{
    TreatmentDialog::initialize();
    // Comes after the base initialize(), which sets the plain OK picture that Icon::EDIT replaces
    // here.
    VisitItemFrame::prepareOkButton(okButton, Icon::EDIT, [this] { okButtonClicked(); });
    treatmentPlainTextEdit->setPlainText(originalTreatment->treatmentDescription.value_or(QString()));
}

void EditTreatmentDialog::okButtonClicked()
{
    VisitItemFrame::editItem<Treatment>(this, *originalTreatment, [this](Treatment& treatment) { updateTreatment(treatment); });
}
