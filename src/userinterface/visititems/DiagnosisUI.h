#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_DiagnosisUI.h"

// The form of the diagnosis dialogs.
class DiagnosisUI : public MyQDialog, public Ui::DiagnosisUI {
    Q_OBJECT

protected:
    DiagnosisUI() = default;
    void setupUi() override { Ui::DiagnosisUI::setupUi(this); }
};
