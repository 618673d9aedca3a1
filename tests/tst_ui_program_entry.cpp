/*
 * Checks the program start from end to end: each start test points Main::start at a folder of its
 * own under one temporary directory and compares what follows with the state, the files and the
 * recorded user interaction. Message boxes, exits and opened addresses go to a recorder that is
 * replaced before every test, so their exact lists can be compared. Several tests start once to
 * create a database, delete the window, shut the database down, change the file by SQL and start
 * again to see how the changed file is handled. Preferences, log and databases stay inside the
 * temporary directory.
 */
#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/SearchIndex.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "enumeration/TextConstant.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/UtilitiesDesktop.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "utility/Logging.h"
#include "utility/Preferences.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <spdlog/sinks/ringbuffer_sink.h>

namespace {

// Gives an empty array when the file cannot be opened. Two failed reads would compare as equal, so
// a caller has to check that the first digest is not empty before it relies on the comparison.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The messages of the error entries of the shared logger "log" while it lives.
class ErrorRecorder {
public:
    // The sink is a member with an initializer, so it exists before this body adds it to the
    // shared logger.
    ErrorRecorder() : m_logger(Logging::logger(Logging::sharedLoggerName)) { m_logger->sinks().push_back(m_sink); }
    // Takes off whichever sink is last, so a sink added during the recorder's life must be gone
    // again before the recorder ends; otherwise the wrong one would be removed.
    ~ErrorRecorder() { m_logger->sinks().pop_back(); }

    QStringList errorMessages() const
    {
        QStringList messages;
        for (const spdlog::details::log_msg_buffer& message : m_sink->last_raw()) {
            // Only entries of exactly the level err count, not critical ones. Of a message with
            // several lines the first is kept, so "Fatal error\ndetails" gives "Fatal error" and
            // tests can compare the headline without its details.
            if (message.level == spdlog::level::err)
                messages << QString::fromUtf8(message.payload.data(), static_cast<qsizetype>(message.payload.size()))
                                .section(QLatin1Char('\n'), 0, 0);
        }
        return messages;
    }

private:
    Logging::Logger m_logger;
    // The ring holds the last 32 entries of any level; once more are logged, the oldest are
    // overwritten and errorMessages() no longer sees them.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
};

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around each test and around each
// data row, so a row starts with a fresh recorder but shares the temporary directory and the
// folder count with the rest.
class TestProgramEntry : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::shared_ptr<RecordingUserInteraction> m_user;
    std::unique_ptr<ScopedUserInteraction> m_scope;
    // Raised by the hook that init() puts in place of the language window; the tests read it to
    // tell whether a start offered the choice.
    int m_languageChoices = 0;
    // Not reset between tests, so no folder name comes twice in a run: the first is "program1/",
    // the next "program2/".
    int m_folderCount = 0;

    // A new, empty program folder, ending in "/".
    QString newProgramFolder()
    {
        const QString folder = m_folder.filePath(QStringLiteral("program%1/").arg(++m_folderCount));
        QDir().mkpath(folder);
        return folder;
    }

    // Sets the program folder alone; the other options keep their defaults.
    ApplicationUtilities::StartupOptions optionsFor(const QString& folder)
    {
        ApplicationUtilities::StartupOptions options;
        options.programFolder = folder;
        return options;
    }

    // The value decides whether the next start counts as the first: after 0 a start brings the
    // counter to 1 and offers the language, while after 5 it does not.
    void setStartCounter(int value)
    {
        const std::unique_ptr<QSettings> preferences = Preferences::open();
        preferences->setValue(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, value);
        preferences->sync();
    }

    // Runs one statement on the database of the folder (created by a start).
    void changeDatabase(const QString& folder, const QString& sql)
    {
        // The connection is local, so it is closed when the helper returns. Callers shut the
        // program's own database down beforehand, which places the change between two starts.
        DatabaseConnection connection(folder + QStringLiteral("data"), DatabaseCredentials::databaseKey());
        connection.execute(sql);
    }

