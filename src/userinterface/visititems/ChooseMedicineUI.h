#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_ChooseMedicineUI.h"

// The form of the medicine chooser.
class ChooseMedicineUI : public MyQDialog, public Ui::ChooseMedicineUI {
    Q_OBJECT

protected:
    ChooseMedicineUI() = default;
    void setupUi() override { Ui::ChooseMedicineUI::setupUi(this); }
};
