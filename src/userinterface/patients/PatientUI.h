#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_PatientUI.h"

// The form of the add- and edit-patient dialogs.
class PatientUI : public MyQDialog, public Ui::PatientUI {
    Q_OBJECT

protected:
    PatientUI() = default;
    void setupUi() override { Ui::PatientUI::setupUi(this); }
};
