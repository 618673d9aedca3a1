#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ChangePasswordUI.h"

// The form of the password change: the current, new and confirmed passwords, Change and Cancel.
class ChangePasswordUI : public MyQDialog, public Ui::ChangePasswordUI {
    Q_OBJECT

protected:
    ChangePasswordUI() = default;
    void setupUi() override { Ui::ChangePasswordUI::setupUi(this); }
};
