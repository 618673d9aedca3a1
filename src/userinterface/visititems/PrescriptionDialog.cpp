/*
 * Runs the prescription form and writes it into a record. The medicine can come from typed text,
 * the list, the medicine chooser or a new preset, but it always ends as the current entry of
 * medicineComboBox, and selectedMedicine() reads it from there. Typed text is therefore settled by
 * matchTypedMedicine() both when the box loses the focus and at the start of updatePrescription().
 * Instruction templates take another way: the chooser is given an observer that adds the chosen
 * text to the instruction line.
 */
#include "userinterface/visititems/PrescriptionDialog.h"

#include "bean/PickListCaches.h"
#include "database/model/Prescription.h"
#include "database/model/Preset.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Icon.h"
#include "enumeration/MedicineConcentrationUnit.h"
#include "enumeration/MedicineForm.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/UtilitiesNumberEdit.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"
#include "userinterface/visititems/ChooseMedicineDialog.h"
#include "utility/UtilitiesGeneral.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPointer>

using ApplicationUtilities::text;

void PrescriptionDialog::retranslateUi()
{
    medicineLabel->setText(text(TextKey::medicine));
    medicineSearchButton->setToolTip(text(TextKey::searchForMedicine));
    concentrationLabel->setText(text(TextKey::concentration));
    formLabel->setText(text(TextKey::form));
    instructionLabel->setText(text(TextKey::instruction));
    prescriptionInstructionTemplatesButton->setToolTip(text(TextKey::instructionTemplates));
    dispenseLabel->setText(text(TextKey::dispense));
    refillsLabel->setText(text(TextKey::refills));
    prescriptionNoteLabel->setText(text(TextKey::prescriptionNote));
    okButton->setText(text(TextKey::ok));
    cancelButton->setText(text(TextKey::cancel));
}

void PrescriptionDialog::initialize()
{
    okButton->setDefault(true);
    medicineComboBox->setEditable(true);
    // Without this policy, Enter in the editable box would add the typed text as an entry that has
    // no preset behind it.
    medicineComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Filled before currentIndexChanged is connected, so that filling the box does not reach
    // AddPresetDialog::offerNewPreset().
    ApplicationUtilities::poplulateComboBoxWithPresets(medicineComboBox, *PickListCaches::presets(PresetType::MEDICINE),
                                                       PresetType::MEDICINE);
    connect(medicineComboBox, &QComboBox::currentIndexChanged, this,
            &PrescriptionDialog::medicineComboBoxCurrentIndexChanged);
    medicineComboBox->installEventFilter(this);
    connect(medicineSearchButton, &QPushButton::clicked, this, &PrescriptionDialog::medicineSearchButtonClicked);
    Utilities::acceptDecimalNumbers(concentrationLineEdit, 2, 8);
    populateComboBox(concentrationUnitComboBox, Enums::values<MedicineConcentrationUnit>());
    populateComboBox(formComboBox, Enums::values<MedicineForm>(), true);
    // The observer is a function that can be copied and kept beyond this dialog's life. The
    // QPointer turns null when the dialog is destroyed, and a late call then does nothing.
    const QPointer<PrescriptionDialog> dialog(this);
    // The chosen text goes straight behind what is typed: nothing between
    // them, nothing trimmed.
    prescriptionInstructionTemplatesObserver = [dialog](const QString& chosen) {
        if (dialog)
            dialog->instructionLineEdit->setText(dialog->instructionLineEdit->text() + chosen);
    };
    connect(prescriptionInstructionTemplatesButton, &QPushButton::clicked, this,
            &PrescriptionDialog::prescriptionInstructionTemplatesButtonClicked);
    Utilities::acceptWholeNumbers(dispenseLineEdit, 0, 400);
    refillsSpinBox->setMinimum(0);
    refillsSpinBox->setMaximum(100);
    connect(cancelButton, &QPushButton::clicked, this, &PrescriptionDialog::cancelButtonClicked);
    medicineSearchButton->setIcon(value(Icon::SEARCH));
    prescriptionInstructionTemplatesButton->setIcon(value(Icon::TEMPLATE));
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

std::shared_ptr<Prescription> PrescriptionDialog::createPrescription()
{
    auto prescription = std::make_shared<Prescription>();
    updatePrescription(*prescription);
    return prescription;
}

std::shared_ptr<Preset> PrescriptionDialog::selectedMedicine() const
{
    // The "add new" entry is sorted out first, so that it can never be taken for a medicine.
    if (ApplicationUtilities::addNewEntrySelected(medicineComboBox))
        return nullptr;
    return selectedItem<Preset>(medicineComboBox);
}

// Only watches: the event goes on to the base class in every case, so the box still handles its
// own loss of focus. The cast is valid because the event's type is tested before it.
bool PrescriptionDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The box's own list and the completer's take the focus for a moment
    // without the user leaving the box.
    if (watched == medicineComboBox && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        matchTypedMedicine();
    return PrescriptionUI::eventFilter(watched, event);
}

void PrescriptionDialog::matchTypedMedicine()
{
    const int current = medicineComboBox->currentIndex();
    const QString typed = medicineComboBox->currentText();
    // Text that still matches the current entry keeps that entry. A search would return the first
    // entry of that name, which may be another preset when two share one name.
    if (current >= 0 && typed == medicineComboBox->itemText(current))
        return;
    // The exact search comes first so that names differing only in case stay apart. With "Iron"
    // before "IRON" in the list, typing "IRON" finds the second, while " iron " fails here and
    // finds the first in the looser search. An emptied box finds the empty entry, if there is one.
    int found = medicineComboBox->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found < 0)
        found = medicineComboBox->findText(typed.trimmed(), Qt::MatchFixedString);
    if (found >= 0 && !ApplicationUtilities::isAddNewEntry(medicineComboBox, found)) {
        medicineComboBox->setCurrentIndex(found);
        medicineComboBox->setEditText(medicineComboBox->itemText(found));
        return;
    }
    // Changes the text only, not the index. With no current entry the box is emptied, so unknown
    // text never stays in view.
    medicineComboBox->setEditText(current >= 0 ? medicineComboBox->itemText(current) : QString());
}

