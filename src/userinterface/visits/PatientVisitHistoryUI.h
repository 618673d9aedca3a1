#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_PatientVisitHistoryUI.h"

// The form of the visit history page and window.
class PatientVisitHistoryUI : public MyQDialog, public Ui::PatientVisitHistoryUI {
    Q_OBJECT

protected:
    PatientVisitHistoryUI() = default;
    void setupUi() override { Ui::PatientVisitHistoryUI::setupUi(this); }
};
