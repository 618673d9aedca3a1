#pragma once

#include "userinterface/client/ConnectionProblemUI.h"

// The last resort of the login when the main computer cannot be reached:
// the user types its address, OK tests it with the service's check and, on
// the expected answer, keeps it in this computer's preferences (a client has
// no settings table) and rebuilds the shared service client. Closing the
// dialog before a successful test ends the program with status 0.
//
// Run modally by the login; the opener deletes it. Window thread only.
class ConnectionProblemDialog : public ConnectionProblemUI {
    Q_OBJECT

public:
    void initialize() override;
    void reject() override;

protected:
    ConnectionProblemDialog() = default;
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    void testAddress();

private slots:
    void okButtonClicked();
    void settingsButtonClicked();

private:
    bool connectionSucceeded = false;
};
