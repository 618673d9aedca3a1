/*
 * Runs the database layer against real encrypted files in a temporary folder: making and opening
 * the file, starts after a power cut, seeded rows and schema, bindings, transactions, threads,
 * LIKE searches and the statement log. Qt Test calls init() before and cleanup() after each test
 * row, so a test begins with an empty folder and a configuration that has opened nothing; the
 * first initialize() or connection() makes the database. Tests close the configuration with
 * reset() to get the file as an ended program leaves it, and copy files while one is still open to
 * imitate a cut. main() has a second role: with an environment variable set, the same executable
 * becomes the child process that starts on a read-only folder.
 */
#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseException.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SpringConfiguration.h"
#include "database/SqlCipherDriver.h"
#include "database/model/Allergy.h"
#include "database/model/ApplicationInformation.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Patient.h"
#include "database/model/PatientFile.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemGroup.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "database/model/Treatment.h"
#include "enumeration/Privilege.h"
#include "exception/ValidationException.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>

// Lets a test data column hold a descriptor pointer, which addColumn() and QFETCH need in
// schemaMatchesRecords. The rows carry the address alone, so the descriptors must outlive them.
Q_DECLARE_METATYPE(const RecordDescriptor*)

namespace {

const QByteArray testKey = QByteArrayLiteral("test key: 7hQ2 pZ9x");

// A new table in the schema must be added here or to searchIndexTables: the first-start test
// compares both lists together with what sqlite_master names, and schemaMatchesRecords looks up
// each record's table here.
const QStringList allTables = {
    QStringLiteral("allergy"),         QStringLiteral("application_information"), QStringLiteral("complaint"),
    QStringLiteral("diagnosis"),       QStringLiteral("investigation"),           QStringLiteral("investigation_file"),
    QStringLiteral("medical_problem"), QStringLiteral("medication"),              QStringLiteral("patient"),
    QStringLiteral("patient_file"),    QStringLiteral("patient_visit"),           QStringLiteral("prescription"),
    QStringLiteral("preset"),          QStringLiteral("settings"),                QStringLiteral("system_group"),
    QStringLiteral("system_user"),     QStringLiteral("template"),                QStringLiteral("treatment"),
};

// The search indexes' tables, beside the records' tables.
const QStringList searchIndexTables = {
    QStringLiteral("patient_name_trigram"),   QStringLiteral("patient_name_trigram_count"),
    QStringLiteral("patient_number_trigram"), QStringLiteral("patient_number_trigram_count"),
    QStringLiteral("preset_name_trigram"),    QStringLiteral("preset_name_trigram_count"),
};

qint64 count(DatabaseConnection& connection, const QString& sql)
{
    DatabaseStatement statement(connection, sql);
    if (!statement.step())
        throw std::runtime_error("no row");
    return statement.columnInt64(0);
}

// The caller picks the id, so that a test can later ask for exactly its own row; the type is the
// same for all rows, as the tests tell them apart by id or name.
void insertPreset(DatabaseConnection& connection, qint64 id, const QString& name)
{
    DatabaseStatement statement(connection, QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) "
                                                           "VALUES (?, ?, ?)"));
    statement.bindInt64(1, id);
    statement.bindText(2, QStringLiteral("City"));
    statement.bindText(3, name);
    statement.execute();
}

// Every file of the folder with a digest of its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // Keyed by file name, so comparing two snapshots finds a file that was added or removed as
    // well as one whose bytes changed. Subfolders are not entered.
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a leftover whose name begins with a dot cannot escape the
    // comparison.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        QFile file(entry.absoluteFilePath());
        // Skipping an unreadable file would drop it from both snapshots and let them compare
        // equal.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("unreadable file");
        files.insert(entry.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

// While one lives, every rollback journal that the engine deletes is first
// copied to "<journal>.kept": what a power cut leaves when the deletion has
// not reached the disk.
class JournalKeeper {
public:
    // Takes a copy of the engine's default file layer, replaces its name and its delete function,
    // and registers the copy as the new default. Connections that are opened from then on without
    // naming a layer go through it; the other functions remain those of the original.
    JournalKeeper()
    {
        // A null name asks for the current default. This has to come before the registration
        // below, after which the answer would be the keeper itself.
        base() = sqlite3_vfs_find(nullptr);
        keeper() = *base();
        // The engine finds registered layers by name, so the copy needs one of its own.
        keeper().zName = "journal-keeper";
        keeper().xDelete = &deleteKeepingJournals;
        sqlite3_vfs_register(&keeper(), 1);
    }
    // Registering the original again with 1 makes it the default once more. Connections opened
    // through the keeper must be closed by now, as they still point to its structure.
    ~JournalKeeper()
    {
        sqlite3_vfs_unregister(&keeper());
        sqlite3_vfs_register(base(), 1);
    }
    JournalKeeper(const JournalKeeper&) = delete;
    JournalKeeper& operator=(const JournalKeeper&) = delete;

private:
    // The engine calls the delete hook as a plain function without an object, so the state it
    // needs is static. It is therefore shared by the whole process, and just one keeper may live
    // at a time.
    static sqlite3_vfs*& base()
    {
        static sqlite3_vfs* vfs = nullptr;
        return vfs;
    }
    // The engine stores the address of the registered structure in its list and takes no copy, so
    // the structure needs static storage.
    static sqlite3_vfs& keeper()
    {
        static sqlite3_vfs vfs{};
        return vfs;
    }
    // Receives the deletions of all files and copies just those whose name ends in "-journal". The
    // first argument would be the keeper itself; it is ignored, because the real deletion must be
    // handed the original layer.
    static int deleteKeepingJournals(sqlite3_vfs*, const char* name, int syncFolder)
    {
        const QString path = QString::fromUtf8(name);
        if (path.endsWith(QLatin1String("-journal"))) {
            // QFile::copy() refuses to overwrite an existing file. Removing the older copy first
            // means that the journal deleted last is the one that is kept.
            QFile::remove(path + QStringLiteral(".kept"));
            QFile::copy(path, path + QStringLiteral(".kept"));
        }
        // The result of the real deletion goes back unchanged, so the engine behaves as it would
        // without the keeper.
        return base()->xDelete(base(), name, syncFolder);
    }
};

// The folder's database as the disk holds it right after the first start
// made it and wrote preset 5 into its log, copied into target (as "data"
// and "data-wal", without the log's index): what a power cut at that moment
// leaves. With the journal, the rollback journal of the switch to the log is
// there too, as when its deletion had not reached the disk.
void copyFirstStartAsCut(const QString& scratch, const QString& target, bool withJournal)
{
    // The work is done in scratch and the copies go to target, because the end of this function
    // closes the database and changes the files in scratch.
    const QString path = scratch + QStringLiteral("/data");
    QDir().mkpath(scratch);
    // Must be declared before the configuration: it then catches the journal deletion of the first
    // start, and, as locals are destroyed in reverse order, it outlives the connections that use
    // its file layer.
    const JournalKeeper keeper;
    SpringConfiguration configuration(path, testKey);
    configuration.initialize();
    insertPreset(configuration.connection(), 5, QStringLiteral("Amman"));
    QDir().mkpath(target);
    // Copied while the configuration is still open. Closing the last connection would move the
    // log's content into the database file and delete the log, and preset 5 would no longer depend
    // on the log.
    QFile::copy(path, target + QStringLiteral("/data"));
    QFile::copy(path + QStringLiteral("-wal"), target + QStringLiteral("/data-wal"));
    // The kept copy gets the name under which the engine looks for a rollback journal beside
    // "data", so the next start finds it as one that was never deleted.
    if (withJournal)
        QFile::copy(path + QStringLiteral("-journal.kept"), target + QStringLiteral("/data-journal"));
}

// The child of the read-only folder's case: it starts on the folder's
// database and prints how that ended.
const char* const readOnlyFolderVariable = "CLINIVERON_READ_ONLY_FOLDER";

// Turns the three outcomes into exit codes that the parent can tell apart: 0 for a start that
// succeeded, 3 for a refusal by validation and 4 for a bare database error. The parent expects 3
// and searches the printed text for the reason.
int startInReadOnlyFolder(const QString& folder)
{
    try {
        SpringConfiguration configuration(folder + QStringLiteral("/data"), testKey);
        configuration.initialize();
        std::fputs("started", stdout);
        return 0;
    } catch (const ValidationException& refusal) {
        std::fputs(refusal.what(), stdout);
        return 3;
    } catch (const DatabaseException& failure) {
        std::fputs(failure.what(), stdout);
        return 4;
    }
}

// Holds the standard output as trimmed lines without blank ones and without the lines that say
// just "ok"; the error output stays as the tool wrote it.
struct CommandLineResult {
    QStringList lines;
    QString errors;
};

// Runs the command-line tool on the file; the commands (and so any key) go
// through its standard input, not its arguments.
CommandLineResult runSqlCipher(const QString& executable, const QString& path, const QString& commands)
{
    // Throws when the tool does not start or does not end in time, so that a caller cannot take
    // such a run for one with empty output.
    QProcess process;
    process.start(executable, {QStringLiteral("-batch"), path});
    if (!process.waitForStarted())
        throw std::runtime_error("sqlcipher did not start");
    process.write(commands.toUtf8());
    // The end of the input is what makes the tool finish; with the channel left open it would go
    // on waiting for commands until the timeout.
    process.closeWriteChannel();
    // Allows two minutes, given in milliseconds; the default of waitForFinished() is 30 seconds.
    if (!process.waitForFinished(120000))
        throw std::runtime_error("sqlcipher did not finish");
    CommandLineResult result;
    const QStringList output = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : output) {
        // Setting the key makes the tool answer "ok". Dropping that line leaves just the rows of
        // the query, which the caller can compare directly with a list of names.
        if (!line.trimmed().isEmpty() && line.trimmed() != QLatin1String("ok"))
            result.lines.append(line.trimmed());
    }
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Gives the column type that schemaMatchesRecords expects in the table. Booleans and date-times
// are expected as INTEGER, like the whole numbers.
QString sqlTypeFor(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("TEXT");
    case FieldKind::Long:
    case FieldKind::Integer:
    case FieldKind::Boolean:
    case FieldKind::DateTime:
        return QStringLiteral("INTEGER");
    case FieldKind::Double:
        return QStringLiteral("REAL");
    case FieldKind::Bytes:
        return QStringLiteral("BLOB");
    // A kind without a mapping gives an empty name. That differs from the declared type of a
    // column, so the comparison fails until the new kind is given a case here.
    default:
        return QString();
    }
}

} // namespace

