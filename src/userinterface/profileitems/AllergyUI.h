#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_AllergyUI.h"

// The form of the allergy dialogs of a patient's profile.
class AllergyUI : public MyQDialog, public Ui::AllergyUI {
    Q_OBJECT

protected:
    AllergyUI() = default;
    void setupUi() override { Ui::AllergyUI::setupUi(this); }
};
