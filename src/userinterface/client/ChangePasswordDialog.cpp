/*
 * Checks the typed passwords on this computer, sends the new stored form to the main computer, and
 * then brings ApplicationState and the remembered login into line with it. The Change button runs
 * changePassword() through operation(), and a failed check leaves it by a ValidationException
 * before anything has been sent or changed. The held password and the login file are touched once
 * the service call has returned without throwing.
 */
#include "userinterface/client/ChangePasswordDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "enumeration/Icon.h"
#include "exception/ValidationException.h"
#include "operation/ApplicationUtilitiesLoginDetails.h"
#include "userinterface/client/LoginDialog.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/UtilitiesCrypto.h"
#include "utility/UtilitiesGeneral.h"
#include "webservice/client/WebServiceClient.h"

namespace {

constexpr int minimumPasswordLength = 6;
constexpr int saltLength = 16;

// The remembered login keeps the password as typed: after a change it would
// no longer open the account.
void updateRememberedLogin(const QString& newPassword)
{
    const QString file = LoginDialog::loginDetailsFile()();
    std::optional<LoginDetails> remembered = ApplicationUtilities::loadLoginDetails(file);
    if (!remembered)
        return;
    // The file may remember a different user's login, which this change must leave as it is.
    if (remembered->username != ApplicationState::username())
        return;
    remembered->password = newPassword;
    ApplicationUtilities::saveLoginDetails(*remembered, file);
}

} // namespace

void ChangePasswordDialog::retranslateUi()
{
    setWindowTitle(Text::changePassword.value_or(QString()));
    currentPasswordLabel->setText(Text::currentPassword.value_or(QString()));
    newPasswordLabel->setText(Text::newPassword.value_or(QString()));
    confirmNewPasswordLabel->setText(Text::confirmNewPassword.value_or(QString()));
    changeButton->setText(Text::change.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void ChangePasswordDialog::initialize()
{
    setWindowIcon(value(Icon::PASSWORD));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(changeButton, &QPushButton::clicked, this, &ChangePasswordDialog::changeButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChangePasswordDialog::cancelButtonClicked);
    cancelButton->setIcon(value(Icon::CANCEL));
}

void ChangePasswordDialog::changeButtonClicked()
{
    operation([this] { changePassword(); });
}

void ChangePasswordDialog::cancelButtonClicked()
{
    close();
}

void ChangePasswordDialog::changePassword()
{
    const QString currentPassword = currentPasswordLineEdit->text();
    const QString newPassword = newPasswordLineEdit->text();
    if (!Utilities::prepareText(currentPassword))
        throw ValidationException(TextKey::passwordRequired);
    if (!Utilities::checkHash(currentPassword, ApplicationState::password().value_or(QString())))
        throw ValidationException(TextKey::incorrectPassword);
    if (!Utilities::prepareText(newPassword))
        throw ValidationException(TextKey::newPasswordRequired);
    // Five characters are refused and six pass. QString counts UTF-16 code units, so a character
    // outside the basic plane counts as two.
    if (newPassword.size() < minimumPasswordLength)
        throw ValidationException(TextKey::invalidPasswordLength);
    if (newPassword.contains(QLatin1Char(' ')))
        throw ValidationException(TextKey::passwordCannotContainSpaces);
    if (confirmNewPasswordLineEdit->text() != newPassword)
        throw ValidationException(TextKey::passwordNotMatchConfirmation);

    // A new salt for each change gives a different stored form even for the same password. Its 16
    // bytes become 24 Base64 characters, so the hash begins at index 24 of the stored form.
    const QByteArray salt = Utilities::secureRandomBytes(saltLength);
    const QString storedForm = QString::fromLatin1(salt.toBase64()) + Utilities::generatePlainHash(newPassword, salt);
    Payload payload = this->payload();
    payload.newPassword = storedForm;
    webServiceClient->changePassword(payload);
    // Replaced only after the main computer has taken the change: had the call failed, later
    // requests from here would carry a password the main computer does not know.
    ApplicationState::password(storedForm);
    updateRememberedLogin(newPassword);

    Utilities::showSuccessMessage(TextKey::passwordChanged);
    // Qt defers the deletion that follows closing to the event loop, so the return through
    // operation() still happens on a living object.
    close();
}
