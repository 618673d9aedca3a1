/*
 * Signs the user in to the main computer and hands over to a new main window. login() sends the
 * typed name and password, fills ApplicationState from the user that comes back, writes or removes
 * the remembered login, fetches the settings and leaves the loading of presets and templates to a
 * worker. When either service call finds the main computer unreachable, mainComputerUnreachable()
 * takes over and login() returns. The loggedIn flag decides what closing means: until it is set,
 * closing ends the program.
 */
#include "userinterface/client/LoginDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "enumeration/Icon.h"
#include "exception/ValidationException.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/ApplicationUtilitiesLoginDetails.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "userinterface/client/ConnectionProblemDialog.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "utility/Logging.h"
#include "utility/UtilitiesGeneral.h"
#include "webservice/client/ApplicationUtilitiesDiscovery.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceException.h"

#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <optional>
#include <type_traits>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("LoginDialog");
    return log;
}

// The QPointer becomes null by itself when the dialog is deleted after closing, so instance() then
// makes a new dialog instead of returning a dangling pointer.
QPointer<LoginDialog>& heldInstance()
{
    static QPointer<LoginDialog> dialog;
    return dialog;
}

// The call's answer; none when the main computer did not answer at all (no
// connection, a time-out or an answer that could not be read). Every other
// failure passes on.
template <typename Call>
std::optional<std::invoke_result_t<Call>> unlessUnreachable(const Call& call)
{
    try {
        return call();
    } catch (const WebServiceException& failure) {
        if (failure.failure().kind != ServiceFailureKind::ConnectionFailure)
            throw;
        return std::nullopt;
    }
}

} // namespace

LoginDialog* LoginDialog::instance()
{
    if (!heldInstance())
        heldInstance() = MyQDialog::create<LoginDialog>();
    return heldInstance();
}

LoginDialog* LoginDialog::reloadInstance()
{
    if (LoginDialog* previous = heldInstance()) {
        previous->close();
        // Closing deletes the dialog only later, from the event loop, so the pointer is still set
        // here. Without this line instance() would return the closed dialog.
        heldInstance() = nullptr;
    }
    return instance();
}

std::function<void()>& LoginDialog::requestServerAddress()
{
    static std::function<void()> request = [] { ApplicationUtilities::sendRequestForServerAddress(); };
    return request;
}

std::function<QString()>& LoginDialog::loginDetailsFile()
{
    static std::function<QString()> file = [] { return ApplicationState::loginDetailsFile(); };
    return file;
}

void LoginDialog::retranslateUi()
{
    setWindowTitle(Text::login.value_or(QString()));
    usernameLabel->setText(Text::username.value_or(QString()));
    passwordLabel->setText(Text::password.value_or(QString()));
    rememberUsernameAndPasswordCheckBox->setText(Text::rememberUsernameAndPassword.value_or(QString()));
    loginButton->setText(Text::login.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void LoginDialog::initialize()
{
    if (const std::optional<LoginDetails> details = ApplicationUtilities::loadLoginDetails(loginDetailsFile()())) {
        usernameLineEdit->setText(details->username.value_or(QString()));
        passwordLineEdit->setText(details->password.value_or(QString()));
        // The tick matters for the next login: with the box unticked, login() removes the file.
        rememberUsernameAndPasswordCheckBox->setChecked(true);
    }
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    loginButton->setDefault(true);
    connect(loginButton, &QPushButton::clicked, this, &LoginDialog::loginButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &LoginDialog::cancelButtonClicked);
    loginButton->setIcon(value(Icon::LOGIN));
    cancelButton->setIcon(value(Icon::CANCEL));
}

void LoginDialog::showEvent(QShowEvent* event)
{
    LoginUI::showEvent(event);
    // Raises the dialog after its show event has been handled, not from within it. The timer is
    // tied to this dialog, so nothing is called if the dialog is gone by then.
    QTimer::singleShot(9, this, &LoginDialog::bringToFront);
}

void LoginDialog::bringToFront()
{
    activateWindow();
    raise();
}

void LoginDialog::loginButtonClicked()
{
    operation([this] { login(); });
}

void LoginDialog::cancelButtonClicked()
{
    Main::endProgram(0);
}

void LoginDialog::reject()
{
    // Leads Escape through closeEvent(), so that it follows the same rule as the close button.
    close();
}

void LoginDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!loggedIn)
        Main::endProgram(0);
}

