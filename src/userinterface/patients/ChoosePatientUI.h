#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ChoosePatientUI.h"

// The form of the patient chooser.
class ChoosePatientUI : public MyQDialog, public Ui::ChoosePatientUI {
    Q_OBJECT

protected:
    ChoosePatientUI() = default;
    void setupUi() override { Ui::ChoosePatientUI::setupUi(this); }
};
