/*
 * Asks for the name of a new pick list entry of one preset type and adds it, directly on the main
 * computer or through the web service on a client. offerNewPreset is the way in from a combo box:
 * it opens the dialog modally, and the observer it passes refills the box and selects the added
 * entry.
 */
#include "userinterface/picklists/AddPresetDialog.h"

#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "database/dao/PresetDAO.h"
#include "operation/PickListStore.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/UtilitiesWidgets.h"

#include <QComboBox>
#include <QPointer>

namespace {

// Holds references, not copies, so it may only refer to texts that outlive it, as the Text members
// do.
struct TypeTexts {
    const std::optional<QString>& title;
    const std::optional<QString>& placeholder;
};

TypeTexts textsOf(PresetType type)
{
    switch (type) {
    case PresetType::COMPLAINT:
        return {Text::addNewComplaint, Text::complaint};
    case PresetType::MEDICAL_PROBLEM:
        return {Text::addNewMedicalProblem, Text::medicalProblem};
    case PresetType::MEDICINE:
        return {Text::addNewMedicine, Text::medicine};
    case PresetType::ALLERGY:
        return {Text::addNewAllergy, Text::allergy};
    case PresetType::CITY:
        // City leaves the switch and takes the return below, which also gives every path a result.
        break;
    }
    return {Text::addNewCity, Text::city};
}

} // namespace

AddPresetDialog::AddPresetDialog(PresetType presetType, Observer callerObserver)
    : presetType(presetType)
    , callerObserver(std::move(callerObserver))
{
}

void AddPresetDialog::retranslateUi()
{
    const TypeTexts texts = textsOf(presetType);
    setWindowTitle(texts.title.value_or(QString()));
    presetLineEdit->setPlaceholderText(texts.placeholder.value_or(QString()));
    retranslateButtons();
}

void AddPresetDialog::initialize()
{
    prepareButtons();
    connect(okButton, &QPushButton::clicked, this, &AddPresetDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &AddPresetDialog::cancelButtonClicked);
}

void AddPresetDialog::okButtonClicked()
{
    // The adding and the reading of the list are passed as functions, so addEntry decides when
    // each one runs.
    addEntry<Preset>(
        [this] {
            auto preset = std::make_shared<Preset>();
            preset->presetType = value(presetType);
            preset->name = typedText();
            // On a client the data access is null and the store is given the web service client to
            // work with.
            const PickListStore store(standaloneMode() ? PresetDAO::instance() : nullptr, nullptr, webServiceClient);
            return store.addPreset(preset, payload());
        },
        [this] { return PickListCaches::presets(presetType); }, callerObserver);
}

void AddPresetDialog::cancelButtonClicked()
{
    close();
}

// Returns true whenever the entry for adding was chosen, even if the user then cancels, so true
// does not mean that a preset was added.
bool AddPresetDialog::offerNewPreset(QComboBox* comboBox, PresetType presetType)
{
    if (!ApplicationUtilities::addNewEntrySelected(comboBox))
        return false;
    // Moves off the entry for adding before the dialog opens, so that cancelling leaves the box on
    // its first entry.
    comboBox->setCurrentIndex(0);
    // The box may be destroyed while the dialog runs its own event loop; the observer checks for
    // that.
    const QPointer<QComboBox> box(comboBox);
    operation([&] {
        const std::unique_ptr<AddPresetDialog> dialog(
            MyQDialog::create<AddPresetDialog>(presetType, [box, presetType](const std::shared_ptr<Preset>& added) {
                if (!box)
                    return;
                ApplicationUtilities::poplulateComboBoxWithPresets(box, *PickListCaches::presets(presetType),
                                                                   presetType);
                // Must follow the refill, since the added preset is not in the box before it.
                Utilities::select(box.data(), added);
            }));
        dialog->exec();
    });
    return true;
}
