#pragma once

#include "userinterface/client/ChangePasswordUI.h"

// The logged-in user's change of his password on a client computer: the
// current password is checked here against the stored password form held in
// ApplicationState, the new one against the rules; the new stored form (a
// new 16-byte salt in Base64, then the hash of the new password with it) is
// sent to the main computer with change_password and becomes the one every
// later request carries. A remembered login is rewritten with the new
// password, so that the next login does not fail with the old one.
//
// Made by the menu for each use and shown without waiting; modal while it
// is open, so the other windows wait for it. Deletes itself when closed.
// Window thread only.
class ChangePasswordDialog : public ChangePasswordUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    ChangePasswordDialog() = default;
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void changePassword();

private slots:
    void changeButtonClicked();
    void cancelButtonClicked();
};
