/*
 * Holds the parts of the shared dialog code that do not depend on the record's type: setting up
 * the OK button and title, and turning a preset box into an id and back.
 */
#include "userinterface/visititems/VisitItemFrame.h"

#include "database/model/Preset.h"
#include "enumeration/ApplicationUtilities.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/UtilitiesWidgets.h"

namespace VisitItemFrame {

void prepareOkButton(QPushButton* okButton, Icon icon, const std::function<void()>& slot)
{
    // The button is also the context object, so the connection ends with it. Each call adds a
    // connection, and a second one would run the slot twice per click.
    QObject::connect(okButton, &QPushButton::clicked, okButton, slot);
    okButton->setIcon(value(icon));
}

void retranslateVariant(QDialog* dialog, QPushButton* okButton, TextKey title, TextKey okText)
{
    dialog->setWindowTitle(ApplicationUtilities::text(title));
    okButton->setText(ApplicationUtilities::text(okText));
}

void selectPreset(QComboBox* comboBox, PresetType type, const std::optional<qint64>& presetId,
                  const std::optional<QString>& name)
{
    ApplicationUtilities::selectPreset(comboBox, type, presetId, name);
}

std::optional<qint64> selectedPresetId(const QComboBox* comboBox)
{
    if (ApplicationUtilities::addNewEntrySelected(comboBox))
        return std::nullopt;
    const std::shared_ptr<Preset> preset = Utilities::selectedItem<Preset>(comboBox);
    return preset ? preset->presetId : std::nullopt;
}

} // namespace VisitItemFrame
