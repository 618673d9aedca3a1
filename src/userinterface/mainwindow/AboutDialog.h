#pragma once

#include "userinterface/mainwindow/AboutUI.h"

// The product's icon, name and version in a banner, its web site and
// e-mail address as links, and OK. Not modal: the menu makes a new one each
// time and shows it; it deletes itself when closed.
class AboutDialog : public AboutUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    AboutDialog() = default;
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();
};
