/*
 * Fills the shared prescription form from an existing record and, on OK, hands the form to
 * VisitItemFrame::editItem, which lets updatePrescription() write a copy and assigns that copy to
 * the record after validate() has passed. The base initialize() has to run first, because it fills
 * the combo boxes and sets the number range that the record's values are then put into.
 */
#include "userinterface/visititems/EditPrescriptionDialog.h"

#include "database/model/Prescription.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/MedicineConcentrationUnit.h"
#include "enumeration/MedicineForm.h"
#include "enumeration/PresetType.h"
#include "userinterface/framework/UtilitiesNumberEdit.h"
#include "userinterface/visititems/VisitItemFrame.h"

#include <algorithm>

EditPrescriptionDialog::EditPrescriptionDialog(std::shared_ptr<Prescription> originalPrescription)
    : originalPrescription(std::move(originalPrescription))
{
}

void EditPrescriptionDialog::retranslateUi()
{
    PrescriptionDialog::retranslateUi();
    setWindowTitle(ApplicationUtilities::text(TextKey::editPrescroiption));
}

void EditPrescriptionDialog::initialize()
{
    PrescriptionDialog::initialize();
    connect(okButton, &QPushButton::clicked, this, &EditPrescriptionDialog::okButtonClicked);
    const Prescription& prescription = *originalPrescription;
    VisitItemFrame::selectPreset(medicineComboBox, PresetType::MEDICINE, prescription.medicinePresetId,
                                 prescription.displayName());
    // The unit is shown only together with a concentration. Without one the unit box keeps the
    // entry the base initialize() left, and OK writes that entry's unit.
    if (prescription.medicineConcentration) {
        Utilities::showNumber(concentrationLineEdit, prescription.medicineConcentration);
        select(concentrationUnitComboBox, Enums::fromValue<MedicineConcentrationUnit>(prescription.medicineConcentrationUnit));
    }
    select(formComboBox, Enums::fromValue<MedicineForm>(prescription.medicineForm));
    if (prescription.dispense)
        Utilities::showNumber(dispenseLineEdit, prescription.dispense);
    if (prescription.refills) {
        // A stored number outside the box's range is shown as it is, not
        // clamped into another one.
        refillsSpinBox->setRange(std::min(refillsSpinBox->minimum(), *prescription.refills),
                                 std::max(refillsSpinBox->maximum(), *prescription.refills));
        // With 150 stored, the base's range of 0 to 100 has become 0 to 150 by now; set earlier,
        // the value would have been cut to 100.
        refillsSpinBox->setValue(*prescription.refills);
    }
    // A missing instruction or note is shown as empty text, and OK writes it back as an empty
    // string, no longer as a missing value.
    instructionLineEdit->setText(prescription.instruction.value_or(QString()));
    prescriptionNoteTextEdit->setPlainText(prescription.notes.value_or(QString()));
}

void EditPrescriptionDialog::okButtonClicked()
{
    VisitItemFrame::editItem<Prescription>(this, *originalPrescription,
                                           [this](Prescription& prescription) { updatePrescription(prescription); });
}
