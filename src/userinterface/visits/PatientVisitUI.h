#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_PatientVisitUI.h"

// The form of the patient visit editor.
class PatientVisitUI : public MyQDialog, public Ui::PatientVisitUI {
    Q_OBJECT

protected:
    PatientVisitUI() = default;
    void setupUi() override { Ui::PatientVisitUI::setupUi(this); }
};
