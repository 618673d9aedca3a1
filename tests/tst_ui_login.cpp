#include "StandInStart.h"
#include "StandInUserStore.h"
#include "UiFixture.h"

#include "bean/Text.h"
#include "database/DatabaseCredentials.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Patient.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "enumeration/Gender.h"
#include "enumeration/PresetType.h"
#include "enumeration/ApplicationUtilities.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/ApplicationUtilitiesLoginDetails.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "userinterface/client/ChangePasswordDialog.h"
#include "userinterface/client/ConnectionProblemDialog.h"
#include "userinterface/client/LoginDialog.h"
#include "userinterface/mainwindow/AboutDialog.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/mainwindow/MenuDialog.h"
#include "userinterface/patients/AddPatientDialog.h"
#include "userinterface/patients/EditPatientDialog.h"
#include "userinterface/patients/ViewPatientsDialog.h"
#include "utility/UtilitiesCrypto.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

const QString administrator = QStringLiteral("admin");
const QString administratorPassword = QStringLiteral("admin");

void settle()
{
    // Objects given to deleteLater are destroyed here explicitly, because processEvents alone can
    // leave such deletions pending. Tests that expect a window to be gone depend on this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Runs the step on the next modal window the program opens (exec() blocks
// the test's own call until then).
void whenModalOpens(std::function<void(QWidget*)> step)
{
    // Call this before the action that opens the window. The timer is served by the event loop
    // inside exec(), looks every 20 ms, and lets the step close the window so that the blocked
    // call can return.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the step runs, as the step may process events itself and would
            // otherwise be started a second time.
            timer->stop();
            timer->deleteLater();
            step(modal);
        }
    });
    timer->start();
}

