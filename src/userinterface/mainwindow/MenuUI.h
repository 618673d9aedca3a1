#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_MenuUI.h"

// The form of the application menu: three rows for its tool bars.
class MenuUI : public MyQDialog, public Ui::MenuUI {
    Q_OBJECT

protected:
    MenuUI() = default;
    void setupUi() override { Ui::MenuUI::setupUi(this); }
};
