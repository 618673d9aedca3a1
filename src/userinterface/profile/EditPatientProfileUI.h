#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_EditPatientProfileUI.h"

// The form of the patient profile editor.
class EditPatientProfileUI : public MyQDialog, public Ui::EditPatientProfileUI {
    Q_OBJECT

protected:
    EditPatientProfileUI() = default;
    void setupUi() override { Ui::EditPatientProfileUI::setupUi(this); }
};
