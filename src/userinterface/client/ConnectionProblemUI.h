#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ConnectionProblemUI.h"

// The form of the connection problem: the message, the address, Settings, OK and Cancel.
class ConnectionProblemUI : public MyQDialog, public Ui::ConnectionProblemUI {
    Q_OBJECT

protected:
    ConnectionProblemUI() = default;
    void setupUi() override { Ui::ConnectionProblemUI::setupUi(this); }
};
