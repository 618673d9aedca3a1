#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_InvestigationUI.h"

// The form of the investigation dialogs.
class InvestigationUI : public MyQDialog, public Ui::InvestigationUI {
    Q_OBJECT

protected:
    InvestigationUI() = default;
    void setupUi() override { Ui::InvestigationUI::setupUi(this); }
};
