/*
 * Tests the automatic backup: when one is due, where it goes, what it is called, which old files
 * are removed, and how a whole run behaves. The decisions are checked as plain functions through
 * tables. Whole runs use replaceable services: fakes with a fixed time that record the calls, or
 * the program's own services on a real database. A run that is due writes the file, records its
 * time, receives the maximum number of backups in return and then prunes. The last two tests use
 * threads to show that a backup and a restore wait for each other.
 */
#include "database/dao/DatabaseDAO.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/model/Settings.h"
#include "database/SpringConfiguration.h"
#include "operation/AutomaticBackup.h"
#include "utility/Logging.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

// These let optional values be columns of a test table, where an empty optional stands for a
// setting that has no value.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The database tests open their containers with this key, each on a data folder of its own.
const QByteArray testKey = QByteArrayLiteral("automatic backup key");
// In milliseconds, the unit of QDateTime::addMSecs.
constexpr qint64 hour = 3600 * 1000;
constexpr qint64 day = 24 * hour;

// A text ending in Z is read as UTC, one without a zone as local time. The run tests leave the
// zone out, so that 2016-03-05T10:00:00 falls on 5 March, and gives that file name, in every time
// zone.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

// Creates or empties the file but not its folder, which must exist. A failed QVERIFY returns from
// this helper only; the calling test is marked as failed but goes on.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("backup");
}

