#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ChooseTemplateUI.h"

// The form of the template chooser: New Template above the list, the remove
// button beside it, OK and Close below.
class ChooseTemplateUI : public MyQDialog, public Ui::ChooseTemplateUI {
    Q_OBJECT

protected:
    ChooseTemplateUI() = default;
    void setupUi() override { Ui::ChooseTemplateUI::setupUi(this); }
};