QStringList textsOf(const QList<MessageBoxRequest>& messages)
{
    QStringList texts;
    for (const MessageBoxRequest& message : messages)
        texts << message.text;
    return texts;
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;
    QTemporaryDir m_files;
    std::unique_ptr<MainComputerStandIn> m_standIn;
    // Raised by the hook set in initTestCase and zeroed before each test.
    int m_discoveryRequests = 0;
    quint16 m_closedPort = 0;

    QString rememberedFile() const { return m_files.filePath(QStringLiteral("ldet")); }

    void useStandIn()
    {
        ApplicationUtilities::servicePort(m_standIn->port());
        ApplicationUtilities::serviceClient(
            Utilities::createWebServiceClient(m_standIn->baseAddress(), WebServiceTimeouts::cachedClientInMilliseconds));
    }

    void useUnreachableMainComputer()
    {
        // The port comes first, then the client for the loopback host. Nothing listens there, so a
        // connection is refused, and the timeout of 2000 ms bounds the wait in any case.
        ApplicationUtilities::servicePort(m_closedPort);
        ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(
            ApplicationUtilities::serviceAddressFor(QStringLiteral("127.0.0.1")), 2000));
    }

    // A new login window in place of the held one, which is dropped
    // without its closing (that would end the program).
    static LoginDialog* freshLogin()
    {
        // A pointer to the earlier dialog must not be used after this. The second call to
        // instance() builds the replacement.
        delete LoginDialog::instance();
        return LoginDialog::instance();
    }

    // The click is handled before mouseClick returns, so the caller can check messages and state
    // straight away. Tests use the returned dialog only where the login failed and the window
    // stayed. A login that opens a modal window blocks in the click, so whenModalOpens has to be
    // called first.
    LoginDialog* login(const QString& username, const QString& password, bool remember = false)
    {
        LoginDialog* dialog = freshLogin();
        dialog->usernameLineEdit->setText(username);
        dialog->passwordLineEdit->setText(password);
        dialog->rememberUsernameAndPasswordCheckBox->setChecked(remember);
        dialog->show();
        QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
        settle();
        return dialog;
    }

    // Gives one list of action texts per tool bar of the menu, with an empty list for a tool bar
    // without actions. The main window must exist. The first click opens the menu and the second
    // closes it again.
    static QList<QStringList> clientMenuRows()
    {
        MainWindow* window = MainWindow::existingInstance();
        window->menuButton->click();
        QList<QStringList> rows;
        for (QToolBar* toolBar : window->menuDialog->findChildren<QToolBar*>()) {
            QStringList texts;
            for (QAction* action : toolBar->actions())
                texts << action->text();
            rows << texts;
        }
        window->menuButton->click();
        settle();
        return rows;
    }

    // Finds an action by its shown text, so the caller passes the text in the current language.
    // The menu stays open afterwards; null means that no action carries the text.
    static QAction* menuCommand(const std::optional<QString>& text)
    {
        MainWindow* window = MainWindow::existingInstance();
        // A click toggles the menu, so clicking while it is open would close it.
        if (!window->menuButton->isChecked())
            window->menuButton->click();
        for (QAction* action : window->menuDialog->findChildren<QAction*>()) {
            if (action->text() == text.value_or(QString()))
                return action;
        }
        return nullptr;
    }

    void resetAdministratorPassword()
    {
        StandInUserStore users(m_standIn->container());
        const std::shared_ptr<SystemUser> admin = users.findByUsername(administrator);
        users.updatePassword(*admin->systemUserId, Utilities::hashText(administratorPassword));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        // Started once for all tests, so rows that a test adds stay there until it removes them.
        m_standIn = startStandIn(m_files.filePath(QStringLiteral("standin-data")));
        m_closedPort = closedLoopbackPort();
        QVERIFY(m_closedPort != 0);
        // These hooks are static and stay for the whole run. A discovery request now only raises
        // the counter, and the remembered login is read from and written to the temporary
        // directory.
        LoginDialog::requestServerAddress() = [this] { ++m_discoveryRequests; };
        LoginDialog::loginDetailsFile() = [this] { return rememberedFile(); };
        MainWindow::feedbackDecision() = [] { return false; };
    }
    void init()
    {
        m_fixture.resetUser();
        m_discoveryRequests = 0;
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
        ApplicationState::privileges(std::nullopt);
        ApplicationState::standaloneMode(false);
        ClientPreferences::storeMainComputerAddress(QStringLiteral("127.0.0.1"));
        useStandIn();
        // A login remembered by an earlier test would otherwise prefill the next window.
        QFile::remove(rememberedFile());
    }
    void cleanup()
    {
        // Hidden and not closed, since closing a login or connection problem window counts as
        // leaving the program.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        // Tests without a successful login have no main window; deleting null does nothing. The
        // next test can then tell from a null instance that no login took place.
        delete MainWindow::existingInstance();
        settle();
        ApplicationState::standaloneMode(true);
        UiFixture::useLanguage(Language::ENGLISH);
        ApplicationUtilities::servicePort(quint16(NumericConstant::SERVER_PORT));
        // Needed after the test that changes the password, as the other tests log in with the
        // original one.
        resetAdministratorPassword();
        QVERIFY(m_fixture.restart());
    }
    void cleanupTestCase()
    {
        m_standIn->stop();
        m_fixture.stop();
    }

    void aLoginSetsTheStateTitleAndClientMenu()
    {
        // Emptied so that finding them set at the end proves that the login loaded them.
        ApplicationState::cities(nullptr);
        ApplicationState::patientVisitTemplates(nullptr);
        // The blanks and capitals are deliberate: the state has to hold the plain lower-case name,
        // as checked below.
        login(QStringLiteral("  ADMIN "), administratorPassword);
        QVERIFY(textsOf(m_fixture.user().messages).isEmpty());
        QCOMPARE(ApplicationState::username(), std::optional<QString>(administrator));
        // The typed password has 5 characters, while the state keeps the 48 character hash that
        // the user record also holds.
        QCOMPARE(ApplicationState::password().value_or(QString()).size(), 48);
        QVERIFY(ApplicationState::privileges().has_value());
        QVERIFY(ApplicationState::id().has_value());
        QVERIFY(ApplicationState::settings());
        MainWindow* window = MainWindow::existingInstance();
        QVERIFY(window != nullptr && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Cliniveron - %1").arg(ApplicationState::name().value_or(QString())));
        // The last, empty row is a tool bar without actions.
        QCOMPARE(clientMenuRows(), (QList<QStringList>{{"Settings", "Change Password", "About"}, {"Logout", "Exit"}, {}}));
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
        // The presets and templates came again from the main computer, on the pool.
        QVERIFY(ApplicationUtilities::executorService().waitForDone(10000));
        QVERIFY(ApplicationState::cities());
        QVERIFY(ApplicationState::patientVisitTemplates());
    }

    void aFailedReloadAtLoginLeavesThePatientWindowsWorking()
    {
        // A client loads no presets at start; here the reload after the
        // login fails too, so the lists stay unloaded for the session.
        ApplicationState::cities(nullptr);
        ApplicationState::medicalProblems(nullptr);
        ApplicationState::medicines(nullptr);
        ApplicationState::allergies(nullptr);
        auto city = std::make_shared<Preset>();
        city->presetType = value(PresetType::CITY);
        city->name = QStringLiteral("Basra");
        // Saved before the patient is filled in, because the save gives the city the id that the
        // patient refers to.
        DataAccessObject::instanceOf<PresetDAO>(m_standIn->container())->save(*city);
        Patient patient;
        patient.patientId = 4242;
        patient.name = QStringLiteral("Unloaded Lists");
        patient.gender = value(Gender::MALE);
        patient.cityPresetId = city->presetId;
        // The copy keeps the id set above, which is how the edit window can be opened by the
        // number 4242.
        DataAccessObject::instanceOf<PatientDAO>(m_standIn->container())->copy(patient);
        MainComputerStandIn::InjectedFailure failure = MainComputerStandIn::InjectedFailure::withStatus(500);
        // Limits the failure to the preset request, so the login itself still succeeds.
        failure.operation = QStringLiteral("presets");
        m_standIn->injectFailure(failure);
        login(administrator, administratorPassword);
        // The failure stays in force until the pool is idle. Cleared earlier, a late request could
        // succeed and fill the lists that have to stay unloaded.
        QVERIFY(ApplicationUtilities::executorService().waitForDone(10000));
        m_standIn->clearInjectedFailures();
        QVERIFY(MainWindow::existingInstance() != nullptr);

        {
            std::unique_ptr<AddPatientDialog> add(MyQDialog::create<AddPatientDialog>());
            QVERIFY(add);
            // The city exists on the main computer, but findText gives -1 because the list never
            // arrived. What counts is that the window opens all the same.
            QCOMPARE(add->cityComboBox->findText(QStringLiteral("Basra")), -1);
            std::unique_ptr<EditPatientDialog> edit(MyQDialog::create<EditPatientDialog>(qint64(4242)));
            QVERIFY(edit);
            QCOMPARE(edit->nameLineEdit->text(), QStringLiteral("Unloaded Lists"));
            std::unique_ptr<ViewPatientsDialog> report(MyQDialog::create<ViewPatientsDialog>());
            QVERIFY(report);
        }
        QVERIFY(textsOf(m_fixture.user().messages).isEmpty());

        // A later load fills the lists that the windows read.
        ApplicationUtilities::loadPresets();
        // A new window is needed, and no wait: the load has finished when the call above returns.
        std::unique_ptr<AddPatientDialog> later(MyQDialog::create<AddPatientDialog>());
        QVERIFY(later->cityComboBox->findText(QStringLiteral("Basra")) >= 0);
        DataAccessObject::instanceOf<PatientDAO>(m_standIn->container())->remove(QList<qint64>{4242});
        DataAccessObject::instanceOf<PresetDAO>(m_standIn->container())->remove(*city);
    }

    void missingFieldsAreToldInOrder_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // One message is expected although two fields are missing: the check stops at the user
        // name.
        QTest::newRow("both empty") << QString() << QString() << "You need to enter the username";
        // Two blanks, a tab and a blank count as no user name at all.
        QTest::newRow("blank user name") << "  \t " << "secret" << "You need to enter the username";
        QTest::newRow("no password") << "admin" << QString() << "You need to enter the password";
    }
    void missingFieldsAreToldInOrder()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, message);
        LoginDialog* dialog = login(username, password);
        // Comparing the whole list also rules out a second message.
        QCOMPARE(textsOf(m_fixture.user().messages), QStringList{message});
        QVERIFY(dialog->isVisible());
        QVERIFY(MainWindow::existingInstance() == nullptr);
    }

    void aRefusalShowsTheTextOfItsErrorCode()
    {
        login(administrator, QStringLiteral("wrong"));
        // The expected text is looked up through the error code, so the test follows any change of
        // the wording.
        QCOMPARE(textsOf(m_fixture.user().messages),
                 QStringList{ApplicationUtilities::text(*textKey(ErrorCode::INVALID_USERNAME_OR_PASSWORD))});
        QVERIFY(!ApplicationState::username());
        // A refusal is an answer, so the main computer was reached and there is no reason to
        // search for it.
        QCOMPARE(m_discoveryRequests, 0);
    }

    void rememberWritesThePrefilledLoginAndUntickedDeletesIt()
    {
        login(QStringLiteral(" Admin"), administratorPassword, true);
        const std::optional<LoginDetails> remembered = ApplicationUtilities::loadLoginDetails(rememberedFile());
        QVERIFY(remembered);
        // Typed with a leading blank and a capital, the name is remembered in the form the state
        // uses.
        QCOMPARE(remembered->username, std::optional<QString>(administrator));
        // The typed password comes back and not its hash, since the login window has to fill its
        // field with it.
        QCOMPARE(remembered->password, std::optional<QString>(administratorPassword));
        // Masks out the owner's bits and requires that neither the group nor others may read the
        // file. A file readable by its owner alone gives 0 here.
        QCOMPARE(QFile(rememberedFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());

        // The reloaded window takes both fields and the tick from the file.
        LoginDialog* next = LoginDialog::reloadInstance();
        QCOMPARE(next->usernameLineEdit->text(), administrator);
        QCOMPARE(next->passwordLineEdit->text(), administratorPassword);
        QVERIFY(next->rememberUsernameAndPasswordCheckBox->isChecked());

        // The file still exists at this point, so its absence afterwards is the work of the
        // unticked box.
        login(administrator, administratorPassword, false);
        QVERIFY(!QFile::exists(rememberedFile()));
        QVERIFY(!LoginDialog::reloadInstance()->rememberUsernameAndPasswordCheckBox->isChecked());
    }

    void anUnreachableMainComputerIsAskedForOnceThenTheProblemIsShown()
    {
        useUnreachableMainComputer();
        QString seen;
        // Set up before the login, whose click does not return until the modal window is gone. The
        // class name is noted first, so an unexpected window shows up in the comparison below.
        whenModalOpens([&seen](QWidget* modal) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            auto* dialog = qobject_cast<ConnectionProblemDialog*>(modal);
            if (dialog != nullptr)
                QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
        });
        LoginDialog* dialog = login(administrator, administratorPassword);
        QCOMPARE(seen, QStringLiteral("ConnectionProblemDialog"));
        QCOMPARE(m_discoveryRequests, 1);
        // Cancel asks the program to end with status 0. The fixture records the request instead of
        // ending the process, so the test can go on with the same login window.
        QCOMPARE(m_fixture.user().exitStatuses, QList<int>{0});
        QVERIFY(m_fixture.user().messages.isEmpty());

        // The request goes out once per login window.
        seen.clear();
        // This time the window is closed and not cancelled, which has to ask for the same exit;
        // hence two zeros at the end.
        whenModalOpens([&seen](QWidget* modal) {
            seen = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("ConnectionProblemDialog"));
        QCOMPARE(m_discoveryRequests, 1);
        QCOMPARE(m_fixture.user().exitStatuses, (QList<int>{0, 0}));
    }

    void theConnectionProblemTestsTheTypedAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("invalidBackup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("web address") << "http://127.0.0.1" << false << "Connection successful" << true;
        // The prefix is matched by case, so the capital one remains part of the address and no
        // connection can be made.
        QTest::newRow("capital prefix stays")
            << "HTTP://127.0.0.1" << false << "Unable to connect to the main computer" << false;
        // The address itself would work; the failure comes from the backup settings alone.
        QTest::newRow("refused before any request")
            << "http://127.0.0.1" << true << "You need to specify the duration between backup operations" << false;
    }
    void theConnectionProblemTestsTheTypedAddress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, invalidBackup);
        QFETCH(QString, message);
        QFETCH(bool, succeeded);
        const QString kept = QStringLiteral("192.0.2.1");
        // Differs from the typed addresses, so the checks can tell a kept value from a new one.
        ClientPreferences::storeMainComputerAddress(kept);
        // The record held before: discovery's listener may be copying it on
        // a worker thread, so the dialog never writes into it.
        auto held = std::make_shared<Settings>();
        held->language = QStringLiteral("English");
        held->mainComputerAddress = kept;
        // Automatic backup switched on without a duration between backups is what the settings
        // check refuses.
        held->automaticBackup = invalidBackup;
        ApplicationState::settings(held);
        std::unique_ptr<ConnectionProblemDialog> dialog(MyQDialog::create<ConnectionProblemDialog>());
        dialog->show();
        QVERIFY(dialog->mainComputerAddressLineEdit->text().isEmpty());
        QTest::keyClicks(dialog->mainComputerAddressLineEdit, typed);
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        const QStringList texts = textsOf(m_fixture.user().messages);
        QCOMPARE(texts, QStringList{message});
        QCOMPARE(held->mainComputerAddress, std::optional<QString>(kept));
        // Whatever the test gave, a whole new record holds the typed address.
        const QString address = QString(typed).remove(QStringLiteral("http://"));
        QVERIFY(ApplicationState::settings() != held);
        QCOMPARE(ApplicationState::settings()->mainComputerAddress, std::optional<QString>(address));
        QCOMPARE(ApplicationState::settings()->language, std::optional<QString>(QStringLiteral("English")));
        if (succeeded) {
            // Only a successful test of the connection stores the address in the preferences and
            // swaps the service client; after a failure the preference is still the old one.
            QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>(address));
            QCOMPARE(ApplicationUtilities::serviceClient()->baseAddress(), m_standIn->baseAddress());
            QVERIFY(!dialog->isVisible());
            QVERIFY(m_fixture.user().exitStatuses.isEmpty());
        } else {
            QVERIFY(dialog->isVisible());
            QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>(kept));
            // The settings window opened from here shows what was typed.
            QString shown;
            // Unlike whenModalOpens, this passes over other modal windows and waits for the
            // settings window in particular.
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&shown, &poll] {
                QWidget* settings = QApplication::activeModalWidget();
                if (settings == nullptr || !settings->inherits("SettingsDialog"))
                    return;
                poll.stop();
                shown = settings->findChild<QLineEdit*>(QStringLiteral("mainComputerAddressLineEdit"))->text();
                // Cancelling ends the settings window's event loop, which lets the click on the
                // settings button below return.
                settings->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            });
            poll.start(20);
            QTest::mouseClick(dialog->settingsButton, Qt::LeftButton);
            QCOMPARE(shown, address);
            // Giving up without a connection asks the program to end, as in the login test above.
            dialog->close();
            QCOMPARE(m_fixture.user().exitStatuses, QList<int>{0});
        }
    }

    void changePasswordTellsTheRulesInOrder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("no current") << " " << "" << "" << "You need to enter the password";
        // The current password is checked before the new one is looked at, even when the new one
        // is empty.
        QTest::newRow("wrong current before empty new") << "wrong" << "" << "" << "The password is incorrect";
        // The current password is compared as typed: the blanks around it make it wrong.
        QTest::newRow("blanks around the current") << " admin " << "secret1" << "secret1" << "The password is incorrect";
        // Six blanks would satisfy the minimum length of 6, so the check for a blank password has
        // to come before the length.
        QTest::newRow("blank new") << "admin" << "      " << "      " << "You need to enter the new password";
        QTest::newRow("five characters") << "admin" << "abcde" << "abcde" << "Minimum password length is 6";
        // Seven characters pass the length check and then fail on the blank.
        QTest::newRow("a blank inside") << "admin" << "abc def" << "abc def" << "The password cannot contain spaces";
        // The two differ only in the case of the last letter, and all the earlier rules are met.
        QTest::newRow("other confirmation") << "admin" << "abcdef" << "abcdeF" << "The password does not match its confirmation";
    }
    void changePasswordTellsTheRulesInOrder()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        login(administrator, administratorPassword);
        const QString storedBefore = ApplicationState::password().value_or(QString());
        // Drops what the login recorded, so the list below holds the dialog's messages alone.
        m_fixture.resetUser();
        QPointer<ChangePasswordDialog> dialog = MyQDialog::create<ChangePasswordDialog>();
        dialog->show();
        dialog->currentPasswordLineEdit->setText(current);
        dialog->newPasswordLineEdit->setText(fresh);
        dialog->confirmNewPasswordLineEdit->setText(confirmation);
        QTest::mouseClick(dialog->changeButton, Qt::LeftButton);
        QCOMPARE(textsOf(m_fixture.user().messages), QStringList{message});
        // A refused change must leave the session's hash as it was.
        QCOMPARE(ApplicationState::password(), std::optional<QString>(storedBefore));
        QVERIFY(dialog->isVisible());
        dialog->close();
    }

    void aChangedPasswordReachesTheMainComputerAndTheRememberedLogin()
    {
        login(administrator, administratorPassword, true);
        const QString storedBefore = ApplicationState::password().value_or(QString());
        m_fixture.resetUser();
        QPointer<ChangePasswordDialog> dialog = MyQDialog::create<ChangePasswordDialog>();
        dialog->show();
        dialog->currentPasswordLineEdit->setText(administratorPassword);
        // A tab inside is accepted, unlike the blank in the rules test. The password therefore
        // also shows that such a character survives hashing, transfer and the remembered file.
        dialog->newPasswordLineEdit->setText(QStringLiteral("new\tsecret"));
        dialog->confirmNewPasswordLineEdit->setText(QStringLiteral("new\tsecret"));
        QTest::mouseClick(dialog->changeButton, Qt::LeftButton);
        settle();
        QCOMPARE(textsOf(m_fixture.user().messages), QStringList{QStringLiteral("The password has been changed")});
        // The dialog deletes itself after a success. The QPointer turns null once settle has run
        // that deletion.
        QVERIFY(dialog.isNull());

        const std::shared_ptr<SystemUser> stored = StandInUserStore(m_standIn->container()).findByUsername(administrator);
        QCOMPARE(stored->password.value_or(QString()).size(), 48);
        QVERIFY(stored->password != storedBefore);
        // The session has to move to the new hash together with the stored user.
        QCOMPARE(ApplicationState::password(), stored->password);
        QVERIFY(Utilities::checkHash(QStringLiteral("new\tsecret"), *stored->password));
        const std::optional<LoginDetails> remembered = ApplicationUtilities::loadLoginDetails(rememberedFile());
        QVERIFY(remembered);
        // The remembered file is rewritten as well, with the typed password. The login below uses
        // nothing but the prefilled fields and would fail on the old one.
        QCOMPARE(remembered->password, std::optional<QString>(QStringLiteral("new\tsecret")));

        // The remembered login opens the account again.
        m_fixture.resetUser();
        LoginDialog* next = LoginDialog::reloadInstance();
        next->show();
        QTest::mouseClick(next->loginButton, Qt::LeftButton);
        QVERIFY(textsOf(m_fixture.user().messages).isEmpty());
        QCOMPARE(ApplicationState::username(), std::optional<QString>(administrator));
    }

    void logoutLeavesNothingOfTheLastUser()
    {
        login(administrator, administratorPassword);
        // Noted before the logout, to be compared with what remains after it.
        const std::optional<qint64> id = ApplicationState::id();
        const std::optional<QString> name = ApplicationState::name();
        QVERIFY(id && name);
        MainWindow* window = MainWindow::existingInstance();
        // Two windows stay open across the logout, one of them with a password typed in. Both must
        // be destroyed and not merely hidden, which the QPointers show.
        QPointer<AboutDialog> about = MyQDialog::create<AboutDialog>();
        about->show();
        QPointer<ChangePasswordDialog> change = MyQDialog::create<ChangePasswordDialog>();
        change->currentPasswordLineEdit->setText(administratorPassword);
        change->show();

        QAction* logout = menuCommand(Text::logout);
        QVERIFY(logout != nullptr);
        logout->trigger();
        settle();

        // Hidden but not deleted, which is why the plain pointer can still be used here.
        QVERIFY(!window->isVisible());
        QVERIFY(about.isNull());
        QVERIFY(change.isNull());
        QVERIFY(!ApplicationState::username());
        QVERIFY(!ApplicationState::password());
        QVERIFY(!ApplicationState::privileges());
        // The user's id and full name stay as they are until the next login.
        QCOMPARE(ApplicationState::id(), id);
        QCOMPARE(ApplicationState::name(), name);
        // An empty list and not null, so code that reads the templates after a logout still finds
        // a list.
        QVERIFY(ApplicationState::patientVisitTemplates() && ApplicationState::patientVisitTemplates()->isEmpty());
        // Goes through all top-level windows, so a window left open that the test does not know of
        // would appear in the list too.
        QStringList visible;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                visible << QString::fromLatin1(top->metaObject()->className());
        }
        QCOMPARE(visible, QStringList{QStringLiteral("LoginDialog")});
        QVERIFY(LoginDialog::instance()->usernameLineEdit->text().isEmpty());
        // A logout leads back to the login window and does not end the program.
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
    }

    void closingTheLoginBeforeALoginEndsTheProgram()
    {
        LoginDialog* dialog = freshLogin();
        dialog->show();
        // Escape on the login window counts as leaving while nobody is logged in.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(m_fixture.user().exitStatuses, QList<int>{0});
    }

    void inArabicTheLoginIsRightToLeft()
    {
        // Comes before the window is built, so that its direction and texts are those of the new
        // language.
        UiFixture::useLanguage(Language::ARABIC);
        LoginDialog* dialog = freshLogin();
        QVERIFY(dialog->isRightToLeft());
        QCOMPARE(dialog->windowTitle(), Text::login.value());
        // Guards the line above, which would also pass if the texts had stayed English.
        QVERIFY(dialog->windowTitle() != QStringLiteral("Login"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_ui_login.moc"
