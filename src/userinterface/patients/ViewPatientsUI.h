#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ViewPatientsUI.h"

// The form of the patients report window.
class ViewPatientsUI : public MyQDialog, public Ui::ViewPatientsUI {
    Q_OBJECT

protected:
    ViewPatientsUI() = default;
    void setupUi() override { Ui::ViewPatientsUI::setupUi(this); }
};
