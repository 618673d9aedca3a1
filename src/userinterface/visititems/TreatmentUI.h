#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_TreatmentUI.h"

// The form of the treatment dialogs.
class TreatmentUI : public MyQDialog, public Ui::TreatmentUI {
    Q_OBJECT

protected:
    TreatmentUI() = default;
    void setupUi() override { Ui::TreatmentUI::setupUi(this); }
};