// Includes subfolders and sorts by name, so a test can compare the entire content of a folder with
// a fixed list. A folder that does not exist gives an empty list.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Searches the messages the sink still holds for a part of the text. The sink is not emptied
// between tests, so a text that contains the test's own temporary folder is what tells its message
// from an earlier one.
bool logged(const std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt>& sink, const std::string& text)
{
    for (const std::string& message : sink->last_formatted()) {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

class TestAutomaticBackup : public QObject {
    Q_OBJECT

private:
    // Lasts for the whole test program, unlike m_folder, because the log file stays in use across
    // the tests.
    QTemporaryDir m_logFolder;
    // Made anew before each test and each table row, so no file of one run can influence the
    // pruning of the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;

    // Services that record what the task asks for; the backup writes a file.
    struct Recorded {
        // Shared between the test and the closures, since the services are handed over to the task
        // while the test still has to read the result.
        QStringList backups;
        QList<QDateTime> recordedTimes;
    };

    AutomaticBackup::Services fakeServices(const std::shared_ptr<Recorded>& recorded, const QDateTime& now,
                                           std::optional<int> maximumNumberOfBackups)
    {
        AutomaticBackup::Services services;
        // Stands for the real backup: notes the path and leaves a small file there, so that
        // pruning finds the new backup in the folder.
        services.backup = [recorded](const QString& path) {
            recorded->backups.append(path);
            touch(path);
        };
        // The returned number is the limit that pruning works with; an empty one means that
        // nothing is pruned.
        services.recordBackup = [recorded, maximumNumberOfBackups](const QDateTime& time) {
            recorded->recordedTimes.append(time);
            return maximumNumberOfBackups;
        };
        services.now = [now] { return now; };
        // Ends in a slash, as the program's own location does. The closure keeps a copy of the
        // text and does not reach back into m_folder.
        const QString programLocation = m_folder->path() + QLatin1Char('/');
        services.programLocation = [programLocation] { return programLocation; };
        return services;
    }

    static Settings settingsWith(const std::optional<QDateTime>& lastBackupDate, int duration, const QString& location)
    {
        Settings settings;
        settings.automaticBackup = true;
        settings.lastBackupDate = lastBackupDate;
        settings.durationBetweenBackupsInDays = duration;
        // Stays at 3 in every test, while the fake service may return another number. With a fake
        // limit of 1 only one backup is left, which shows that the returned number counts and not
        // this one.
        settings.maximumNumberOfBackups = 3;
        settings.backupLocation = location;
        return settings;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_logFolder.isValid());
        Logging::initialize(Logging::Options{m_logFolder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
        // Keeps the last 64 messages in memory for logged() to search.
        m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        // The list of sinks in an spdlog logger is not protected against concurrent use, so this
        // is done before any test starts a thread.
        Logging::logger(Logging::sharedLoggerName)->sinks().push_back(m_sink);
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // Deletes the folder with everything in it. Containers and tasks are local to the test
    // functions and are gone by then.
    void cleanup() { m_folder.reset(); }

    void isDue_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("lastBackupDate");
        QTest::addColumn<std::optional<int>>("duration");
        // Milliseconds added to 2016-03-01T10:00:00Z, the same instant that the rows use as the
        // last backup.
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<bool>("due");

        const QDateTime last = at(QStringLiteral("2016-03-01T10:00:00Z"));
        QTest::newRow("never backed up") << std::optional<QDateTime>() << std::optional<int>(7) << qint64(0) << true;
        // Without an earlier backup the interval is not needed: a backup is due at once.
        QTest::newRow("never backed up, no interval") << std::optional<QDateTime>() << std::optional<int>() << qint64(0)
                                                      << true;
        // 167 of the 168 hours have passed, so a day that has only begun does not count.
        QTest::newRow("6 days 23 hours of 7") << std::optional<QDateTime>(last) << std::optional<int>(7)
                                              << 6 * day + 23 * hour << false;
        // Exactly the full interval is enough; the next row shows that one millisecond less is
        // not.
        QTest::newRow("7 days of 7") << std::optional<QDateTime>(last) << std::optional<int>(7) << 7 * day << true;
        QTest::newRow("1 day less 1 ms of 1") << std::optional<QDateTime>(last) << std::optional<int>(1)
                                              << day - 1 << false;
        QTest::newRow("30 days of 7") << std::optional<QDateTime>(last) << std::optional<int>(7) << 30 * day << true;
        // With an earlier backup but no interval, no backup is due however long ago the last one
        // was.
        QTest::newRow("no interval") << std::optional<QDateTime>(last) << std::optional<int>() << 30 * day << false;
        // Now lies 400 days before the last backup, as after a clock was corrected. It counts as
        // due, since otherwise no backup would be made until the clock had caught up.
        QTest::newRow("last backup in the future") << std::optional<QDateTime>(last) << std::optional<int>(7)
                                                   << -400 * day << true;
    }

    void isDue()
    {
        QFETCH(std::optional<QDateTime>, lastBackupDate);
        QFETCH(std::optional<int>, duration);
        QFETCH(qint64, elapsed);
        QFETCH(bool, due);
        const QDateTime now = at(QStringLiteral("2016-03-01T10:00:00Z")).addMSecs(elapsed);
        QCOMPARE(AutomaticBackup::isDue(lastBackupDate, duration, now), due);
    }

    // A relative location is placed under the program's folder, while a path with a leading slash
    // or a drive letter is taken as it stands.
    void backupFolder_data()
    {
        QTest::addColumn<std::optional<QString>>("location");
        QTest::addColumn<QString>("folder");

        QTest::newRow("a bare folder name") << std::optional<QString>(QStringLiteral("backups"))
                                            << QStringLiteral("/opt/cliniveron/backups");
        QTest::newRow("a relative path") << std::optional<QString>(QStringLiteral("data/backups"))
                                         << QStringLiteral("/opt/cliniveron/data/backups");
        QTest::newRow("an absolute path") << std::optional<QString>(QStringLiteral("/media/usb/backups"))
                                          << QStringLiteral("/media/usb/backups");
        // Recognised by its form and not by the platform the test runs on, and its backslash is
        // kept.
        QTest::newRow("a drive letter") << std::optional<QString>(QStringLiteral("D:\\Backups"))
                                        << QStringLiteral("D:\\Backups");
        QTest::newRow("a lower-case drive letter alone") << std::optional<QString>(QStringLiteral("e:"))
                                                         << QStringLiteral("e:");
        QTest::newRow("a network path") << std::optional<QString>(QStringLiteral("\\\\server\\share"))
                                        << QStringLiteral("/opt/cliniveron/\\\\server\\share");
    }

    void backupFolder()
    {
        QFETCH(std::optional<QString>, location);
        QFETCH(QString, folder);
        QCOMPARE(AutomaticBackup::backupFolder(location, QStringLiteral("/opt/cliniveron/")), folder);
    }

    // A missing location throws instead of falling back to some folder.
    void noBackupLocationIsAFailure()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 AutomaticBackup::backupFolder(std::nullopt, QStringLiteral("/opt/cliniveron/")));
    }

    void backupFileName()
    {
        // Month and day are padded to two digits, so sorting the names as text also sorts them by
        // date.
        QCOMPARE(AutomaticBackup::backupFileName(QDate(2016, 3, 1)), QStringLiteral("2016-03-01.cvbackup"));
    }

    void pruning_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("written");
        // Expected oldest first, because the lists are compared in order.
        QTest::addColumn<QStringList>("removed");

        // Out of order on purpose: the function has to sort the names itself and may not rely on
        // the order of a folder listing.
        const QStringList march = {QStringLiteral("2016-03-04.cvbackup"), QStringLiteral("2016-03-01.cvbackup"),
                                   QStringLiteral("2016-03-05.cvbackup"), QStringLiteral("2016-03-03.cvbackup"),
                                   QStringLiteral("2016-03-02.cvbackup")};
        // Five files with a limit of 3 leave two to remove, the ones of 1 and 2 March.
        QTest::newRow("keep 3 of 5: the oldest two go")
            << march << 3 << QStringLiteral("2016-03-05.cvbackup") << QStringList{QStringLiteral("2016-03-01.cvbackup"), QStringLiteral("2016-03-02.cvbackup")};
        QTest::newRow("keep 5 of 5") << march << 5 << QStringLiteral("2016-03-05.cvbackup") << QStringList{};
        // A limit above the number of files removes nothing.
        QTest::newRow("keep 9 of 5") << march << 9 << QStringLiteral("2016-03-05.cvbackup") << QStringList{};
        QTest::newRow("keep 1 of 5: the newest stays")
            << march << 1 << QStringLiteral("2016-03-05.cvbackup")
            << QStringList{QStringLiteral("2016-03-01.cvbackup"), QStringLiteral("2016-03-02.cvbackup"),
                           QStringLiteral("2016-03-03.cvbackup"), QStringLiteral("2016-03-04.cvbackup")};
        // A limit below one cannot be meant: it would delete the backup just written.
        QTest::newRow("keep 0: none goes") << march << 0 << QStringLiteral("2016-03-05.cvbackup") << QStringList{};
        QTest::newRow("keep -1: none goes") << march << -1 << QStringLiteral("2016-03-05.cvbackup") << QStringList{};
        // The year decides before month and day, so 2015-12-31 is older than 2016-01-01.
        QTest::newRow("ordered by date across years")
            << QStringList{QStringLiteral("2016-01-01.cvbackup"), QStringLiteral("2015-12-31.cvbackup")} << 1
            << QStringLiteral("2016-01-01.cvbackup")
            << QStringList{QStringLiteral("2015-12-31.cvbackup")};
        // Only names that are exactly a date and the extension are backups.
        QTest::newRow("a user's files are never removed")
            << QStringList{QStringLiteral("2016-02-01 before the move.cvbackup"),
                           QStringLiteral("2016-02-02-copy.cvbackup"),
                           QStringLiteral("2016-02-03.cvbackup.old"),
                           QStringLiteral("2016-02-04.CVBACKUP"),
                           QStringLiteral("x2016-02-05.cvbackup"),
                           QStringLiteral("2016-2-6.cvbackup"),
                           QStringLiteral("2016-02-30.cvbackup"),
                           QStringLiteral("data-backup.cvbackup"),
                           QStringLiteral("notes.txt"),
                           QStringLiteral(".cvbackup"),
                           QStringLiteral("2016-03-06.cvbackup"),
                           QStringLiteral("2016-03-07.cvbackup")}
            << 1 << QStringLiteral("2016-03-07.cvbackup") << QStringList{QStringLiteral("2016-03-06.cvbackup")};
        // A backup named by a clock that was once ahead ranks as the newest:
        // the one just written stays all the same, and counts.
        QTest::newRow("keep 1 beside a future-dated backup")
            << QStringList{QStringLiteral("2099-01-01.cvbackup"), QStringLiteral("2016-03-05.cvbackup")} << 1
            << QStringLiteral("2016-03-05.cvbackup") << QStringList{QStringLiteral("2099-01-01.cvbackup")};
        // The file just written takes one of the two places and the one dated 2099, as the newest
        // of the rest, takes the other. Both files from early March therefore go.
        QTest::newRow("keep 2 beside a future-dated backup")
            << QStringList{QStringLiteral("2016-03-01.cvbackup"), QStringLiteral("2099-01-01.cvbackup"),
                           QStringLiteral("2016-03-05.cvbackup"), QStringLiteral("2016-03-02.cvbackup")}
            << 2 << QStringLiteral("2016-03-05.cvbackup")
            << QStringList{QStringLiteral("2016-03-01.cvbackup"), QStringLiteral("2016-03-02.cvbackup")};
    }

    void pruning()
    {
        QFETCH(QStringList, files);
        QFETCH(int, maximum);
        QFETCH(QString, written);
        QFETCH(QStringList, removed);
        QCOMPARE(AutomaticBackup::backupFilesToRemove(files, maximum, written), removed);
    }

    void aDueBackupIsWrittenRecordedAndPruned()
    {
        // The folder does not exist yet; it lies in the program's folder.
        const QString folder = m_folder->filePath(QStringLiteral("backups"));
        const auto recorded = std::make_shared<Recorded>();
        const QDateTime now = at(QStringLiteral("2016-03-05T10:00:00"));
        // Eight days have passed with an interval of seven, so the run is due.
        AutomaticBackup task(settingsWith(now.addDays(-8), 7, QStringLiteral("backups")),
                             fakeServices(recorded, now, 3));
        // A folder that bears the name of a backup. Its date is the oldest of all, yet it must
        // still be there after pruning.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/2016-02-01.cvbackup")));
        // With the new file there are five dated files for a limit of 3, so those of 1 and 2 March
        // are removed. The file with " mine" in its name is not a backup and stays.
        for (const QString& name : {QStringLiteral("2016-03-01.cvbackup"), QStringLiteral("2016-03-02.cvbackup"),
                                    QStringLiteral("2016-03-03.cvbackup"), QStringLiteral("2016-03-04.cvbackup"),
                                    QStringLiteral("2016-03-01 mine.cvbackup")})
            touch(folder + QLatin1Char('/') + name);

        task.run();

        QCOMPARE(recorded->backups, QStringList{folder + QStringLiteral("/2016-03-05.cvbackup")});
        // The time recorded is the one given by the now service, not a later reading of the clock.
        QCOMPARE(recorded->recordedTimes, QList<QDateTime>{now});
        QCOMPARE(namesIn(folder),
                 (QStringList{QStringLiteral("2016-02-01.cvbackup"), QStringLiteral("2016-03-01 mine.cvbackup"),
                              QStringLiteral("2016-03-03.cvbackup"), QStringLiteral("2016-03-04.cvbackup"),
                              QStringLiteral("2016-03-05.cvbackup")}));
        // A file passed over for its name is reported with its full path.
        QVERIFY(logged(m_sink, "Invalid backup file " + folder.toStdString() + "/2016-03-01 mine.cvbackup"));
    }

    void keepingOneBesideAFutureDatedBackupKeepsTheNewBackup()
    {
        const QString folder = m_folder->filePath(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(folder));
        touch(folder + QStringLiteral("/2099-12-31.cvbackup"));
        const auto recorded = std::make_shared<Recorded>();
        const QDateTime now = at(QStringLiteral("2016-03-05T10:00:00"));
        // The location is absolute here and is used unchanged. The limit of 1 leaves room for the
        // new backup only, so the file dated 2099 goes although its name sorts last.
        AutomaticBackup task(settingsWith(std::nullopt, 7, folder), fakeServices(recorded, now, 1));
        task.run();
        QCOMPARE(namesIn(folder), QStringList{QStringLiteral("2016-03-05.cvbackup")});
    }

    void aBackupThatIsNotDueDoesNothing()
    {
        const auto recorded = std::make_shared<Recorded>();
        const QDateTime now = at(QStringLiteral("2016-03-05T10:00:00"));
        // Six days of seven have passed.
        AutomaticBackup task(settingsWith(now.addDays(-6), 7, QStringLiteral("backups")),
                             fakeServices(recorded, now, 3));
        task.run();
        QVERIFY(recorded->backups.isEmpty());
        QVERIFY(recorded->recordedTimes.isEmpty());
        // The target folder is not even created when no backup is due.
        QVERIFY(!QFileInfo::exists(m_folder->filePath(QStringLiteral("backups"))));
    }

    void aFailedBackupIsLoggedAndGoesNoFurther()
    {
        const QString folder = m_folder->filePath(QStringLiteral("failing"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : {QStringLiteral("2016-03-01.cvbackup"), QStringLiteral("2016-03-02.cvbackup")})
            touch(folder + QLatin1Char('/') + name);
        const auto recorded = std::make_shared<Recorded>();
        AutomaticBackup::Services services = fakeServices(recorded, at(QStringLiteral("2016-03-05T10:00:00")), 1);
        // Replaces only the backup step; the other services still record, which shows how far the
        // run gets.
        services.backup = [](const QString& path) {
            throw std::runtime_error("disk full while writing " + path.toStdString());
        };
        AutomaticBackup task(settingsWith(std::nullopt, 7, folder), services);
        // The exception must not leave run(), or this test would end here.
        task.run();
        // No time is recorded, so the failed attempt does not pass for a backup when the next one
        // is decided.
        QVERIFY(recorded->recordedTimes.isEmpty());
        // Both old files are still there although the limit is 1: without a new backup, pruning
        // must not take place.
        QCOMPARE(namesIn(folder).size(), 2);
        QVERIFY(logged(m_sink, "An error occurred during automatic backing up"));
        // The text of the exception reaches the log as well, with the path in it.
        QVERIFY(logged(m_sink, "disk full while writing " + folder.toStdString()));
    }

    void noMaximumNumberIsLoggedAndNothingIsPruned()
    {
        const QString folder = m_folder->filePath(QStringLiteral("unlimited"));
        QVERIFY(QDir().mkpath(folder));
        touch(folder + QStringLiteral("/2016-03-01.cvbackup"));
        const auto recorded = std::make_shared<Recorded>();
        AutomaticBackup task(settingsWith(std::nullopt, 7, folder),
                             fakeServices(recorded, at(QStringLiteral("2016-03-05T10:00:00")), std::nullopt));
        task.run();
        QCOMPARE(recorded->backups.size(), 1);
        // The old file and the new one: the backup itself is written even though there is no limit
        // to prune by.
        QCOMPARE(namesIn(folder).size(), 2);
    }

    // ---- with the database --------------------------------------------------

    void theProgramsServicesWriteARealBackupAndRecordIt()
    {
        auto container = std::make_shared<SpringConfiguration>(m_folder->filePath(QStringLiteral("data")), testKey);
        container->initialize();
        // Differs from the 3 in the task's settings, so the final check can tell which of the two
        // was used.
        container->connection().execute(QStringLiteral("UPDATE settings SET maximum_number_of_backups = 1"));
        AutomaticBackup::Services services = AutomaticBackup::services(container);
        const QDateTime now = QDateTime::currentDateTime();
        // Only the clock is replaced, so that the stored time can be compared to the millisecond;
        // backup and recording remain the program's own.
        services.now = [now] { return now; };
        const QString folder = m_folder->filePath(QStringLiteral("real"));
        QVERIFY(QDir().mkpath(folder));
        // Older than the new backup, so a limit of 1 must remove it, whereas a limit of 3 would
        // keep it.
        touch(folder + QStringLiteral("/2001-01-01.cvbackup"));
        AutomaticBackup task(settingsWith(std::nullopt, 7, folder), services);

        // Runs away from the thread that set up the container, so the services have to work from
        // another thread than the test's.
        std::thread worker([&task] { task.run(); });
        // The run has to be over before the folder and the settings are looked at.
        worker.join();

        const QString written = folder + QLatin1Char('/') + AutomaticBackup::backupFileName(now.date());
        // A size beyond the header shows that the file has content after it.
        QVERIFY(QFileInfo(written).size() > BackupFormat::headerSize);
        DatabaseStatement settings(container->connection(),
                                   QStringLiteral("SELECT last_backup_date FROM settings"));
        QVERIFY(settings.step());
        // The date is stored as milliseconds since the epoch.
        QCOMPARE(settings.columnInt64(0), now.toMSecsSinceEpoch());
        // The maximum comes from the settings read afresh, not from the task's.
        QCOMPARE(namesIn(folder), QStringList{AutomaticBackup::backupFileName(now.date())});
    }

    void anAutomaticBackupWaitsForARestore()
    {
        auto container = std::make_shared<SpringConfiguration>(m_folder->filePath(QStringLiteral("data")), testKey);
        container->initialize();
        const QString folder = m_folder->filePath(QStringLiteral("waiting"));
        AutomaticBackup task(settingsWith(std::nullopt, 7, folder), AutomaticBackup::services(container));
        // Empty at first, because the thread is started while the lock is held but may only be
        // joined after the inner block has released it. Joining inside the block would wait
        // forever.
        std::optional<std::thread> worker;
        {
            // What a restore holds while it runs.
            DatabaseAdministrationLock restoring;
            worker.emplace([&task] { task.run(); });
            // Waits until the worker is counted as waiting for the lock. Without this, the next
            // check could pass merely because the thread had not started yet.
            QTRY_COMPARE_WITH_TIMEOUT(DatabaseAdministrationLock::waitingThreads(), 1, 60000);
            // The run takes the lock before it touches the disk, so the folder must not exist yet.
            QVERIFY(!QFileInfo::exists(folder));
        }
        worker->join();
        // Once the lock is free the delayed backup is carried out, not dropped.
        QCOMPARE(namesIn(folder).size(), 1);
    }

    void aRestoreWaitsForARunningAutomaticBackup()
    {
        auto container = std::make_shared<SpringConfiguration>(m_folder->filePath(QStringLiteral("data")), testKey);
        container->initialize();
        const QString backupPath = m_folder->filePath(QStringLiteral("chosen.cvbackup"));
        // Taken while the preset table is still empty. The row inserted next is thus missing from
        // the backup, and its presence or absence tells whether the restore has happened.
        DataAccessObject::instanceOf<DatabaseDAO>(*container)->backup(backupPath);
        container->connection().execute(
            QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) VALUES (1, 'City', 'Cairo')"));

        // A backup that stays in progress until released.
        QSemaphore started;
        QSemaphore release;
        AutomaticBackup::Services services = AutomaticBackup::services(container);
        // Reports that the backup has begun and then blocks, so the run stays in progress for as
        // long as the test wants. It writes no file. The semaphores are captured by reference, and
        // both threads are joined before these go out of scope.
        services.backup = [&](const QString&) {
            started.release();
            release.acquire();
        };
        AutomaticBackup task(settingsWith(std::nullopt, 7, m_folder->filePath(QStringLiteral("busy"))), services);
        std::thread backingUp([&task] { task.run(); });
        // Makes sure the backup is under way before the restore is started; otherwise the restore
        // could come first.
        started.acquire();

        std::thread restoring([&] { DataAccessObject::instanceOf<DatabaseDAO>(*container)->restore(backupPath); });
        // The restore has reached the lock and is held there by the running backup.
        QTRY_COMPARE_WITH_TIMEOUT(DatabaseAdministrationLock::waitingThreads(), 1, 60000);
        {
            // Still one row, so the restore has changed nothing while it waits. The inner block
            // ends this statement before the restore is let through.
            DatabaseStatement presets(container->connection(), QStringLiteral("SELECT count(*) FROM preset"));
            QVERIFY(presets.step());
            QCOMPARE(presets.columnInt64(0), qint64(1));
        }
        // Lets the backup finish, after which the waiting restore can go ahead.
        release.release();
        backingUp.join();
        restoring.join();
        DatabaseStatement presets(container->connection(), QStringLiteral("SELECT count(*) FROM preset"));
        QVERIFY(presets.step());
        // The row is gone: the restore did run after its wait and brought back the empty table.
        QCOMPARE(presets.columnInt64(0), qint64(0));
    }
};

// No window system is needed; the lock tests use plain threads.
QTEST_GUILESS_MAIN(TestAutomaticBackup)
#include "tst_automatic_backup.moc"