    // Expects exactly one message and one exit since init(), so earlier starts in the same test
    // must have recorded neither. A failed check here returns from this helper only, and the
    // calling test goes on with its next line.
    void verifyFatalPath()
    {
        QCOMPARE(m_user->messages.size(), 1);
        const MessageBoxRequest& box = m_user->messages.first();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Fatal error during program initialization. Program will now exit"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons.size(), 1);
        QCOMPARE(m_user->exitStatuses, QList<int>{1});
        // The box first, then the exit.
        QCOMPARE(m_user->order, (QList<RecordingUserInteraction::Kind>{RecordingUserInteraction::Kind::Message,
                                                                        RecordingUserInteraction::Kind::Exit}));
        QVERIFY(Main::mainWindow() == nullptr);
        QVERIFY(!ApplicationUtilities::automaticBackupScheduled());
    }

private Q_SLOTS:
    // The paths have to be redirected before the preferences are first opened, or the tests would
    // write into the user's own settings. The check on the file name guards this: when it fails,
    // Qt Test runs none of the tests.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        QVERIFY(Preferences::open()->fileName().startsWith(m_folder.path()));
        Logging::initialize(Logging::Options{m_folder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
    }

    void init()
    {
        m_user = std::make_shared<RecordingUserInteraction>();
        m_scope = std::make_unique<ScopedUserInteraction>(m_user);
        m_languageChoices = 0;
        // The hook captures this test object and is dropped again when cleanup() restores the
        // program's own windows.
        Main::windows().chooseLanguage = [this] { ++m_languageChoices; };
        // The maker's web site is never asked.
        MainWindow::feedbackDecision() = [] { return false; };
    }

    // Runs after failed tests too, so it must cope with any state a test leaves. After a refused
    // start the main window is null, and deleting null does nothing. The recorder's scope ends
    // only after the window and the database are gone, so their end still takes place under the
    // recorder.
    void cleanup()
    {
        delete Main::mainWindow();
        ApplicationUtilities::stopScheduledTasks();
        ApplicationUtilities::shutdownDatabase();
        ApplicationState::settings(nullptr);
        Main::windows() = Main::programWindows();
        m_scope.reset();
        Utilities::setDesktopBrowser(Utilities::DesktopBrowser());
    }

    void firstStartCreatesTheDatabaseAndOffersTheLanguage()
    {
        setStartCounter(0);
        const QString folder = newProgramFolder();
        QVERIFY(Main::start(optionsFor(folder)));

        QVERIFY(QFileInfo::exists(folder + QStringLiteral("data")));
        QCOMPARE(ApplicationState::connectionURL(), std::optional<QString>(folder + QStringLiteral("data")));
        QCOMPARE(ApplicationUtilities::numberOfTimesProgramOpened(), 1);
        QCOMPARE(m_languageChoices, 1);
        QVERIFY(ApplicationState::settings());
        QCOMPARE(ApplicationState::settings()->language, std::optional<QString>(QStringLiteral("English")));
        // The list must exist and be empty; the first half also keeps the second from following a
        // null pointer.
        QVERIFY(ApplicationState::cities() && ApplicationState::cities()->isEmpty());
        QVERIFY(ApplicationState::patientVisitTemplates());
        QVERIFY(!ApplicationUtilities::automaticBackupScheduled());

        QWidget* window = Main::mainWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), TextConstant::APPLICATION_NAME());
        QVERIFY(m_user->messages.isEmpty());
        QVERIFY(m_user->exitStatuses.isEmpty());

