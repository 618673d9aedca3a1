#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_SearchPatientUI.h"

// The form of the patients page.
class SearchPatientUI : public MyQDialog, public Ui::SearchPatientUI {
    Q_OBJECT

protected:
    SearchPatientUI() = default;
    void setupUi() override { Ui::SearchPatientUI::setupUi(this); }
};
