/*
 * Starts the client inside the test process and checks what its user would meet: the language, the
 * listener, the login window and the web service address. The hooks for the language choice and
 * the listener are replaced once by lambdas that write into m_steps, so a test reads there which
 * of them Client::start() called, and in what order. The stored preferences and the start count
 * steer a start, so they are written before it. A start leaves program-wide state behind, which
 * cleanup() puts back after each test.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "enumeration/TextConstant.h"
#include "userinterface/client/ClientStart.h"
#include "userinterface/client/LoginDialog.h"
#include "utility/Preferences.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"

#include <QApplication>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

class TestClientEntry : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;
    QStringList m_steps;

    // The client starts on the test's own folder, never on the test
    // program's folder that other tests share.
    ApplicationUtilities::StartupOptions ownFolder() const
    {
        ApplicationUtilities::StartupOptions options;
        options.programFolder = m_fixture.folder();
        return options;
    }

    // Has to run before Client::start(), which takes the count as the number of earlier starts.
    // The sync() call writes the value out at once, for settings opened later.
    static void setStartCount(int count)
    {
        const std::unique_ptr<QSettings> preferences = Preferences::open();
        preferences->setValue(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, count);
        preferences->sync();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        Main::windows().chooseLanguage = [this] { m_steps << QStringLiteral("language choice"); };
        Client::startListener() = [this] { m_steps << QStringLiteral("listener"); };
    }
    void init()
    {
        m_fixture.resetUser();
        m_steps.clear();
    }
    void cleanup()
    {
        // The login window outlives the start that opened it, and client mode stays on, so both
        // are undone here. The stored language and address are emptied before the fixture
        // restarts.
        delete LoginDialog::instance();
        ApplicationState::standaloneMode(true);
        ClientPreferences::storeLanguage(std::nullopt);
        ClientPreferences::storeMainComputerAddress(std::nullopt);
        QVERIFY(m_fixture.restart());
        UiFixture::useLanguage(Language::ENGLISH);
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void theClientStartsInItsOwnLanguageWithTheListenerAndTheLogin_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("startsBefore");
        QTest::addColumn<QStringList>("steps");
        // The null string ends up as no stored language, and with 0 earlier starts the language
        // choice is expected before the listener. The Arabic row has a stored language and 4
        // starts, which leaves the listener alone.
        QTest::newRow("first start, English") << QString() << 0
                                              << QStringList{"language choice", "listener"};
        QTest::newRow("later start, Arabic") << "Arabic" << 4 << QStringList{"listener"};
    }
    void theClientStartsInItsOwnLanguageWithTheListenerAndTheLogin()
    {
        QFETCH(QString, language);
        QFETCH(int, startsBefore);
        QFETCH(QStringList, steps);
        ClientPreferences::storeLanguage(language.isEmpty() ? std::nullopt : std::optional<QString>(language));
        ClientPreferences::storeMainComputerAddress(QStringLiteral("192.0.2.7"));
        setStartCount(startsBefore);

        QVERIFY(Client::start(ownFolder()));

        QVERIFY(!ApplicationState::standaloneMode());
        QCOMPARE(m_steps, steps);
        LoginDialog* login = LoginDialog::instance();
        QVERIFY(login->isVisible());
        QVERIFY(!login->isModal());
        const bool arabic = language == QStringLiteral("Arabic");
        QCOMPARE(login->isRightToLeft(), arabic);
        // One line serves both rows: in English the title has to equal Login, in Arabic it has to
        // differ from it.
        QCOMPARE(login->windowTitle() == QStringLiteral("Login"), !arabic);
        QCOMPARE(login->windowTitle(), Text::login.value());
        QCOMPARE(ApplicationState::settings()->language, std::optional<QString>(arabic ? language : QStringLiteral("English")));
        QCOMPARE(ApplicationUtilities::assembleWebServiceURL(), QStringLiteral("http://192.0.2.7:10456/"));
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
    }

    // A client opens no database and takes no lock: it starts beside
    // another client, and where its folder cannot be written at all.
    void aClientStartsBesideAnotherAndWhereItsFolderCannotBeWritten_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("another client runs") << true;
        QTest::newRow("folder cannot be written") << false;
    }
    void aClientStartsBesideAnotherAndWhereItsFolderCannotBeWritten()
    {
        QFETCH(bool, writable);
        ClientPreferences::storeLanguage(QStringLiteral("Arabic"));
        setStartCount(4);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The test holds this lock itself, in both rows, and so plays the other client. A timeout
        // of 0 makes tryLock() give up at once instead of waiting.
        QLockFile otherCopy(folder.filePath(QStringLiteral("client-data.lock")));
        QVERIFY(otherCopy.tryLock(0));
        // Below a plain file no folder can be made, not even by root.
        const QString blocker = folder.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ApplicationUtilities::StartupOptions options;
        // QTemporaryDir::path() has no closing slash, so one is added. In the other row the
        // program folder would have to lie inside the plain file made above.
        options.programFolder = writable ? folder.path() + QLatin1Char('/') : blocker + QStringLiteral("/program/");

        QVERIFY(Client::start(options));

        QVERIFY(LoginDialog::instance()->isVisible());
        QVERIFY(m_fixture.user().messages.isEmpty());
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
        QCOMPARE(m_steps, QStringList{"listener"});
    }
};

QTEST_MAIN(TestClientEntry)
#include "tst_ui_client_entry.moc"
