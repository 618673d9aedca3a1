#pragma once

#include "database/model/Template.h"
#include "enumeration/TemplateType.h"
#include "userinterface/picklists/PresetUI.h"

#include <functional>
#include <memory>

// Adds one template of a type, as AddPresetDialog adds a preset: OK stores
// it at once (on a client through add_preset with the template slot),
// puts the stored record into the type's cache where the order of
// ApplicationUtilities::sortTemplates() places it, closes the dialog and
// hands that record to the opener's observer. A blank text is refused with
// templateNotSpecified and nothing is stored.
//
// The opener makes a new dialog for each addition and runs it modally; it
// owns it. Window thread only.
class AddTemplateDialog : public PresetUI {
    Q_OBJECT

public:
    using Observer = std::function<void(const std::shared_ptr<Template>&)>;

    void initialize() override;

protected:
    AddTemplateDialog(TemplateType templateType, Observer callerObserver);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();
    void cancelButtonClicked();

    TemplateType templateType;
    Observer callerObserver;
};
