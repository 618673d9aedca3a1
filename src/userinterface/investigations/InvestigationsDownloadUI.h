#pragma once

#include "userinterface/framework/MyQDialog.h"

#include "ui_InvestigationsDownloadUI.h"

// The form of the investigations download progress window.
class InvestigationsDownloadUI : public MyQDialog, public Ui::InvestigationsDownloadUI {
    Q_OBJECT

protected:
    InvestigationsDownloadUI() = default;
    void setupUi() override { Ui::InvestigationsDownloadUI::setupUi(this); }
};
