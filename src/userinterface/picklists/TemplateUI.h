#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_TemplateUI.h"

// The form of the template editor: a label, a multi-line text, OK and Cancel.
class TemplateUI : public MyQDialog, public Ui::TemplateUI {
    Q_OBJECT

protected:
    TemplateUI() = default;
    void setupUi() override { Ui::TemplateUI::setupUi(this); }
};
