#pragma once

#include "userinterface/framework/MyQMainWindow.h"

#include "ui_MainUI.h"

// The form of the main window: the menu button at the top, the page stack
// below it and an empty status bar.
class MainUI : public MyQMainWindow, public Ui::MainUI {
    Q_OBJECT

protected:
    MainUI() = default;
    void setupUi() override { Ui::MainUI::setupUi(this); }
};
