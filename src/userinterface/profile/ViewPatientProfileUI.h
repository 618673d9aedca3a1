#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ViewPatientProfileUI.h"

// The form of the patient profile report window.
class ViewPatientProfileUI : public MyQDialog, public Ui::ViewPatientProfileUI {
    Q_OBJECT

protected:
    ViewPatientProfileUI() = default;
    void setupUi() override { Ui::ViewPatientProfileUI::setupUi(this); }
};
