#include "userinterface/client/ConnectionProblemDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/model/Settings.h"
#include "enumeration/Icon.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "userinterface/settings/SettingsWindow.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"

#include <QCloseEvent>

void ConnectionProblemDialog::retranslateUi()
{
    setWindowTitle(Text::connectionProblem.value_or(QString()));
    statusLabel->setText(Text::connectionProblemAtStart.value_or(QString()));
    mainComputerAddressLabel->setText(Text::mainComputerAddress.value_or(QString()));
    okButton->setText(Text::ok.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
    settingsButton->setText(Text::settings.value_or(QString()));
}

void ConnectionProblemDialog::initialize()
{
    statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QStringLiteral("red")));
    mainComputerAddressLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QStringLiteral("red")));
    mainComputerAddressLineEdit->setStyleSheet(QStringLiteral("background-color: %1;").arg(QStringLiteral("#FFEBF1")));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &ConnectionProblemDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(settingsButton, &QPushButton::clicked, this, &ConnectionProblemDialog::settingsButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
    settingsButton->setIcon(value(Icon::SETTINGS));
}

void ConnectionProblemDialog::okButtonClicked()
{
    operation([this] { testAddress(); });
}

void ConnectionProblemDialog::testAddress()
{
    const QString address = mainComputerAddressLineEdit->text().remove(QStringLiteral("http://"));
    // The typed address is held whatever the test gives, so that the
    // Settings button shows it. A new record replaces the held one whole:
    // discovery's listener may be copying the held one on a worker thread.
    const std::shared_ptr<Settings> held = ApplicationState::settings();
    auto settings = held ? std::make_shared<Settings>(*held) : std::make_shared<Settings>();
    if (!held)
        settings->language = ClientPreferences::language();
    settings->mainComputerAddress = address;
    ApplicationState::settings(settings);
    settings->validate();

    const std::shared_ptr<WebServiceClient> test =
        Utilities::createWebServiceClient(ApplicationUtilities::serviceAddressFor(address));
    const QString answer = test->check();
    if (!WebServiceClient::isServerRunningAnswer(answer))
        throw ValidationException(TextKey::invalidMainComputerResponse);

    // A client keeps the address in its own preferences: it has no settings table.
    ClientPreferences::storeMainComputerAddress(address);
    const std::shared_ptr<WebServiceClient> client = ApplicationUtilities::reloadServiceClient();
    // Before a login the main computer tells its settings to nobody; the
    // login fetches them.
    if (ApplicationState::username())
        ApplicationState::settings(client->applicationSettings(ApplicationUtilities::payLoadWithAuthenticationDetails()));

    connectionSucceeded = true;
    Utilities::showSuccessMessage(TextKey::connectionSuccessful);
    close();
}

void ConnectionProblemDialog::settingsButtonClicked()
{
    operation([] {
        if (MyQDialog* settings = SettingsWindow::factory()()) {
            std::unique_ptr<MyQDialog> owned(settings);
            owned->exec();
        }
    });
}

void ConnectionProblemDialog::reject()
{
    close();
}

void ConnectionProblemDialog::closeEvent(QCloseEvent* event)
{
    // The base's closing would reject(), which closes again: the window is
    // simply hidden, which also ends its exec().
    event->accept();
    if (!connectionSucceeded)
        Main::endProgram(0);
}
