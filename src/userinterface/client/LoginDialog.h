#pragma once

#include "userinterface/client/LoginUI.h"

#include <functional>

// The login of a client computer: the main computer's service checks the
// user name and password; a successful answer becomes the logged-in state
// of ApplicationState, the remembered login (when asked for), the main
// computer's settings, a reload of presets and templates on the shared
// worker pool and a new main window.
//
// When the main computer cannot be reached, the first time the dialog asks
// the network for its address once and tries again; after that the
// connection-problem dialog is run. Closing the dialog before a login (its
// Cancel, its close button, Escape) ends the program with status 0.
//
// One instance for the process, made on first request. Window thread only.
class LoginDialog : public LoginUI {
    Q_OBJECT

public:
    static LoginDialog* instance();
    // Closes the held instance (its closing rule applies), makes, keeps and
    // returns a new one, not shown.
    static LoginDialog* reloadInstance();

    // The discovery request with its pause; by default
    // ApplicationUtilities::sendRequestForServerAddress(). Tests put their own.
    static std::function<void()>& requestServerAddress();
    // The remembered-login file; by default ApplicationState::loginDetailsFile().
    static std::function<QString()>& loginDetailsFile();

    void initialize() override;
    void reject() override;

protected:
    LoginDialog() = default;
    void retranslateUi() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MyQDialog;

    void login();
    // Runs after the first failure to reach the main computer.
    void mainComputerUnreachable();
    static void loadState();

private slots:
    void loginButtonClicked();
    void cancelButtonClicked();
    void bringToFront();

private:
    bool loggedIn = false;
    bool serverAddressRequestSent = false;
};
