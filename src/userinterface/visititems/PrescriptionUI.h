#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_PrescriptionUI.h"

// The form of the prescription dialogs.
class PrescriptionUI : public MyQDialog, public Ui::PrescriptionUI {
    Q_OBJECT

protected:
    PrescriptionUI() = default;
    void setupUi() override { Ui::PrescriptionUI::setupUi(this); }
};
