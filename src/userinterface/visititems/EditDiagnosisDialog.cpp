/*
 * Loads an existing diagnosis into the shared form and, on OK, gives VisitItemFrame the record
 * together with updateDiagnosis as the writing step.
 */
#include "userinterface/visititems/EditDiagnosisDialog.h"

#include "database/model/Diagnosis.h"
#include "enumeration/PresetType.h"
#include "userinterface/visititems/VisitItemFrame.h"

EditDiagnosisDialog::EditDiagnosisDialog(std::shared_ptr<Diagnosis> originalDiagnosis)
    : originalDiagnosis(std::move(originalDiagnosis))
{
}

void EditDiagnosisDialog::retranslateUi()
{
    DiagnosisDialog::retranslateUi();
    VisitItemFrame::retranslateVariant(this, okButton, TextKey::editDiagnosis, TextKey::edit);
}

void EditDiagnosisDialog::initialize()
{
    DiagnosisDialog::initialize();
    VisitItemFrame::prepareOkButton(okButton, Icon::EDIT, [this] { okButtonClicked(); });
    // Comes after the base call, which fills the box and then clears its selection; run earlier,
    // this choice would be lost.
    VisitItemFrame::selectPreset(diagnosisComboBox, PresetType::MEDICAL_PROBLEM, originalDiagnosis->diagnosisPresetId,
                                 originalDiagnosis->displayName());
    // A missing note is shown as empty text.
    diagnosisNotePlainTextEdit->setPlainText(originalDiagnosis->notes.value_or(QString()));
}

void EditDiagnosisDialog::okButtonClicked()
{
    VisitItemFrame::editItem<Diagnosis>(this, *originalDiagnosis, [this](Diagnosis& diagnosis) { updateDiagnosis(diagnosis); });
}