void PrescriptionDialog::updatePrescription(Prescription& prescription)
{
    // Enter can trigger the default OK button while the medicine box still has the focus. No
    // FocusOut has come then, and without this call the previous entry would be stored for the
    // newly typed name.
    matchTypedMedicine();
    const std::shared_ptr<Preset> medicine = selectedMedicine();
    prescription.medicinePresetId = medicine ? medicine->presetId : std::nullopt;
    prescription.medicinePresetName.reset();
    // Concentration and unit are written independently of each other, so a chosen unit is stored
    // even when no concentration is entered.
    prescription.medicineConcentration = Utilities::toFloat(concentrationLineEdit->text());
    const std::optional<MedicineConcentrationUnit> unit =
        selectedItem<MedicineConcentrationUnit>(concentrationUnitComboBox);
    prescription.medicineConcentrationUnit = unit ? std::optional<QString>(value(*unit)) : std::nullopt;
    const std::optional<MedicineForm> form = selectedItem<MedicineForm>(formComboBox);
    prescription.medicineForm = form ? std::optional<QString>(value(*form)) : std::nullopt;
    prescription.instruction = instructionLineEdit->text();
    prescription.dispense = Utilities::toInteger(dispenseLineEdit->text());
    // The spin box always has a value, so a prescription written from the form never lacks
    // refills; an untouched box stores the number it shows.
    prescription.refills = refillsSpinBox->value();
    prescription.notes = prescriptionNoteTextEdit->toPlainText();
}

void PrescriptionDialog::medicineComboBoxCurrentIndexChanged()
{
    // Runs for changes of the index made by code too, such as those of matchTypedMedicine() and of
    // the medicine chooser.
    AddPresetDialog::offerNewPreset(medicineComboBox, PresetType::MEDICINE);
}

void PrescriptionDialog::medicineSearchButtonClicked()
{
    operation([this] {
        // Declared outside the inner block because it is read after the chooser is destroyed. An
        // empty list means that nothing was chosen and the current medicine stays.
        QList<std::shared_ptr<Preset>> chosen;
        {
            const std::unique_ptr<ChooseMedicineDialog> chooser(MyQDialog::create<ChooseMedicineDialog>(chosen));
            chooser->exec();
        }
        // A preset that this program's cache lacks leaves no medicine chosen.
        if (!chosen.isEmpty())
            select(medicineComboBox, chosen.first());
    });
}

void PrescriptionDialog::prescriptionInstructionTemplatesButtonClicked()
{
    operation([this] {
        // No result is read after exec(); the chosen text can reach the instruction line only
        // through the observer.
        const std::unique_ptr<ChooseTemplateDialog> chooser(MyQDialog::create<ChooseTemplateDialog>(
            PickListCaches::templates(TemplateType::PRESCRIPTION_INSTRUCTION), TemplateType::PRESCRIPTION_INSTRUCTION,
            prescriptionInstructionTemplatesObserver));
        chooser->exec();
    });
}

void PrescriptionDialog::cancelButtonClicked()
{
    close();
}
