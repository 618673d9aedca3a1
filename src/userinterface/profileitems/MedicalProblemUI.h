#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_MedicalProblemUI.h"

// The form of the medical-problem dialogs of a patient's profile.
class MedicalProblemUI : public MyQDialog, public Ui::MedicalProblemUI {
    Q_OBJECT

protected:
    MedicalProblemUI() = default;
    void setupUi() override { Ui::MedicalProblemUI::setupUi(this); }
};
