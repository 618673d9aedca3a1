#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_MedicationUI.h"

// The form of the medication dialogs of a patient's profile.
class MedicationUI : public MyQDialog, public Ui::MedicationUI {
    Q_OBJECT

protected:
    MedicationUI() = default;
    void setupUi() override { Ui::MedicationUI::setupUi(this); }
};
