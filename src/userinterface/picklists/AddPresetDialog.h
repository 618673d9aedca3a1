#pragma once

#include "database/model/Preset.h"
#include "enumeration/PresetType.h"
#include "userinterface/picklists/PresetUI.h"

#include <functional>
#include <memory>

class QComboBox;

// Adds one preset of a type (a complaint, a medical problem, a medicine, an
// allergy or a city): OK stores it at once through the road of the mode,
// appends the stored record to the type's cache (PickListCaches), closes
// the dialog and hands that record, with its key, to the opener's observer.
// Cancel or closing the window stores, caches and tells nothing.
//
// The opener makes a new dialog for each addition and runs it modally; it
// owns it. Window thread only.
class AddPresetDialog : public PresetUI {
    Q_OBJECT

public:
    using Observer = std::function<void(const std::shared_ptr<Preset>&)>;

    void initialize() override;

    // What a preset combo box does when its "add new" entry becomes current
    // (ApplicationUtilities::poplulateComboBoxWithPresets): the box goes
    // back to its empty entry and the dialog of the type runs modally; a
    // preset added there is chosen in the box, refilled from the cache.
    // Nothing, and false, while another entry is current. Call it from the
    // box's change of current entry.
    static bool offerNewPreset(QComboBox* comboBox, PresetType presetType);

protected:
    AddPresetDialog(PresetType presetType, Observer callerObserver);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();
    void cancelButtonClicked();

    PresetType presetType;
    Observer callerObserver;
};
