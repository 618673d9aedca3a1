#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ViewInvestigationsUI.h"

// The form of the View Investigations window.
class ViewInvestigationsUI : public MyQDialog, public Ui::ViewInvestigationsUI {
    Q_OBJECT

protected:
    ViewInvestigationsUI() = default;
    void setupUi() override { Ui::ViewInvestigationsUI::setupUi(this); }
};