        // Closing the window ends the program.
        QVERIFY(window->close());
        QCOMPARE(m_user->exitStatuses, QList<int>{0});
    }

    // The second start opens the same file: what the first left is loaded.
    void laterStartsOpenTheDatabaseWithoutTheLanguageChoice()
    {
        setStartCounter(0);
        const QString folder = newProgramFolder();
        QVERIFY(Main::start(optionsFor(folder)));
        // Deleted rather than closed: closing the window records an exit with status 0, which
        // would spoil later checks on the exit list.
        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();
        changeDatabase(folder, QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) VALUES (7, 'City', 'Cairo')"));

        QVERIFY(Main::start(optionsFor(folder)));
        QCOMPARE(ApplicationUtilities::numberOfTimesProgramOpened(), 2);
        // Still 1, which comes from the first start; the second one added nothing.
        QCOMPARE(m_languageChoices, 1);
        QVERIFY(Main::mainWindow() != nullptr);
        QCOMPARE(ApplicationState::cities()->size(), 1);
        QCOMPARE(ApplicationState::cities()->first()->name, std::optional<QString>(QStringLiteral("Cairo")));
    }

    // A file of the version before the search indexes gains them at the
    // start, with the patients it holds; a file newer than the program is
    // refused.
    void theStartUpgradesAnOlderDatabase()
    {
        setStartCounter(5);
        const QString folder = newProgramFolder();
        QVERIFY(Main::start(optionsFor(folder)));
        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();
        // Two tables go for each of the three names, six in all, such as patient_name_trigram and
        // patient_name_trigram_count.
        for (const QString& table : {QStringLiteral("patient_name"), QStringLiteral("patient_number"),
                                     QStringLiteral("preset_name")}) {
            changeDatabase(folder, QStringLiteral("DROP TABLE %1_trigram").arg(table));
            changeDatabase(folder, QStringLiteral("DROP TABLE %1_trigram_count").arg(table));
        }
        // The patient is added while the index tables are missing, so entries for patient 5 can
        // only come from the upgrade during the next start.
        changeDatabase(folder, QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (5, 'Older Patient', 'Male')"));
        changeDatabase(folder, QStringLiteral("UPDATE application_information SET version_code = 18, version_name = '1.08'"));

        QVERIFY(Main::start(optionsFor(folder)));
        {
            DatabaseConnection connection(folder + QStringLiteral("data"), DatabaseCredentials::databaseKey());
            DatabaseStatement version(connection, QStringLiteral("SELECT version_code FROM application_information"));
            QVERIFY(version.step());
            QCOMPARE(version.columnInt64(0), qint64(ApplicationState::versionCode()));
            QVERIFY(SearchIndex::patientName().built(connection));
            // "Older Patient" has 13 characters and so 11 overlapping runs of three, just above
            // the bound of 10.
            QVERIFY(SearchIndex::patientName().storedTrigrams(connection, 5).size() > 10);
            DatabaseStatement entries(connection, QStringLiteral("SELECT count(*) FROM patient_name_trigram WHERE patient_id = 5"));
            QVERIFY(entries.step());
            QCOMPARE(entries.columnInt64(0), qint64(SearchIndex::patientName().storedTrigrams(connection, 5).size()));
        }
        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();

        // One above the program's own version code is the smallest value that counts as newer.
        changeDatabase(folder, QStringLiteral("UPDATE application_information SET version_code = %1")
                                   .arg(ApplicationState::versionCode() + 1));
        QVERIFY(!Main::start(optionsFor(folder)));
        verifyFatalPath();
    }

    // The first start shows that a new database has no backup scheduled, so the schedule found
    // after the second start comes from the changed settings.
    void automaticBackupIsScheduledWhenOn()
    {
        setStartCounter(5);
        const QString folder = newProgramFolder();
        QVERIFY(Main::start(optionsFor(folder)));
        QVERIFY(!ApplicationUtilities::automaticBackupScheduled());
        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();

        changeDatabase(folder, QStringLiteral("UPDATE settings SET automatic_backup = 1, "
                                              "duration_between_backups_in_days = 7, maximum_number_of_backups = 3, "
                                              "backup_location = 'backups'"));
        QVERIFY(Main::start(optionsFor(folder)));
        QVERIFY(ApplicationUtilities::automaticBackupScheduled());
        QCOMPARE(ApplicationState::settings()->automaticBackup, std::optional<bool>(true));
        QCOMPARE(m_languageChoices, 0);
    }

    // The layout direction belongs to the whole application, so the last start, in English, checks
    // the way back and also leaves later tests with left to right.
    void arabicLaysTheWindowsOutRightToLeft()
    {
        setStartCounter(5);
        const QString folder = newProgramFolder();
        QVERIFY(Main::start(optionsFor(folder)));
        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();

        changeDatabase(folder, QStringLiteral("UPDATE settings SET language = 'Arabic'"));
        QVERIFY(Main::start(optionsFor(folder)));
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(ApplicationState::dateFormat(), QStringLiteral("d-M-yyyy"));
        QCOMPARE(Main::mainWindow()->layoutDirection(), Qt::RightToLeft);

        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();
        changeDatabase(folder, QStringLiteral("UPDATE settings SET language = 'English'"));
        QVERIFY(Main::start(optionsFor(folder)));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    }

    // Another process holds the folder's database: this copy says so and
    // ends before it reads anything, the start counter included.
    void aSecondCopyOnTheSameDatabaseIsRefused()
    {
        setStartCounter(5);
        const QString folder = newProgramFolder();
        QLockFile otherCopy(folder + QStringLiteral("data.lock"));
        // The lock is held by this test process in the part of the other copy. A timeout of 0
        // makes the attempt return at once instead of waiting.
        QVERIFY(otherCopy.tryLock(0));

        QVERIFY(!Main::start(optionsFor(folder)));

        QCOMPARE(m_user->messages.size(), 1);
        const MessageBoxRequest& box = m_user->messages.first();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text,
                 QStringLiteral("The program is already running on this database. This copy will now close."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons.size(), 1);
        QCOMPARE(m_user->exitStatuses, QList<int>{1});
        QVERIFY(Main::mainWindow() == nullptr);
        // No database file may appear, as the refusal comes before one is created.
        QVERIFY(!QFile::exists(folder + QStringLiteral("data")));
        QCOMPARE(ApplicationUtilities::numberOfTimesProgramOpened(), 5);

        // Once the other copy has ended, this one starts.
        otherCopy.unlock();
        QVERIFY(Main::start(optionsFor(folder)));
        QVERIFY(Main::mainWindow() != nullptr);
    }

    // A left-over lock that cannot be taken over is named as such, in the
    // same way as a running copy is, and the database stays unread.
    void aLockThatCannotBeTakenOverIsNamedAsSuch()
    {
        setStartCounter(5);
        const QString folder = newProgramFolder();
        // A directory with an entry inside takes the place of the lock file, so no file of that
        // name can be created there.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("data.lock/kept")));

        QVERIFY(!Main::start(optionsFor(folder)));

        QCOMPARE(m_user->messages.size(), 1);
        const MessageBoxRequest& box = m_user->messages.first();
        QCOMPARE(box.title, QStringLiteral("Error"));
        // Only the beginning of the text is fixed; on failure the whole text is printed.
        QVERIFY2(box.text.startsWith(QStringLiteral("The lock file \"data.lock\" beside the database cannot be taken over")),
                 qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(m_user->exitStatuses, QList<int>{1});
        QVERIFY(Main::mainWindow() == nullptr);
        QVERIFY(!QFile::exists(folder + QStringLiteral("data")));
        QCOMPARE(ApplicationUtilities::numberOfTimesProgramOpened(), 5);
    }

    // A file that exists but does not open with the key is never replaced.
    void databaseWithAnotherKeyIsFatal()
    {
        setStartCounter(5);
        const QString folder = newProgramFolder();
        const QString path = folder + QStringLiteral("data");
        DatabaseSchema::create(path, QByteArrayLiteral("a key of another installation"), SqlCipherDriver::Options());
        const QByteArray before = fileDigest(path);
        const QDateTime modified = QFileInfo(path).lastModified();
        QVERIFY(!before.isEmpty());

        const ErrorRecorder recorder;
        QVERIFY(!Main::start(optionsFor(folder)));

        verifyFatalPath();
        QVERIFY(recorder.errorMessages().contains(QStringLiteral("Fatal error during program initialization")));
        QCOMPARE(fileDigest(path), before);
        // The time is compared as well as the digest, since rewriting the file with the same bytes
        // would leave the digest unchanged.
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // The log names the cause.
        Logging::flush();
        QFile log(m_folder.filePath(QStringLiteral("logs.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("does not open with the database key"));
    }

    // Each row is one SQL statement that spoils a database which a start has just created. The row
    // with 'arabic' shows that the language name is matched with its case.
    void failedLoadingIsFatal_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("no settings record") << "DELETE FROM settings";
        QTest::newRow("unknown language") << "UPDATE settings SET language = 'Klingon'";
        QTest::newRow("language in the wrong case") << "UPDATE settings SET language = 'arabic'";
        QTest::newRow("no automatic backup flag") << "UPDATE settings SET automatic_backup = NULL";
        QTest::newRow("unreadable presets") << "DROP TABLE preset";
    }

    void failedLoadingIsFatal()
    {
        QFETCH(QString, change);
        setStartCounter(5);
        const QString folder = newProgramFolder();
        QVERIFY(Main::start(optionsFor(folder)));
        delete Main::mainWindow();
        ApplicationUtilities::shutdownDatabase();
        changeDatabase(folder, change);
        // Drops the settings the first start loaded, so that they cannot stand in for those the
        // second start fails to load.
        ApplicationState::settings(nullptr);

        const ErrorRecorder recorder;
        QVERIFY(!Main::start(optionsFor(folder)));
        verifyFatalPath();
        // Exactly one entry: the failure must be logged, and not logged a second time on its way
        // out.
        QCOMPARE(recorder.errorMessages().count(QStringLiteral("Fatal error during program initialization")), 1);
    }

    void mainWindowFailureIsFatal()
    {
        setStartCounter(5);
        // The return type is written out because a body that only throws would be deduced as void
        // and would not fit a hook that returns a widget.
        Main::windows().createMainWindow = []() -> QWidget* { throw std::runtime_error("no form"); };
        QVERIFY(!Main::start(optionsFor(newProgramFolder())));
        verifyFatalPath();
    }

    void browserGoesThroughTheSeam()
    {
        setStartCounter(5);
        QVERIFY(Main::start(optionsFor(newProgramFolder())));
        Utilities::browse(TextConstant::FEEDBACK_URL());
        // The list holds this one address, so the start itself opened none.
        QCOMPARE(m_user->openedUrls, QList<QUrl>{QUrl(TextConstant::FEEDBACK_URL())});
    }

    void windowStyle_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("nativeStyle");
        QTest::newRow("Windows 8.1") << "Windows 8.1" << true;
        QTest::newRow("Windows 10") << "Windows 10" << true;
        QTest::newRow("Windows 7") << "Windows 7" << false;
        QTest::newRow("Linux") << "Linux" << false;
    }

    // The system name is passed in as text, so each row gives the same result on whatever system
    // the tests run. Only the presence of a style is checked, not which one it is.
    void windowStyle()
    {
        QFETCH(QString, system);
        QFETCH(bool, nativeStyle);
        QCOMPARE(Main::windowStyleFor(system).has_value(), nativeStyle);
    }
};

// Creates the QApplication that the windows need and runs the tests. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestProgramEntry)
#include "tst_ui_program_entry.moc"
