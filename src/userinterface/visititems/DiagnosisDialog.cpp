/*
 * Fills the diagnosis form from the medical-problem presets and turns it into a record for the
 * derived dialogs. Creating builds an empty record and passes it to updateDiagnosis, the one place
 * where form fields are written to a record.
 */
#include "userinterface/visititems/DiagnosisDialog.h"

#include "bean/PickListCaches.h"
#include "database/model/Diagnosis.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "enumeration/PresetType.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/visititems/VisitItemFrame.h"

using ApplicationUtilities::text;

void DiagnosisDialog::retranslateUi()
{
    diagnosisNoteLabel->setText(text(TextKey::diagnosisNote));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
    diagnosisLabel->setText(text(TextKey::diagnosis));
}

void DiagnosisDialog::initialize()
{
    okButton->setDefault(true);
    ApplicationUtilities::poplulateComboBoxWithPresets(diagnosisComboBox, *PickListCaches::presets(PresetType::MEDICAL_PROBLEM),
                                                       PresetType::MEDICAL_PROBLEM);
    // Connected after the filling but before the index is reset, so the handler can already run
    // during setup with index -1, and offerNewPreset has to accept a box with nothing chosen.
    connect(diagnosisComboBox, &QComboBox::currentIndexChanged, this,
            &DiagnosisDialog::diagnosisComboBoxCurrentIndexChanged);
    // The box shows nothing until the user chooses.
    diagnosisComboBox->setCurrentIndex(-1);
    connect(cancelButton, &QPushButton::clicked, this, &DiagnosisDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
    // The required diagnosis comes first, as the form shows it.
    Utilities::orderTabs({diagnosisComboBox, diagnosisNotePlainTextEdit, okButton, cancelButton});
}

std::shared_ptr<Diagnosis> DiagnosisDialog::createDiagnosis()
{
    auto diagnosis = std::make_shared<Diagnosis>();
    updateDiagnosis(*diagnosis);
    return diagnosis;
}

void DiagnosisDialog::updateDiagnosis(Diagnosis& diagnosis)
{
    diagnosis.diagnosisPresetId = VisitItemFrame::selectedPresetId(diagnosisComboBox);
    // A blank note is stored as an empty string, not as a missing value.
    diagnosis.notes = diagnosisNotePlainTextEdit->toPlainText();
    diagnosis.diagnosisPresetName.reset();
}

// Reacts to each change of index, whether the user or code such as an edit dialog's setup made it.
void DiagnosisDialog::diagnosisComboBoxCurrentIndexChanged()
{
    AddPresetDialog::offerNewPreset(diagnosisComboBox, PresetType::MEDICAL_PROBLEM);
}

void DiagnosisDialog::cancelButtonClicked()
{
    close();
}
