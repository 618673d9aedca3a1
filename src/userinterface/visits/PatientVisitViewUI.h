#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_PatientVisitViewUI.h"

// The form of the visit report window.
class PatientVisitViewUI : public MyQDialog, public Ui::PatientVisitViewUI {
    Q_OBJECT

protected:
    PatientVisitViewUI() = default;
    void setupUi() override { Ui::PatientVisitViewUI::setupUi(this); }
};
