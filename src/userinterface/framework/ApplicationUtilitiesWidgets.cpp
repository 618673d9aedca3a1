/*
 * Fills combo boxes with presets followed by a coloured entry for adding a new one, selects a
 * stored preset in them, and applies the style sheet to widgets. poplulateComboBoxWithPresets()
 * marks its last entry under addNewEntryRole, and the other functions know that entry by the mark,
 * not by its text or position. selectPreset() looks in the box first, then reloads the presets,
 * and at last inserts an entry of its own.
 */
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"

#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "database/model/Preset.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "utility/Logging.h"

#include <QBrush>
#include <QComboBox>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace ApplicationUtilities {

namespace {

std::optional<QString> addNewText(PresetType type)
{
    switch (type) {
    case PresetType::CITY:
        return Text::addNewCity;
    case PresetType::MEDICAL_PROBLEM:
        return Text::addNewMedicalProblem;
    case PresetType::ALLERGY:
        return Text::addNewAllergy;
    case PresetType::COMPLAINT:
        return Text::addNewComplaint;
    case PresetType::MEDICINE:
        return Text::addNewMedicine;
    }
    return std::nullopt;
}

// The index of the entry whose preset has the id; -1 when none has.
int indexOfPreset(const QComboBox* comboBox, qint64 presetId)
{
    for (int index = 0; index < comboBox->count(); ++index) {
        if (isAddNewEntry(comboBox, index))
            continue;
        const std::shared_ptr<Preset> preset = Utilities::itemAt<Preset>(comboBox, index);
        if (preset && preset->presetId == presetId)
            return index;
    }
    return -1;
}

// Fills the caches anew from the road of the mode; false when that failed.
bool reloadPresets()
{
    static const Logging::Logger log = Logging::logger("ApplicationUtilitiesWidgets");
    try {
        loadPresets();
        return true;
    } catch (const std::exception& failure) {
        log->warn("The presets could not be loaded again: {}", failure.what());
    } catch (...) {
        log->warn("The presets could not be loaded again");
    }
    return false;
}

} // namespace

void prepareWidget(QWidget* widget)
{
    QFile styles(QStringLiteral(":/styles.css"));
    QString sheet;
    if (styles.open(QIODevice::ReadOnly))
        sheet = QString::fromUtf8(styles.readAll());
    widget->setStyleSheet(sheet);
}

void poplulateComboBoxWithPresets(QComboBox* comboBox, const PresetList& presets, PresetType type)
{
    // A copy, because the entry for adding must not end up in the caller's list: selectPreset()
    // passes the cached one.
    PresetList entries = presets;
    auto addNew = std::make_shared<Preset>();
    addNew->name = addNewText(type);
    entries.append(addNew);
    Utilities::populateComboBox(comboBox, entries, true);
    const int last = comboBox->count() - 1;
    comboBox->setItemData(last, QBrush(requiredColor), Qt::ForegroundRole);
    comboBox->setItemData(last, true, addNewEntryRole);
}

void selectPreset(QComboBox* comboBox, PresetType type, const std::optional<qint64>& presetId,
                  const std::optional<QString>& name)
{
    // Without an id nothing is looked up, even if a name is given; the name serves only for an
    // entry inserted below.
    if (!presetId) {
        Utilities::select(comboBox, std::shared_ptr<Preset>());
        return;
    }
    int index = indexOfPreset(comboBox, *presetId);
    // The reload is tried once, and only for an id the box lacks. If it fails, the box keeps its
    // entries and the insertion below still applies.
    if (index < 0 && reloadPresets()) {
        poplulateComboBoxWithPresets(comboBox, *PickListCaches::presets(type), type);
        index = indexOfPreset(comboBox, *presetId);
    }
    if (index < 0) {
        auto kept = std::make_shared<Preset>();
        kept->presetId = presetId;
        kept->presetType = value(type);
        kept->name = name;
        // Puts the entry just before the one for adding, which must stay last. With five entries
        // the new one goes to index 4 and the marked one moves to 5, taking its mark along; in an
        // empty box the index is 0, not -1.
        index = std::max(0, comboBox->count() - 1);
        comboBox->insertItem(index, ItemSupport::textForm(kept), ItemSupport::toVariant(kept));
    }
    comboBox->setCurrentIndex(index);
}

bool isAddNewEntry(const QComboBox* comboBox, int index)
{
    // The range check also covers the -1 that currentIndex() gives when nothing is selected. An
    // entry without the mark yields an invalid QVariant, which reads as false.
    return index >= 0 && index < comboBox->count() && comboBox->itemData(index, addNewEntryRole).toBool();
}

bool addNewEntrySelected(const QComboBox* comboBox)
{
    return isAddNewEntry(comboBox, comboBox->currentIndex());
}

} // namespace ApplicationUtilities
