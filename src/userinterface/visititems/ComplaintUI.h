#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ComplaintUI.h"

// The form of the complaint dialogs.
class ComplaintUI : public MyQDialog, public Ui::ComplaintUI {
    Q_OBJECT

protected:
    ComplaintUI() = default;
    void setupUi() override { Ui::ComplaintUI::setupUi(this); }
};