// The private slots are the tests, found and called by Qt Test. A slot whose name ends in "_data"
// supplies the rows for the slot of the same name without that ending, which then runs once per
// row.
class TestDatabase : public QObject {
    Q_OBJECT

private:
    // Declared before the configuration, so that even without cleanup() the folder would be
    // destroyed after the connections into it are closed.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Resetting it stands for the end of the program. After that, connection() must not be called
    // until a new configuration is made, since it dereferences this pointer.
    std::unique_ptr<SpringConfiguration> m_configuration;

    QString databasePath() const { return m_folder->filePath(QStringLiteral("data")); }
    // Gives the calling thread's own connection and opens the database if that has not happened
    // yet, which is why many tests never call initialize().
    DatabaseConnection& connection() { return m_configuration->connection(); }

private Q_SLOTS:
    // The configuration is only constructed here, not started, so a test can still put files of
    // its own at the database path before the first use.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_configuration = std::make_unique<SpringConfiguration>(databasePath(), testKey);
    }

    // The order matters: the configuration holds open files in the folder, so it goes before the
    // folder is deleted. Both resets also work when a test has already released the configuration.
    void cleanup()
    {
        m_configuration.reset();
        m_folder.reset();
    }

    // The file name is appended to the location as it is, so the location must bring its own
    // trailing slash. An empty location gives the relative path "data".
    void databaseFileByMode_data()
    {
        QTest::addColumn<QString>("programLocation");
        QTest::addColumn<bool>("standaloneMode");
        QTest::addColumn<QString>("path");
        QTest::newRow("main computer") << "/opt/cliniveron/" << true << "/opt/cliniveron/data";
        QTest::newRow("client copy") << "/opt/cliniveron/" << false << "/opt/cliniveron/client-data";
        QTest::newRow("not run from a file") << "" << true << "data";
    }

    void databaseFileByMode()
    {
        QFETCH(QString, programLocation);
        QFETCH(bool, standaloneMode);
        QFETCH(QString, path);
        QCOMPARE(SpringConfiguration::databasePath(programLocation, standaloneMode), path);
    }

    void applicationContainer_data()
    {
        QTest::addColumn<bool>("standaloneMode");
        QTest::addColumn<QString>("name");
        QTest::newRow("main computer") << true << "data";
        QTest::newRow("client computer") << false << "client-data";
    }

    // The program's container uses the file beside the program, and the
    // address that reports open is the same file.
    void applicationContainer()
    {
        QFETCH(bool, standaloneMode);
        QFETCH(QString, name);
        // The mode is shared by the whole process. It is put back right after the container is
        // made and before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the changed mode to the tests that follow.
        const bool wasStandalone = ApplicationState::standaloneMode();
        ApplicationState::standaloneMode(standaloneMode);
        const std::unique_ptr<SpringConfiguration> configuration = SpringConfiguration::createForApplication();
        ApplicationState::standaloneMode(wasStandalone);
        QCOMPARE(configuration->databasePath(), ApplicationState::programLocation() + name);
        QCOMPARE(ApplicationState::connectionURL(), std::optional<QString>(configuration->databasePath()));
        QVERIFY(!QFileInfo::exists(configuration->databasePath())); // nothing is opened before the first use
    }

    void firstStartCreatesEncryptedFile()
    {
        m_configuration->initialize();
        QVERIFY(QFileInfo::exists(databasePath()));
        // Closing comes before the listing, since an open database keeps its log and the log's
        // index beside the file.
        m_configuration.reset();
        // Nothing of the making is left beside the file.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data")});

        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        // Guards the checks below, which look for things that must be absent: an empty or tiny
        // file would pass them without proving anything.
        QVERIFY(contents.size() > 1024);
        // A plain SQLite file begins with this text and holds its schema readably. "English" is
        // the seeded language in the settings row, so its absence covers stored values too.
        QVERIFY(!contents.startsWith("SQLite format 3"));
        QVERIFY(!contents.contains("CREATE TABLE"));
        QVERIFY(!contents.contains("English"));

        // The checks up to here need no tool. Without it the rest is skipped, and the test is
        // reported as skipped instead of passed.
        const QString executable = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        if (executable.isEmpty())
            QSKIP("The sqlcipher command-line tool is not installed");
        const QString listTables =
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;\n");
        // Asks for the tables without giving a key first. The tool must list nothing and must
        // report the file as no database.
        const CommandLineResult withoutKey = runSqlCipher(executable, databasePath(), listTables);
        QVERIFY2(withoutKey.lines.isEmpty(), qPrintable(withoutKey.lines.join(QLatin1Char(' '))));
        QVERIFY2(withoutKey.errors.contains(QLatin1String("not a database")), qPrintable(withoutKey.errors));

        // The key has to be the first command, before anything reads the file. It goes in through
        // the standard input with the query.
        const CommandLineResult withKey = runSqlCipher(
            executable, databasePath(),
            QStringLiteral("PRAGMA key = '%1';\n").arg(QString::fromUtf8(testKey)) + listTables);
        QVERIFY2(withKey.errors.isEmpty(), qPrintable(withKey.errors));
        QStringList everyTable = allTables + searchIndexTables;
        // The query orders by name, so the joined list must be sorted as a whole:
        // patient_name_trigram belongs between patient_file and patient_visit. Any other table in
        // the file, an engine-made one included, makes the comparison fail.
        everyTable.sort();
        QCOMPARE(withKey.lines, everyTable);
    }

    void creationFailureLeavesNoFile()
    {
        // The first statement succeeds and the second fails on a table that does not exist, so the
        // error comes when the new file has already been worked on. The folder must be empty
        // afterwards all the same.
        const QString brokenScript =
            QStringLiteral("CREATE TABLE preset (preset_id INTEGER PRIMARY KEY);\nINSERT INTO missing VALUES (1);\n");
        QVERIFY_THROWS_EXCEPTION(DatabaseException,
                                 DatabaseSchema::create(databasePath(), testKey, {}, brokenScript));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void existingFileThatDoesNotOpenIsLeftUntouched_data()
    {
        // A null fileContents means that the test makes a real database with testKey and then
        // opens it with otherKey. A value that is not null, even an empty one, is written to the
        // path as the whole file.
        QTest::addColumn<QByteArray>("otherKey");
        QTest::addColumn<QByteArray>("fileContents");
        QTest::addColumn<int>("resultCode");
        QTest::newRow("another key") << QByteArray("another key") << QByteArray() << SQLITE_NOTADB;
        // Upper case in the first words is the sole difference from testKey, so the row shows that
        // the key is compared exactly.
        QTest::newRow("key differing in case") << QByteArray("TEST KEY: 7hQ2 pZ9x") << QByteArray() << SQLITE_NOTADB;
        QTest::newRow("not a database") << testKey << QByteArray(4096, 'x') << SQLITE_NOTADB;
        // The engine alone takes a file of zero bytes for a new, empty database. The start must
        // report it as corrupt instead, so that lost data does not turn into a fresh database
        // unnoticed.
        QTest::newRow("empty file") << testKey << QByteArray("") << SQLITE_CORRUPT;
    }

    void existingFileThatDoesNotOpenIsLeftUntouched()
    {
        QFETCH(QByteArray, otherKey);
        QFETCH(QByteArray, fileContents);
        QFETCH(int, resultCode);
        // Depends on isNull() and not on isEmpty(): the "empty file" row holds a value that is
        // empty but not null, and belongs in the other branch.
        if (fileContents.isNull()) {
            m_configuration->initialize();
            insertPreset(connection(), 5, QStringLiteral("Amman"));
            // Closed before the snapshot, so that the files are at rest and preset 5 is in the
            // database file itself.
            m_configuration.reset();
        } else {
            QFile file(databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContents);
        }
        const QMap<QString, QByteArray> before = snapshot(m_folder->path());

        SpringConfiguration configuration(databasePath(), otherKey);
        try {
            configuration.initialize();
            QFAIL("The database opened");
        } catch (const DatabaseException& exception) {
            // Compares the primary code, the low eight bits of an engine result, so a more
            // detailed variant of the same error counts as equal.
            QCOMPARE(exception.primaryResultCode(), resultCode);
        }
        // A later use fails the same way instead of making a new database.
        QVERIFY_THROWS_EXCEPTION(DatabaseException, configuration.connection());
        // Compares the whole folder, so the failed attempts may neither change the file nor leave
        // a log, an index or a temporary file beside it.
        QCOMPARE(snapshot(m_folder->path()), before);
    }

    // The log beside the file was written for another file of the same key
    // (a log that a crash left beside a file put in place of its own): the
    // start-up refuses it and writes neither into the other.
    void aLogOfAnotherFileIsNotWrittenIntoTheDatabase()
    {
        m_configuration->initialize();
        insertPreset(connection(), 5, QStringLiteral("Amman"));
        m_configuration.reset();
        // Makes sure that the clean close removed this database's own log. The one found there
        // later can then be nothing but the copy from the other file.
        QVERIFY(!QFileInfo::exists(databasePath() + QStringLiteral("-wal")));
        {
            // The block keeps the other database open while its log is copied, as closing it would
            // fold the log in and delete it. The block ends before the snapshot, so that closing
            // does not change files afterwards.
            const QString other = m_folder->filePath(QStringLiteral("other"));
            SpringConfiguration otherConfiguration(other, testKey);
            otherConfiguration.initialize();
            // A change of the schema puts its first page in the log.
            otherConfiguration.connection().execute(QStringLiteral("CREATE TABLE extra (x)"));
            insertPreset(otherConfiguration.connection(), 6, QStringLiteral("Irbid"));
            QVERIFY(QFile::copy(other + QStringLiteral("-wal"), databasePath() + QStringLiteral("-wal")));
        }
        const QMap<QString, QByteArray> before = snapshot(m_folder->path());

        SpringConfiguration configuration(databasePath(), testKey);
        QVERIFY_THROWS_EXCEPTION(DatabaseException, configuration.initialize());
        const QMap<QString, QByteArray> after = snapshot(m_folder->path());
        // Just these two files are compared; the refused start may leave something else in the
        // folder, such as an index for the log.
        for (const QString& name : {QStringLiteral("data"), QStringLiteral("data-wal")})
            QVERIFY2(after.value(name) == before.value(name), qPrintable(name));
    }

    // The states in which a power cut during the first start can leave the
    // folder, each met by the next start as the engine would meet it.
    void aStartAfterACutDuringTheFirstStartRecovers_data()
    {
        // "state" selects how the test prepares the folder, and "presetKept" tells whether preset
        // 5 must be there after the next start.
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("presetKept");
        // The journal of the switch to the log, whose deletion had not
        // reached the disk, beside the first log: the engine rolls the
        // journal back and reads the log.
        QTest::newRow("journal beside the first log") << QStringLiteral("journal") << true;
        // A cut while the first start made the file under its temporary
        // name: that file goes, and the next start makes the database.
        QTest::newRow("the new file being made") << QStringLiteral("new file") << false;
    }

    void aStartAfterACutDuringTheFirstStartRecovers()
    {
        QFETCH(QString, state);
        QFETCH(bool, presetKept);
        const QString scratch = m_folder->filePath(QStringLiteral("scratch"));
        if (state == QLatin1String("journal")) {
            copyFirstStartAsCut(scratch, m_folder->path(), true);
        } else {
            QVERIFY(QDir().mkpath(scratch));
            // Makes a complete database without starting a configuration on it, then copies it
            // under a temporary name. No file called "data" exists at that point, so the next
            // start has to make one.
            DatabaseSchema::create(scratch + QStringLiteral("/data"), testKey, {});
            QVERIFY(QFile::copy(scratch + QStringLiteral("/data"),
                                databasePath() + QStringLiteral(".new-0123456789abcdef")));
        }
        QVERIFY(QDir(scratch).removeRecursively());

        m_configuration->initialize();
        // The cut copy has preset 5 in its log. Finding one row in the journal case therefore
        // proves that the log was read after the journal was rolled back, and not thrown away with
        // it.
        QCOMPARE(count(connection(), QStringLiteral("SELECT count(*) FROM preset WHERE preset_id = 5")),
                 presetKept ? 1 : 0);
        m_configuration.reset();
        // After a clean close "data" must stand alone: the journal, the log and the file with the
        // temporary name all have to be gone.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data")});
    }

    // A log beside the file in a folder that cannot be written, its index
    // gone with a power cut: the engine cannot open the pair there, and the
    // start names the folder as the cause instead of the log.
    void aFolderThatCannotBeWrittenIsNamed()
    {
        const QString folder = m_folder->filePath(QStringLiteral("read-only"));
        // Passes false, so the folder receives "data" and "data-wal" and no journal. The log's
        // index is not copied in either case.
        copyFirstStartAsCut(m_folder->filePath(QStringLiteral("scratch")), folder, false);
        // A trial run of the same kind of namespace with a command that does nothing. It gives a
        // value other than 0 when unshare is not installed or not permitted.
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
            QSKIP("No private mount namespace can be made here to mount the folder read-only");
        const QMap<QString, QByteArray> before = snapshot(folder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // main() checks this variable first and then runs startInReadOnlyFolder() in place of the
        // tests.
        environment.insert(QString::fromLatin1(readOnlyFolderVariable), folder);
        QProcess child;
        child.setProcessEnvironment(environment);
        // The shell receives the folder as $1 and this executable as $2; the "sh" before them
        // fills $0. It binds the folder onto itself, makes that mount read-only and then becomes
        // the test executable. The mount exists just in the child's namespace, so the parent still
        // sees a normal folder. A read-only mount also stops a process that runs as root, which
        // permission bits would not.
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\""),
                     QStringLiteral("sh"), folder, QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        // Exit code 4 would mean that the bare engine error came through, and 0 that the start
        // succeeded.
        QCOMPARE(child.exitCode(), 3);
        QVERIFY2(output.contains(QStringLiteral("databaseFolderCannotBeWritten")), qPrintable(output));
        QCOMPARE(snapshot(folder), before);
    }

    void seedRows()
    {
        // The test writes nothing itself, so the first use of the connection has made the rows it
        // reads. The second step() in each block proves that there is no further row.
        DatabaseConnection& database = connection();
        {
            DatabaseStatement settings(database,
                                       QStringLiteral("SELECT language, automatic_backup, synchronization_enabled "
                                                      "FROM settings"));
            QVERIFY(settings.step());
            QCOMPARE(settings.columnText(0), QStringLiteral("English"));
            QCOMPARE(settings.columnInt64(1), 0);
            QCOMPARE(settings.columnInt64(2), 0);
            QVERIFY(!settings.step());
        }
        {
            DatabaseStatement version(database,
                                      QStringLiteral("SELECT version_code, version_name FROM application_information"));
            QVERIFY(version.step());
            QCOMPARE(version.columnInt64(0), 19);
            QCOMPARE(version.columnText(1), QStringLiteral("1.08"));
            QVERIFY(!version.step());
        }
        // Collects the bits of all privileges in one mask. If they were 1, 2 and 4 the mask would
        // be 7: a group with 5 passes, as 5 & ~7 is 0, and a group with 8 fails.
        qint64 everyPrivilege = 0;
        for (Privilege privilege : Enums::values<Privilege>())
            everyPrivilege |= privilegeBit(privilege);
        {
            DatabaseStatement groups(database, QStringLiteral("SELECT system_group_id, group_name, privileges "
                                                              "FROM system_group ORDER BY system_group_id"));
            const QStringList names = {QStringLiteral("Administrator"), QStringLiteral("Doctor"),
                                       QStringLiteral("Assistant")};
            for (int index = 0; index < names.size(); ++index) {
                QVERIFY(groups.step());
                QCOMPARE(groups.columnInt64(0), index + 1);
                QCOMPARE(groups.columnText(1), names.at(index));
                const qint64 privileges = groups.columnInt64(2);
                // Every mask grants only privileges that exist; the administrator holds all of them.
                QCOMPARE(privileges & ~everyPrivilege, 0);
                // Compares two truth values, so it works both ways: the first group must hold the
                // full mask, and each of the others must lack at least one privilege.
                QCOMPARE(privileges == everyPrivilege, index == 0);
            }
            QVERIFY(!groups.step());
        }
        {
            DatabaseStatement user(database, QStringLiteral("SELECT username, password, system_group_id "
                                                            "FROM system_user"));
            QVERIFY(user.step());
            QCOMPARE(user.columnText(0), DatabaseCredentials::administratorUsername());
            const QString storedForm = user.columnText(1);
            QCOMPARE(storedForm.size(), 48);
            // Together with the next line this shows that the password is not stored as plain text
            // and that the stored form still accepts it.
            QVERIFY(storedForm != DatabaseCredentials::administratorInitialPassword());
            QVERIFY(Utilities::checkHash(DatabaseCredentials::administratorInitialPassword(), storedForm));
            // Group 1 is the Administrator group checked above, which ties the seeded user to the
            // full set of privileges.
            QCOMPARE(user.columnInt64(2), 1);
            QVERIFY(!user.step());
        }
    }

    // The table of every record type has exactly the record's columns, with
    // types that hold its values.
    void schemaMatchesRecords_data()
    {
        QTest::addColumn<const RecordDescriptor*>("record");
        QTest::addColumn<QStringList>("unmappedColumns");
        // Stores the address of the descriptor and names the row after its table. The parameter is
        // a reference for that reason: the address of a copy would be invalid by the time the test
        // runs.
        const auto row = [](const RecordDescriptor& descriptor, QStringList unmapped = {}) {
            QTest::newRow(qPrintable(descriptor.table)) << &descriptor << unmapped;
        };
        row(Patient::staticDescriptor());
        // Columns given here exist in the table but not in the record. Naming them keeps the
        // comparison strict for all the others.
        row(PatientVisit::staticDescriptor(), {QStringLiteral("system_user_id")});
        row(Complaint::staticDescriptor());
        row(Diagnosis::staticDescriptor());
        row(Investigation::staticDescriptor());
        row(InvestigationFile::staticDescriptor());
        row(Treatment::staticDescriptor());
        row(Prescription::staticDescriptor());
        row(MedicalProblem::staticDescriptor());
        row(Medication::staticDescriptor());
        row(Allergy::staticDescriptor());
        row(PatientFile::staticDescriptor());
        row(Template::staticDescriptor(), {QStringLiteral("system_user_id")});
        row(Preset::staticDescriptor());
        row(Settings::staticDescriptor());
        row(SystemUser::staticDescriptor());
        row(SystemGroup::staticDescriptor());
        row(ApplicationInformation::staticDescriptor());
    }

    void schemaMatchesRecords()
    {
        QFETCH(const RecordDescriptor*, record);
        QFETCH(QStringList, unmappedColumns);
        QVERIFY(allTables.contains(record->table));

        QMap<QString, QString> tableColumns;
        QString primaryKey;
        DatabaseStatement columns(connection(), QStringLiteral("PRAGMA table_info(%1)").arg(record->table));
        while (columns.step()) {
            tableColumns.insert(columns.columnText(1), columns.columnText(2));
            if (columns.columnInt64(5) == 1)
                primaryKey = columns.columnText(1);
        }

        QMap<QString, QString> recordColumns;
        for (const FieldDescriptor& field : record->fields) {
            // A record may have fields that are not stored in its own table; these are left out of
            // the comparison.
            if (!field.isColumn())
                continue;
            recordColumns.insert(field.column, sqlTypeFor(field.kind));
            if (field.isKey()) {
                QCOMPARE(primaryKey, field.column);
                // INTEGER must be spelled out exactly: SQLite makes a primary key the row's own
                // number just for that type name.
                QCOMPARE(tableColumns.value(field.column), QStringLiteral("INTEGER"));
            }
        }
        for (const QString& unmapped : unmappedColumns)
            recordColumns.insert(unmapped, QStringLiteral("INTEGER"));
        // Comparing whole maps catches a missing column, an extra one and a different type. The
        // order of the columns does not matter.
        QCOMPARE(tableColumns, recordColumns);
    }

    void connectionSettings()
    {
        DatabaseConnection& database = connection();
        // The mode comes back as text, so count(), which reads a number, cannot be used for it.
        DatabaseStatement journal(database, QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(journal.step());
        QCOMPARE(journal.columnText(0), QStringLiteral("wal"));
        QCOMPARE(count(database, QStringLiteral("PRAGMA synchronous")), 2); // FULL
        // SQLite has foreign keys switched off unless a connection turns them on. The cascades in
        // removingPatientRemovesItsRecords and the orphan check depend on this.
        QCOMPARE(count(database, QStringLiteral("PRAGMA foreign_keys")), 1);
        // Above zero means that a statement which meets a lock waits for a while instead of
        // failing at once.
        QVERIFY(count(database, QStringLiteral("PRAGMA busy_timeout")) > 0);
        QVERIFY(!SqlCipherDriver::cipherVersion(database.handle()).isEmpty());
    }

    void bindAndReadBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::newRow("null") << QVariant() << SQLITE_NULL;
        // The two limits show that no value passes through a double on its way: the largest, 2^63
        // - 1, would be rounded to 2^63.
        QTest::newRow("smallest 64-bit") << QVariant(std::numeric_limits<qint64>::min()) << SQLITE_INTEGER;
        QTest::newRow("largest 64-bit") << QVariant(std::numeric_limits<qint64>::max()) << SQLITE_INTEGER;
        QTest::newRow("double") << QVariant(36.6) << SQLITE_FLOAT;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << SQLITE_TEXT;
        QTest::newRow("Arabic text") << QVariant(QStringLiteral("مريض جديد")) << SQLITE_TEXT;
        QTest::newRow("empty blob") << QVariant(QByteArray("")) << SQLITE_BLOB;
        // The length is passed because the array would otherwise end at the first zero byte and
        // hold just "a".
        QTest::newRow("blob with zero bytes") << QVariant(QByteArray("a\0b\0", 4)) << SQLITE_BLOB;
    }

    void bindAndReadBack()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        // The parameter ?1 appears twice but is one parameter, so a single binding fills both
        // places.
        DatabaseStatement statement(connection(), QStringLiteral("SELECT ?1, typeof(?1)"));
        switch (type) {
        case SQLITE_NULL:
            statement.bindNull(1);
            break;
        case SQLITE_INTEGER:
            statement.bindInt64(1, value.toLongLong());
            break;
        case SQLITE_FLOAT:
            statement.bindDouble(1, value.toDouble());
            break;
        case SQLITE_TEXT:
            statement.bindText(1, value.toString());
            break;
        default:
            statement.bindBlob(1, value.toByteArray());
        }
        QVERIFY(statement.step());
        QCOMPARE(statement.columnType(0), type);
        switch (type) {
        case SQLITE_NULL:
            // A NULL must come back as a null string and a null byte array. The text and blob
            // cases below check the opposite, so an empty value and no value stay distinct.
            QVERIFY(statement.isNull(0));
            QVERIFY(statement.columnText(0).isNull());
            QVERIFY(statement.columnBlob(0).isNull());
            break;
        case SQLITE_INTEGER:
            QCOMPARE(statement.columnInt64(0), value.toLongLong());
            break;
        case SQLITE_FLOAT:
            QCOMPARE(statement.columnDouble(0), value.toDouble());
            break;
        case SQLITE_TEXT:
            QCOMPARE(statement.columnText(0), value.toString());
            QVERIFY(!statement.columnText(0).isNull());
            break;
        default:
            QCOMPARE(statement.columnBlob(0), value.toByteArray());
            QVERIFY(!statement.columnBlob(0).isNull());
        }
        // Ready to run again with fresh bindings.
        statement.reset();
        // The engine's own reset keeps earlier bindings. Getting NULL here shows that reset() also
        // clears them, so a value cannot leak into the next run.
        QVERIFY(statement.step());
        QVERIFY(statement.isNull(0));
    }

    void failuresCarryTheEngineMessageOnly()
    {
        DatabaseConnection& database = connection();
        DatabaseStatement duplicate(database, QStringLiteral("INSERT INTO system_user (username) VALUES (?)"));
        duplicate.bindText(1, DatabaseCredentials::administratorUsername());
        try {
            duplicate.execute();
            QFAIL("A second user of the same name was stored");
        } catch (const DatabaseException& exception) {
            // resultCode() is the extended code, which tells a broken unique rule (2067) from a
            // broken foreign key (787). Both have the primary code 19: 2067 is 19 + 8 * 256, and
            // 787 is 19 + 3 * 256.
            QCOMPARE(exception.resultCode(), SQLITE_CONSTRAINT_UNIQUE);
            QVERIFY(!exception.message().contains(QLatin1String("admin")));
        }

        // No visit has the id 424242, so the foreign key breaks when the statement runs. The note
        // is the kind of value that must not reach a message that may be logged or shown.
        DatabaseStatement orphan(database, QStringLiteral("INSERT INTO complaint (complaint_id, patient_visit_id, "
                                                          "notes) VALUES (1, ?, ?)"));
        orphan.bindInt64(1, 424242);
        orphan.bindText(2, QStringLiteral("private note 9F3"));
        try {
            orphan.execute();
            QFAIL("A complaint of no visit was stored");
        } catch (const DatabaseException& exception) {
            QCOMPARE(exception.resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
            QVERIFY(!exception.message().contains(QLatin1String("private note 9F3")));
            QVERIFY(!exception.message().contains(QLatin1String("424242")));
            // The statement's text holds placeholders where the values go, so it can be kept in
            // the exception without giving them away.
            QVERIFY(!exception.sql().contains(QLatin1String("private note 9F3")));
        }

        // Text after the first statement would be silently dropped.
        QVERIFY_THROWS_EXCEPTION(DatabaseException,
                                 DatabaseStatement(database, QStringLiteral("SELECT 1; DELETE FROM preset")));
        // A semicolon and a comment after the statement are no second statement and must be
        // accepted.
        DatabaseStatement commented(database, QStringLiteral("SELECT 1; -- the only statement\n"));
        QVERIFY(commented.step());
    }

    void executeRunsOneStatementOnly_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepted");
        // Uses preset id 7 so that the test can ask afterwards whether this first statement took
        // effect.
        const QString insert = QStringLiteral("INSERT INTO preset (preset_id, preset_type, name) VALUES (7, 'City', 'Giza')");
        QTest::newRow("one statement") << insert << true;
        QTest::newRow("semicolons, blanks and comments after it")
            << insert + QStringLiteral(" ; ;\n-- a note\n/* another */  ") << true;
        QTest::newRow("a second statement") << insert + QStringLiteral("; DELETE FROM system_user") << false;
        QTest::newRow("a second statement after a comment")
            << insert + QStringLiteral("; -- note\nDELETE FROM system_user") << false;
        // The rest is not valid SQL at all, and must be refused just like a real second statement.
        QTest::newRow("text that is no statement") << insert + QStringLiteral("; garbage") << false;
    }

    // What follows the statement would otherwise be dropped without a word.
    void executeRunsOneStatementOnly()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepted);
        DatabaseConnection& database = connection();
        const qint64 users = count(database, QStringLiteral("SELECT COUNT(*) FROM system_user"));
        if (accepted) {
            database.execute(sql);
        } else {
            try {
                database.execute(sql);
                QFAIL("The text after the first statement was passed over");
            } catch (const DatabaseException& exception) {
                QCOMPARE(exception.resultCode(), SQLITE_MISUSE);
            }
        }
        // In the refused cases preset 7 must be missing too: an error alone is not enough, the
        // first statement must leave no trace either. The user count shows that the text after it
        // did not run.
        QCOMPARE(count(database, QStringLiteral("SELECT COUNT(*) FROM preset WHERE preset_id = 7")), accepted ? 1 : 0);
        QCOMPARE(count(database, QStringLiteral("SELECT COUNT(*) FROM system_user")), users);
    }

    // The engine stops reading at a NUL character; the text after it used
    // to be prepared again and again, for ever.
    void aScriptWithANulCharacterFails()
    {
        DatabaseConnection& database = connection();
        // The NUL is joined in as a QChar, so the string's length covers the text on both sides of
        // it.
        const QString script = QStringLiteral("INSERT INTO preset (preset_id, name) VALUES (-3, 'A');") + QChar(0)
            + QStringLiteral("INSERT INTO preset (preset_id, name) VALUES (-4, 'B');");
        QVERIFY_THROWS_EXCEPTION(DatabaseException, database.executeScript(script));
        // Checks just the insert behind the NUL. Whether the one in front of it stays is left open
        // here.
        QCOMPARE(count(database, QStringLiteral("SELECT COUNT(*) FROM preset WHERE preset_id = -4")), 0);
    }

    void removingPatientRemovesItsRecords()
    {
        DatabaseConnection& database = connection();
        // Parents come before children, as foreign keys are checked on each insert. The file row
        // names just its investigation and not the patient, so it can disappear only through a
        // second step of the cascade.
        database.executeScript(QStringLiteral(
            "INSERT INTO patient (patient_id, name) VALUES (-7, 'A');"
            "INSERT INTO patient_visit (patient_visit_id, patient_id, system_user_id) VALUES (11, -7, 1);"
            "INSERT INTO complaint (complaint_id, patient_id, patient_visit_id) VALUES (21, -7, 11);"
            "INSERT INTO investigation (investigation_id, patient_id, patient_visit_id) VALUES (31, -7, 11);"
            "INSERT INTO investigation_file (investigation_file_id, investigation_id, file) VALUES (41, 31, x'00');"
            "INSERT INTO allergy (allergy_id, patient_id) VALUES (51, -7);"
            "INSERT INTO template (template_id, text, system_user_id) VALUES (61, 'T', 1);"));
        database.execute(QStringLiteral("DELETE FROM patient WHERE patient_id = -7"));
        // Whole tables are counted, which works because the database is new and the rows above are
        // the only ones in them.
        for (const char* table : {"patient_visit", "complaint", "investigation", "investigation_file", "allergy"})
            QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0);

        // A removed user's templates stay, without their owner.
        database.execute(QStringLiteral("DELETE FROM system_user WHERE system_user_id = 1"));
        QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM template WHERE system_user_id IS NULL")), 1);
    }

    void transactions_data()
    {
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<bool>("outerCatches");
        QTest::addColumn<bool>("outerCommits");
        QTest::addColumn<int>("storedRows");
        // storedRows counts presets 1 and 2 together. They share one transaction, so the result is
        // 2 or 0 and never 1.
        QTest::newRow("nested scopes join the outer one") << true << false << true << 2;
        QTest::newRow("outer scope ends without commit") << true << false << false << 0;
        QTest::newRow("exception through both scopes") << false << false << false << 0;
        // The outer scope catches the failure and tries to commit. That must fail and store
        // nothing, or else preset 1 would be kept without the work that belonged to it.
        QTest::newRow("inner failure caught, outer commits") << false << true << true << 0;
    }

    void transactions()
    {
        QFETCH(bool, innerCommits);
        QFETCH(bool, outerCatches);
        QFETCH(bool, outerCommits);
        QFETCH(int, storedRows);
        DatabaseConnection& database = connection();
        // The nested scope. When it throws, the transaction object is destroyed without commit(),
        // which is how a scope reports failure to the one around it.
        const auto inner = [&] {
            DatabaseTransaction transaction(database);
            QVERIFY(!transaction.isOutermost());
            insertPreset(database, 2, QStringLiteral("Irbid"));
            if (!innerCommits)
                throw std::runtime_error("item failed");
            transaction.commit();
        };
        bool commitFailed = false;
        try {
            DatabaseTransaction transaction(database);
            QVERIFY(transaction.isOutermost());
            insertPreset(database, 1, QStringLiteral("Amman"));
            if (outerCatches) {
                try {
                    inner();
                } catch (const std::runtime_error&) {
                }
            } else {
                inner();
            }
            // The depth is back to 1 whether the inner scope committed or failed and was caught.
            // In the third row this line is not reached, as the exception leaves the outer scope
            // too.
            QCOMPARE(database.transactionDepth(), 1);
            if (outerCommits) {
                try {
                    transaction.commit();
                } catch (const DatabaseException&) {
                    commitFailed = true;
                }
            }
        } catch (const std::runtime_error&) {
            QVERIFY(!innerCommits);
        }
        // commit() must throw in exactly the row where the outer scope swallowed the inner
        // failure.
        QCOMPARE(commitFailed, outerCatches);
        // Asks the connection's own record first and then the engine's; autocommit is on just when
        // no transaction is open, so the two must agree.
        QVERIFY(!database.inTransaction());
        QVERIFY(sqlite3_get_autocommit(database.handle()) != 0);
        QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM preset")), storedRows);

        // The connection is ready for the next transaction.
        DatabaseTransaction next(database);
        insertPreset(database, 3, QStringLiteral("Zarqa"));
        next.commit();
        // One more than before: the new transaction stores its own row and brings back nothing
        // that was rolled back.
        QCOMPARE(count(database, QStringLiteral("SELECT count(*) FROM preset")), storedRows + 1);
    }

    void oneConnectionPerThread()
    {
        DatabaseConnection& mine = connection();
        QCOMPARE(&connection(), &mine);
        insertPreset(mine, 1, QStringLiteral("Amman"));

        DatabaseConnection* theirs = nullptr;
        qint64 seenByWorker = -1;
        QString failure;
        // Runs the work on a thread of its own and waits for it. An exception that left the thread
        // function would end the program, so its text is handed back and checked after the join.
        // The QVERIFY2 returns from this lambda alone; the test itself goes on.
        const auto onWorker = [&](const std::function<void()>& work) {
            std::thread worker([&] {
                try {
                    work();
                } catch (const std::exception& exception) {
                    failure = QString::fromUtf8(exception.what());
                }
            });
            worker.join();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        };

        onWorker([&] {
            theirs = &m_configuration->connection();
            seenByWorker = count(*theirs, QStringLiteral("SELECT count(*) FROM preset"));
            DatabaseTransaction transaction(*theirs);
            insertPreset(*theirs, 2, QStringLiteral("Irbid"));
            transaction.commit();
        });
        // The worker has ended, so its pointer is just compared here and no longer used.
        QVERIFY(theirs != &mine);
        QCOMPARE(seenByWorker, 1);
        QCOMPARE(count(mine, QStringLiteral("SELECT count(*) FROM preset")), 2);

        // Uncommitted rows stay invisible to another thread, which reads without waiting.
        DatabaseTransaction transaction(mine);
        insertPreset(mine, 3, QStringLiteral("Zarqa"));
        // Each call runs on a new thread and therefore asks for that thread's connection instead
        // of reusing an earlier one.
        const auto countOnWorker = [&] {
            seenByWorker = count(m_configuration->connection(), QStringLiteral("SELECT count(*) FROM preset"));
        };
        onWorker(countOnWorker);
        // With the write-ahead log a reader sees the last committed state while a writer is
        // active: presets 1 and 2, without the third.
        QCOMPARE(seenByWorker, 2);
        transaction.commit();
        onWorker(countOnWorker);
        QCOMPARE(seenByWorker, 3);
    }

    void closedConnectionsReopen()
    {
        insertPreset(connection(), 1, QStringLiteral("Amman"));
        {
            DatabaseTransaction transaction(connection());
            // Closing under an open transaction must be refused, and refused without harm: the
            // commit on the next line still has to work.
            QVERIFY_THROWS_EXCEPTION(DatabaseException, m_configuration->closeConnections());
            transaction.commit();
        }
        m_configuration->closeConnections();
        // Fetched anew, because a reference obtained before closeConnections() must not be used
        // after it.
        DatabaseConnection& reopened = connection();
        QVERIFY(reopened.isOpen());
        QCOMPARE(count(reopened, QStringLiteral("SELECT count(*) FROM preset")), 1);
    }

    // Another thread's transaction holds the database: work that must run
    // alone waits for it or gives up, and a statement that another thread
    // begins while it runs waits for its end.
    void workAloneWaitsForTheOtherThreadsAndHoldsThemOff()
    {
        using namespace std::chrono_literals;
        insertPreset(connection(), 1, QStringLiteral("Amman"));
        // Its statement ends when the lambda returns, so a call leaves nothing open on the
        // connection. A missing row gives a null string.
        const auto nameOf = [](DatabaseConnection& on) {
            DatabaseStatement statement(on, QStringLiteral("SELECT name FROM preset WHERE preset_id = 1"));
            return statement.step() ? statement.columnText(0) : QString();
        };

        // Two signals order the threads: "reading" tells the test that the worker's transaction is
        // under way, and "release" tells the worker to end it.
        std::promise<void> reading;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> transactionEnded{false};
        QString failure;
        std::thread worker([&] {
            try {
                DatabaseConnection& theirs = m_configuration->connection();
                // A deferred transaction takes no lock when it begins; the read on the next line
                // is what makes it hold the database.
                DatabaseTransaction transaction(theirs, DatabaseTransaction::Mode::Deferred);
                nameOf(theirs);
                reading.set_value();
                released.wait();
                transaction.commit();
                // Set after the commit, so reading true inside the lone work proves that the
                // transaction had ended before that work began.
                transactionEnded = true;
            } catch (const std::exception& exception) {
                failure = QString::fromUtf8(exception.what());
                // If the worker fails before it has signalled, the test would otherwise wait for
                // ever on this promise.
                reading.set_value();
            }
        });
        reading.get_future().wait();

        bool ran = false;
        try {
            // The worker holds its transaction until it is released, so the 50 ms must run out.
            // The call then reports "busy", and the work passed to it must not have run.
            DatabaseConnection::alone(50ms, [&ran] { ran = true; });
            QFAIL("ran alone while another thread's transaction ran");
        } catch (const DatabaseException& busy) {
            QCOMPARE(busy.primaryResultCode(), SQLITE_BUSY);
        }
        QVERIFY(!ran);
        {
            // The thread's own live statement is a different case: nobody but this thread could
            // end it, so waiting would be pointless and the call reports misuse instead of "busy".
            DatabaseStatement mine(connection(), QStringLiteral("SELECT 1"));
            try {
                DatabaseConnection::alone(50ms, [&ran] { ran = true; });
                QFAIL("ran alone under the thread's own statement");
            } catch (const DatabaseException& misuse) {
                QCOMPARE(misuse.primaryResultCode(), SQLITE_MISUSE);
            }
        }
        // Given up, it holds nobody off.
        QCOMPARE(nameOf(connection()), QStringLiteral("Amman"));

        // The release has to come from another thread, as this one is about to block in alone().
        // It comes after 200 ms, well inside the 10 seconds allowed there.
        std::thread releaser([&] {
            std::this_thread::sleep_for(200ms);
            release.set_value();
        });
        std::atomic<bool> laterStatementRan{false};
        std::thread later;
        bool endedFirst = false;
        DatabaseConnection::alone(10s, [&] {
            ran = true;
            endedFirst = transactionEnded.load();
            // The thread's own statements run freely.
            insertPreset(connection(), 2, QStringLiteral("Irbid"));
            // Started inside the lone work and joined only after it: a join in here would wait for
            // a thread that is itself waiting for this work to end.
            later = std::thread([&] {
                nameOf(m_configuration->connection());
                laterStatementRan = true;
            });
            // Gives the other thread ample time to run its statement if nothing held it off.
            std::this_thread::sleep_for(200ms);
            QVERIFY(!laterStatementRan.load());
        });
        // All threads are joined before "failure" is read, because it is a plain string without a
        // lock and the join makes the worker's write visible.
        later.join();
        releaser.join();
        worker.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(ran);
        QVERIFY(endedFirst);
        QVERIFY(laterStatementRan.load());
        QCOMPARE(count(connection(), QStringLiteral("SELECT count(*) FROM preset WHERE preset_id = 2")), 1);
    }

    void likeContains_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("found");
        QTest::newRow("percent as itself") << "Dose 50% less" << "50%" << true;
        // If the percent sign were left as a wildcard, "50" followed by anything would match "500
        // mg".
        QTest::newRow("percent is no wildcard") << "Dose 500 mg" << "50%" << false;
        QTest::newRow("underscore as itself") << "a_b" << "a_b" << true;
        QTest::newRow("underscore is no wildcard") << "axb" << "a_b" << false;
        QTest::newRow("escape character as itself") << "C:\\files" << ":\\f" << true;
        // Left unescaped, the backslash would just protect the f, the pattern would look for ":f",
        // and "C:files" would be found wrongly.
        QTest::newRow("escape character escapes nothing") << "C:files" << ":\\f" << false;
        QTest::newRow("escape character before a percent") << "x\\%y" << "\\%" << true;
        // The engine's LIKE ignores case for ASCII letters by default, so this row holds only
        // while the connection switches that off. Searches that ignore case fold both sides, as in
        // containsIgnoringCase.
        QTest::newRow("plain LIKE is case-sensitive") << "Amman" << "amman" << false;
        QTest::newRow("Arabic") << "عبد الله" << "الله" << true;
    }

    void likeContains()
    {
        QFETCH(QString, stored);
        QFETCH(QString, searched);
        QFETCH(bool, found);
        // The pattern and the escape clause belong together: without the clause the escape
        // characters in the pattern would be read as ordinary text.
        DatabaseStatement statement(connection(),
                                    QStringLiteral("SELECT ? LIKE ? %1").arg(SqlCipherDriver::likeEscapeClause()));
        statement.bindText(1, stored);
        statement.bindText(2, SqlCipherDriver::likeContainsPattern(searched));
        QVERIFY(statement.step());
        QCOMPARE(statement.columnInt64(0) == 1, found);
    }

    // unbounded_like() stands in for LIKE when a pattern is too long for the
    // engine: on every pattern the engine takes, both must agree.
    void unboundedLikeAgreesWithTheEngine_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<bool>("matched");
        // Without a percent sign the pattern must cover the whole value, and "51234" begins with a
        // 5.
        QTest::newRow("underscore is one character") << "12_4" << "51234" << "!" << false;
        QTest::newRow("contains with underscore") << "%12_4%" << "51234" << "!" << true;
        QTest::newRow("underscore needs a character") << "%12_4%" << "124" << "!" << false;
        QTest::newRow("percent takes nothing") << "a%b" << "ab" << "!" << true;
        QTest::newRow("percent runs") << "%%a%%%b%%" << "xxaxxbxx" << "!" << true;
        QTest::newRow("order counts") << "%b%a%" << "ab" << "!" << false;
        // The match fails at the first and second "a", where a third "a" stands in place of the
        // "b", and succeeds from the third one. A matcher that never steps back would miss it.
        QTest::newRow("backtracking") << "%aab%" << "aaaab" << "!" << true;
        QTest::newRow("lone percent, empty value") << "%" << "" << "!" << true;
        QTest::newRow("lone underscore, empty value") << "_" << "" << "!" << false;
        // The escaped percent must follow the 5 directly, but "50%" has a 0 between them. The next
        // row looks for "0%" and finds it.
        QTest::newRow("escaped percent") << "%5!%%" << "50%" << "!" << false;
        QTest::newRow("escaped percent found") << "%0!%%" << "50%" << "!" << true;
        QTest::newRow("escaped escape") << "%!!%" << "a!b" << "!" << true;
        QTest::newRow("trailing escape matches nothing") << "a!" << "a!" << "!" << false;
        QTest::newRow("backslash escape") << "%\\_%" << "a_b" << "\\" << true;
        QTest::newRow("backslash escape, no underscore") << "%\\_%" << "axb" << "\\" << false;
        QTest::newRow("case counts") << "%ali%" << "ALI" << "!" << false;
        // The emoji is two units in a QString and four bytes in UTF-8, yet one underscore must
        // take it whole.
        QTest::newRow("underscore takes a whole emoji") << "a_b" << QString::fromUtf8("a😀b") << "!" << true;
        QTest::newRow("Arabic") << QString::fromUtf8("%الل_%") << QString::fromUtf8("عبد الله") << "!" << true;
    }

    void unboundedLikeAgreesWithTheEngine()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, value);
        QFETCH(QString, escape);
        QFETCH(bool, matched);
        DatabaseStatement statement(connection(), QStringLiteral("SELECT ? LIKE ? ESCAPE ?, %1(?, ?, ?)")
                                                      .arg(SqlCipherDriver::unboundedLikeFunctionName()));
        // The operator has the value on its left and the pattern on its right, while the function
        // takes the pattern first. Parameters 1 to 3 are therefore value, pattern, escape, and 4
        // to 6 are pattern, value, escape.
        for (int offset : {0, 3}) {
            statement.bindText(offset + 1, offset == 0 ? value : pattern);
            statement.bindText(offset + 2, offset == 0 ? pattern : value);
            statement.bindText(offset + 3, escape);
        }
        QVERIFY(statement.step());
        // Both results are compared with the expected one and not just with each other, so an
        // error that both shared would show as well.
        QCOMPARE(statement.columnInt64(0) == 1, matched);
        QCOMPARE(statement.columnInt64(1) == 1, matched);
    }

    // The limit that open() sets is the one the query paths choose by: a
    // pattern of exactly that many bytes is still the engine's, one more is
    // refused by it and answered by unbounded_like().
    void likePatternLimit()
    {
        // A percent sign is one byte in UTF-8, so this pattern has exactly the permitted number of
        // bytes. A run of them matches any text, so the answer must be 1 wherever the pattern is
        // accepted.
        const QString longest(SqlCipherDriver::maximumLikePatternBytes, QLatin1Char('%'));
        const QString tooLong = longest + QLatin1Char('%');
        QVERIFY(SqlCipherDriver::likePatternFits(longest));
        QVERIFY(!SqlCipherDriver::likePatternFits(tooLong));
        // Two bytes in UTF-8 each: half as many characters reach the limit.
        QVERIFY(!SqlCipherDriver::likePatternFits(QString(SqlCipherDriver::maximumLikePatternBytes / 2 + 1, QChar(0xe9))));

        DatabaseStatement fits(connection(), QStringLiteral("SELECT 'x' LIKE ?"));
        fits.bindText(1, longest);
        QVERIFY(fits.step());
        QCOMPARE(fits.columnInt64(0), 1);
        // The pattern is bound, so its length is not known when the statement is prepared; the
        // refusal comes with step().
        DatabaseStatement refused(connection(), QStringLiteral("SELECT 'x' LIKE ?"));
        refused.bindText(1, tooLong);
        QVERIFY_THROWS_EXCEPTION(DatabaseException, refused.step());
        // The second call passes NULL as the value and must answer NULL, as LIKE does.
        DatabaseStatement unbounded(connection(), QStringLiteral("SELECT %1(?, 'x', '!'), %1(?, NULL, '!')")
                                                      .arg(SqlCipherDriver::unboundedLikeFunctionName()));
        unbounded.bindText(1, tooLong);
        unbounded.bindText(2, tooLong);
        QVERIFY(unbounded.step());
        QCOMPARE(unbounded.columnInt64(0), 1);
        QVERIFY(unbounded.isNull(1));
    }

    void unicodeLower_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        // SQLite's built-in lower() folds ASCII letters alone, which would leave these as they
        // are.
        QTest::newRow("umlauts") << "ÄÖ" << "äö";
        QTest::newRow("Latin") << "ALI Khalid" << "ali khalid";
        // The letters' neighbours in ASCII stay as they are.
        QTest::newRow("ASCII edges") << "@AZ[`az{ 09+_%!~" << "@az[`az{ 09+_%!~";
        QTest::newRow("ASCII then umlaut") << "MÜLLER Jürgen" << "müller jürgen";
        QTest::newRow("Arabic with Latin") << "ALI عبد الله 07" << "ali عبد الله 07";
        QTest::newRow("Arabic unchanged") << "عبد الله" << "عبد الله";
        QTest::newRow("empty stays text") << "" << "";
        QTest::newRow("null") << QString() << QString();
    }

    void unicodeLower()
    {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        DatabaseStatement statement(connection(),
                                    QStringLiteral("SELECT %1(?)").arg(SqlCipherDriver::lowerFunctionName()));
        statement.bindText(1, text);
        QVERIFY(statement.step());
        QCOMPARE(statement.columnText(0), lower);
        // The function must agree with Qt's own folding, so a term folded in the program matches
        // text folded in SQL.
        QCOMPARE(statement.columnText(0), text.toLower());
        // QString treats null and empty as equal, so the comparisons above cannot tell the last
        // two rows apart; this one does.
        QCOMPARE(statement.isNull(0), text.isNull());
    }

    void containsIgnoringCase()
    {
        // The pattern is folded after it has been built, which works because folding leaves the
        // wildcards alone: "%müll%" is then searched in "jürgen müller".
        DatabaseStatement statement(connection(), QStringLiteral("SELECT unicode_lower(?) LIKE unicode_lower(?) %1")
                                                      .arg(SqlCipherDriver::likeEscapeClause()));
        statement.bindText(1, QStringLiteral("Jürgen MÜLLER"));
        statement.bindText(2, SqlCipherDriver::likeContainsPattern(QStringLiteral("müll")));
        QVERIFY(statement.step());
        QCOMPARE(statement.columnInt64(0), 1);
    }

    void statementLogHoldsNoValuesNorKeys()
    {
        // Keeps the last 64 messages in memory. The sink is attached to the driver's own logger,
        // so it receives what the driver really writes.
        auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
        const Logging::Logger logger = Logging::logger("SqlCipherDriver");
        logger->sinks().push_back(sink);
        {
            // The configuration lives in this block so that opening, use and closing are all
            // logged while the sink is attached. It has a file of its own, because logging is
            // chosen when a configuration is made.
            SqlCipherDriver::Options options;
            options.logStatements = true;
            SpringConfiguration configuration(m_folder->filePath(QStringLiteral("logged")), testKey, options);
            DatabaseConnection& database = configuration.connection();
            DatabaseStatement statement(database, QStringLiteral("SELECT count(*) FROM preset WHERE name = ?"));
            statement.bindText(1, QStringLiteral("secret-value-A1"));
            statement.execute();
            // Connections never create files, attached ones included: an empty file is a new database.
            QFile other(m_folder->filePath(QStringLiteral("other")));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.close();
            // This key stands in the SQL text itself and not in a binding, so logging the text as
            // it is would reveal it.
            database.execute(QStringLiteral("ATTACH DATABASE '%1' AS other KEY 'attach-key-B2'").arg(other.fileName()));
        }
        logger->sinks().pop_back();

        const std::vector<std::string> lines = sink->last_formatted();
        const QString log = QString::fromStdString(std::accumulate(lines.begin(), lines.end(), std::string()));
        // Comes first to show that statements were logged at all; an empty log would pass the
        // checks below.
        QVERIFY2(log.contains(QLatin1String("SELECT count(*) FROM preset WHERE name = ?")), qPrintable(log));
        QVERIFY(!log.contains(QLatin1String("secret-value-A1")));
        QVERIFY(!log.contains(QLatin1String("attach-key-B2")));
        // Setting the database's key is also done through the driver while the log is on, so that
        // key must be missing from it too.
        QVERIFY(!log.contains(QString::fromUtf8(testKey)));
    }
};

int main(int argc, char* argv[])
{
    // Checked before the test object exists, so the child just performs its one start and returns
    // the exit code its parent waits for.
    if (qEnvironmentVariableIsSet(readOnlyFolderVariable))
        return startInReadOnlyFolder(qEnvironmentVariable(readOnlyFolderVariable));
    QCoreApplication application(argc, argv);
    TestDatabase test;
    // Records where this source file lies, which Qt Test uses to find test data; it has to come
    // before qExec().
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_database.moc"