void LoginDialog::login()
{
    // The name is sent and remembered in lower case, while the password is taken exactly as typed.
    const QString username = Utilities::prepareText(usernameLineEdit->text()).value_or(QString()).toLower();
    const QString password = passwordLineEdit->text();
    if (username.isEmpty())
        throw ValidationException(TextKey::usernameRequired);
    if (password.isEmpty())
        throw ValidationException(TextKey::passwordRequired);

    // Asked for at each attempt and not kept in a field, because ConnectionProblemDialog rebuilds
    // the shared client after a successful test.
    const std::shared_ptr<WebServiceClient> client = ApplicationUtilities::serviceClient();
    Payload request;
    request.username = username;
    request.password = password;
    // Two kinds of nothing must be told apart here: an empty optional means that the main computer
    // was not reached, a null pointer inside it that the answer held no user.
    const std::optional<std::shared_ptr<SystemUser>> answer = unlessUnreachable([&] { return client->login(request); });
    if (!answer) {
        mainComputerUnreachable();
        return;
    }
    const std::shared_ptr<SystemUser> user = *answer;
    if (!user)
        throw ValidationException(TextKey::invalidMainComputerResponse);

    // The settings request below authenticates with what is held here, so these values must be set
    // first. The password held is the one from the answer, not the typed one, which goes only into
    // the remembered login.
    ApplicationState::id(user->systemUserId);
    ApplicationState::username(username);
    ApplicationState::password(user->password);
    ApplicationState::privileges(user->systemGroup ? user->systemGroup->privileges : std::nullopt);
    ApplicationState::name(user->name);

    if (rememberUsernameAndPasswordCheckBox->isChecked()) {
        LoginDetails details;
        details.username = username;
        details.password = password;
        ApplicationUtilities::saveLoginDetails(details, loginDetailsFile()());
    } else {
        QFile::remove(loginDetailsFile()());
    }

    const std::optional<std::shared_ptr<Settings>> received = unlessUnreachable(
        [&] { return client->applicationSettings(ApplicationUtilities::payLoadWithAuthenticationDetails()); });
    if (!received) {
        mainComputerUnreachable();
        return;
    }
    const std::shared_ptr<Settings> settings = *received;
    if (!settings)
        throw ValidationException(TextKey::invalidMainComputerResponse);
    ApplicationState::settings(settings);

    // The task captures nothing and loadState() is static, because this dialog may be deleted
    // before the worker has finished.
    ApplicationUtilities::executorService().start([] {
        // Nobody is told: the main window already shows the previous lists.
        try {
            loadState();
        } catch (...) {
            Logging::error(*logger(), QString(), std::current_exception());
        }
    });

    // Must come before close(): closeEvent() would otherwise end the program after a successful
    // login.
    loggedIn = true;
    close();
    MainWindow::reloadInstance()->show();
}

void LoginDialog::mainComputerUnreachable()
{
    // The flag is set before the retry, which stops the recursion. On the first failure the
    // request goes out and the whole login runs again; if that fails too, the nested call finds
    // the flag set and opens the connection dialog. The flag is not cleared, so later failures of
    // this dialog go straight there. After the connection dialog nothing is retried: the user
    // presses Login again.
    if (!serverAddressRequestSent) {
        requestServerAddress()();
        serverAddressRequestSent = true;
        loginButtonClicked();
        return;
    }
    std::unique_ptr<ConnectionProblemDialog> dialog(MyQDialog::create<ConnectionProblemDialog>());
    dialog->exec();
}

// Runs on a worker thread, so it must not touch the widgets. A failure with the presets also skips
// the templates.
void LoginDialog::loadState()
{
    ApplicationUtilities::loadPresets();
    ApplicationUtilities::loadTemplates();
}
