#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_AboutUI.h"

// The form of the about window.
class AboutUI : public MyQDialog, public Ui::AboutUI {
    Q_OBJECT

protected:
    AboutUI() = default;
    void setupUi() override { Ui::AboutUI::setupUi(this); }
};
