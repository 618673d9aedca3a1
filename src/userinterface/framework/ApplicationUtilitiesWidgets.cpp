#include "userinterface/framework/ApplicationUtilitiesWidgets.h"

#include "bean/Text.h"
#include "database/model/Preset.h"
#include "userinterface/framework/UtilitiesWidgets.h"

#include <QBrush>
#include <QComboBox>
#include <QFile>
#include <QWidget>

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
    PresetList entries = presets;
    auto addNew = std::make_shared<Preset>();
    addNew->name = addNewText(type);
    entries.append(addNew);
    Utilities::populateComboBox(comboBox, entries, true);
    const int last = comboBox->count() - 1;
    comboBox->setItemData(last, QBrush(requiredColor), Qt::ForegroundRole);
    comboBox->setItemData(last, true, addNewEntryRole);
}

bool isAddNewEntry(const QComboBox* comboBox, int index)
{
    return index >= 0 && index < comboBox->count() && comboBox->itemData(index, addNewEntryRole).toBool();
}

bool addNewEntrySelected(const QComboBox* comboBox)
{
    return isAddNewEntry(comboBox, comboBox->currentIndex());
}

} // namespace ApplicationUtilities
