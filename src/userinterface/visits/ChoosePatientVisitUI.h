#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ChoosePatientVisitUI.h"

// The form of the chooser of a visit to edit.
class ChoosePatientVisitUI : public MyQDialog, public Ui::ChoosePatientVisitUI {
    Q_OBJECT

protected:
    ChoosePatientVisitUI() = default;
    void setupUi() override { Ui::ChoosePatientVisitUI::setupUi(this); }
};
