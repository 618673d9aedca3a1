#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_SettingsUI.h"

// The form of the settings page: the General, Presets and Templates tabs
// and the Edit and Cancel buttons.
class SettingsUI : public MyQDialog, public Ui::SettingsUI {
    Q_OBJECT

protected:
    SettingsUI() = default;
    void setupUi() override { Ui::SettingsUI::setupUi(this); }
};
