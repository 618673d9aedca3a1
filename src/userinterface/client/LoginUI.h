#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_LoginUI.h"

// The form of the login: user name, password, the remember box, Login and Cancel.
class LoginUI : public MyQDialog, public Ui::LoginUI {
    Q_OBJECT

protected:
    LoginUI() = default;
    void setupUi() override { Ui::LoginUI::setupUi(this); }
};
