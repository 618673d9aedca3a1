#include "database/dao/DatabaseDAO.h"
#include "utility/Resources.h"

#include "bean/ApplicationState.h"
#include "database/dao/ApplicationInformationDAO.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseException.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/PageCopy.h"
#include "database/SchemaShape.h"
#include "database/SearchIndex.h"
#include "database/ScriptRunner.h"
#include "database/SpringConfiguration.h"
#include "database/TemporaryDatabaseFile.h"
#include "database/dao/BackupScriptRunner.h"
#include "database/dao/ScriptAuthorization.h"
#include "exception/IOException.h"
#include "exception/ValidationException.h"
#include "utility/Configuration.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>

#include <malloc.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("DatabaseDAO");
    return log;
}

// The schema name under which the engine's copy is attached to its source.
const QString copySchema = QStringLiteral("cliniveron_copy");

// Pieces in which the script goes to the backup file.
constexpr qsizetype scriptChunkSize = 1 << 20;

// How long a restore waits for the statements that other threads run, and
// for a write of another process, to end before it gives up and leaves the
// live data as they were.
constexpr std::chrono::milliseconds restoreWait{30000};

// ---- administration lock -------------------------------------------------------

std::recursive_mutex& administrationMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<int> administrationWaiters{0};

// ---- schema ----------------------------------------------------------------------

struct SchemaObject {
    QString type; // "table", "index", "trigger" or "view"
    QString name;
    QString sql;
};

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The objects of a schema that a backup carries, in the order they were
// made: the engine's own (sqlite_sequence, automatic indexes) are left out.
QList<SchemaObject> schemaObjects(DatabaseConnection& connection, const QString& schema)
{
    DatabaseStatement statement(connection,
                                QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master WHERE sql IS NOT NULL "
                                               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")
                                    .arg(schema));
    QList<SchemaObject> objects;
    while (statement.step())
        objects.append(SchemaObject{statement.columnText(0), statement.columnText(1), statement.columnText(2)});
    return objects;
}

bool hasSequenceTable(DatabaseConnection& connection, const QString& schema)
{
    DatabaseStatement statement(
        connection,
        QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")
            .arg(schema));
    return statement.step() && statement.columnInt64(0) > 0;
}

// The version code of the only row of the version table.
int storedVersionCode(DatabaseConnection& connection)
{
    DatabaseStatement statement(connection, QStringLiteral("SELECT version_code FROM application_information"));
    if (!statement.step())
        throw std::runtime_error("The database holds no version row");
    if (statement.isNull(0) || statement.columnType(0) != SQLITE_INTEGER)
        throw std::runtime_error("The database's version row holds no version code");
    const qint64 code = statement.columnInt64(0);
    if (statement.step())
        throw std::runtime_error("The database holds more than one version row");
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max())
        throw std::runtime_error("The database's version code is out of range");
    return static_cast<int>(code);
}

// ---- the backup script -----------------------------------------------------------

// A REAL value that reads back exactly: the shortest-round-trip decimal
// where the engine's own reading gives the same double (checked with it),
// else the value as an exact product of its integer mantissa and powers of
// two, which the engine computes without rounding.
class RealLiteral {
public:
    explicit RealLiteral(DatabaseConnection& connection)
        : m_check(connection, QStringLiteral("SELECT CAST(?1 AS REAL)"))
    {
    }

    QByteArray operator()(double value)
    {
        if (std::isinf(value))
            return value > 0 ? QByteArrayLiteral("9.0e999") : QByteArrayLiteral("-9.0e999");
        QByteArray literal = QByteArray::number(value, 'g', 17);
        if (!literal.contains('.') && !literal.contains('e'))
            literal += ".0";
        m_check.reset();
        m_check.bindText(1, QString::fromLatin1(literal));
        if (m_check.step()) {
            const double read = m_check.columnDouble(0);
            if (std::memcmp(&read, &value, sizeof value) == 0)
                return literal;
        }
        return exact(value);
    }

private:
    static QByteArray exact(double value)
    {
        int exponent = 0;
        const double fraction = std::frexp(value, &exponent);
        auto mantissa = static_cast<qint64>(std::ldexp(fraction, 53));
        exponent -= 53;
        while (mantissa != 0 && mantissa % 2 == 0) {
            mantissa /= 2;
            ++exponent;
        }
        QByteArray expression = "(CAST(" + QByteArray::number(mantissa) + " AS REAL)";
        while (exponent > 0) {
            const int step = std::min(exponent, 62);
            expression += '*' + QByteArray::number(qint64(1) << step);
            exponent -= step;
        }
        while (exponent < 0) {
            const int step = std::min(-exponent, 62);
            expression += '/' + QByteArray::number(qint64(1) << step);
            exponent += step;
        }
        return expression + ')';
    }

    DatabaseStatement m_check;
};

void appendValue(QByteArray& script, const DatabaseStatement& row, int column, RealLiteral& realLiteral)
{
    switch (row.columnType(column)) {
    case SQLITE_NULL:
        script += "NULL";
        break;
    case SQLITE_INTEGER:
        script += QByteArray::number(row.columnInt64(column));
        break;
    case SQLITE_FLOAT:
        script += realLiteral(row.columnDouble(column));
        break;
    case SQLITE_TEXT: {
        // The stored bytes as they are, never through a text conversion.
        QByteArray text = row.columnBlob(column);
        if (text.contains('\0')) {
            script += "CAST(X'" + text.toHex() + "' AS TEXT)";
        } else {
            text.replace('\'', QByteArrayLiteral("''"));
            script += '\'' + text + '\'';
        }
        break;
    }
    default:
        script += "X'" + row.columnBlob(column).toHex() + '\'';
        break;
    }
}

void appendRows(QByteArray& script, DatabaseConnection& connection, const QString& schema, const QString& table,
                RealLiteral& realLiteral, const std::function<void()>& flush)
{
    DatabaseStatement rows(connection, QStringLiteral("SELECT * FROM %1.%2").arg(schema, quoted(table)));
    const QByteArray insert = "INSERT INTO " + quoted(table).toUtf8() + " VALUES(";
    while (rows.step()) {
        script += insert;
        for (int column = 0; column < rows.columnCount(); ++column) {
            if (column > 0)
                script += ',';
            appendValue(script, rows, column, realLiteral);
        }
        script += ");\n";
        if (script.size() >= scriptChunkSize)
            flush();
    }
}

// The whole database as a script: the DROP statements, then each table's
// CREATE followed by its rows, then the indexes, triggers and views (made
// after the rows, so that no trigger fires during a restore).
void writeBackupScript(DatabaseConnection& connection, BackupFileWriter& writer)
{
    QByteArray script;
    script.reserve(scriptChunkSize + (1 << 16));
    const std::function<void()> flush = [&] {
        writer.write(script);
        script.resize(0);
    };
    const QString schema = QStringLiteral("main");
    const QList<SchemaObject> objects = schemaObjects(connection, schema);
    RealLiteral realLiteral(connection);

    script += "-- Cliniveron database backup, script format 1\n";
    for (auto object = objects.crbegin(); object != objects.crend(); ++object) {
        if (object->type == QLatin1String("view"))
            script += "DROP VIEW IF EXISTS " + quoted(object->name).toUtf8() + ";\n";
    }
    for (auto object = objects.crbegin(); object != objects.crend(); ++object) {
        if (object->type == QLatin1String("table"))
            script += "DROP TABLE IF EXISTS " + quoted(object->name).toUtf8() + ";\n";
    }
    for (const SchemaObject& object : objects) {
        if (object.type != QLatin1String("table"))
            continue;
        script += object.sql.toUtf8() + ";\n";
        // The search indexes are derived from the records: a restore builds
        // them (and would not trust rows of them).
        if (!SearchIndex::isIndexTable(object.name))
            appendRows(script, connection, schema, object.name, realLiteral, flush);
    }
    if (hasSequenceTable(connection, schema)) {
        script += "DELETE FROM sqlite_sequence;\n";
        appendRows(script, connection, schema, QStringLiteral("sqlite_sequence"), realLiteral, flush);
    }
    for (const SchemaObject& object : objects) {
        if (object.type != QLatin1String("table"))
            script += object.sql.toUtf8() + ";\n";
    }
    flush();
}

// ---- running a backup script --------------------------------------------------------

// Failures of the engine itself (disk, memory, locks) say nothing about the
// file; any other failure of its script means the file cannot be restored.
bool isEnvironmentFailure(const DatabaseException& failure)
{
    switch (failure.primaryResultCode()) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
        return true;
    default:
        return false;
    }
}

// ---- attached databases ------------------------------------------------------------

class AttachedDatabase {
public:
    AttachedDatabase(DatabaseConnection& connection, const QString& path, const QString& schema,
                     const std::optional<QByteArray>& key)
        : m_connection(connection)
        , m_schema(schema)
    {
        DatabaseStatement attach(connection, key ? QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ?2").arg(schema)
                                                 : QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(schema));
        attach.bindText(1, path);
        if (key)
            attach.bindBlob(2, *key);
        attach.execute();
    }
    ~AttachedDatabase()
    {
        try {
            m_connection.execute(QStringLiteral("DETACH DATABASE %1").arg(m_schema));
        } catch (const std::exception& failure) {
            logger()->warn("Detaching the database {} failed: {}", m_schema, failure.what());
        }
    }

    AttachedDatabase(const AttachedDatabase&) = delete;
    AttachedDatabase& operator=(const AttachedDatabase&) = delete;

private:
    DatabaseConnection& m_connection;
    QString m_schema;
};

void requireNoTransaction(const DatabaseConnection& connection, const char* operation)
{
    if (connection.inTransaction())
        throw DatabaseException(QStringLiteral("%1 cannot run inside a transaction").arg(QLatin1String(operation)),
                                SQLITE_MISUSE);
}

// Settings of the restore's own database: it is thrown away in every case,
// so it needs no durable journal (its pages reach the live file through the
// engine's copy, whose commit is durable); a cache
// of 32 MB keeps its pages decrypted while the script fills it, and each
// sort that builds an index holds as much again before it spills.
void prepareRestoredDatabase(DatabaseConnection& restored)
{
    restored.execute(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    restored.execute(QStringLiteral("PRAGMA synchronous = OFF"));
    restored.execute(QStringLiteral("PRAGMA cache_size = -32768"));
    // References are checked once all rows are in (checkReferences), in one
    // pass for each foreign key instead of a lookup for every row.
    restored.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

// Between the restore's steps: what the threads of the last one freed goes
// back to the system. Each thread allocates from a heap of its own, which
// keeps what it frees for its next use; the next step's threads draw on
// other heaps, so without this the restore's memory grew with every step
// and every restore.
void giveBackFreedMemory()
{
    malloc_trim(0);
}

// Runs the backup script into the new, empty database, inside the
// transaction that the caller holds on it.
// Returns the time its statements other than rows took (the tables' indexes).
qint64 runBackupScript(BackupFileReader& reader, DatabaseConnection& restored)
{
    try {
        ScriptAuthorization authorization(restored.handle());
        BackupScriptRunner runner(restored.handle());
        // Backups of earlier versions carry the rows of the search indexes;
        // they are built anew from the records instead.
        QList<QByteArray> indexTables;
        for (const SearchIndex* index : SearchIndex::all()) {
            for (const QString& table : index->tables())
                indexTables.append(quoted(table).toUtf8());
        }
        runner.skipRowsOf(indexTables);
        // The script is cut and read on a thread of its own while its
        // statements run here: reading is a fifth of the work of a row.
        if (!runner.runFrom([&reader](const BackupScriptRunner::PieceSink& sink) { reader.readScript(sink); }))
            throw InvalidBackupFileException();
        return runner.otherStatementsNanoseconds();
    } catch (const DatabaseException& failure) {
        if (isEnvironmentFailure(failure))
            throw;
        logger()->warn("The backup script does not run (result code {})", failure.resultCode());
        throw InvalidBackupFileException();
    }
}

// Every search index of the restored database built from its records, in
// the transaction that the caller holds on it: whatever rows of them the
// file held are replaced, so that a restored database is never searched
// through entries that its records do not give.
void buildSearchIndexes(DatabaseConnection& restored)
{
    try {
        for (const SearchIndex* index : SearchIndex::all())
            index->rebuild(restored);
    } catch (const DatabaseException& failure) {
        if (isEnvironmentFailure(failure))
            throw;
        logger()->warn("The search indexes cannot be built from the backup (result code {})", failure.resultCode());
        throw InvalidBackupFileException();
    }
}

// The restored database's version code; a version row that is missing,
// doubled or without a code makes the file invalid.
int restoredVersionCode(DatabaseConnection& restored)
{
    if (!DatabaseSchema::hasSchema(restored))
        throw InvalidBackupFileException();
    try {
        return storedVersionCode(restored);
    } catch (const std::runtime_error& failure) {
        logger()->warn("The backup holds no usable version: {}", failure.what());
        throw InvalidBackupFileException();
    }
}

// One foreign key of the restored database, checked by its statement: a
// row that the statement returns is a reference that is not met.
struct ReferenceCheck {
    QString table;
    QString sql;
};

// The checks that every reference of the restored database is met: for each
// foreign key, no value of the child's column lies outside the parent's
// keys. The parent's keys are read once into a sorted set of the engine (the
// unary plus keeps it from a lookup in the parent's table for every row),
// which costs far less than the engine's own check, a page lookup for every
// row. Keys of more than one column, or of the parent's primary key by
// default, get the engine's own check.
QList<ReferenceCheck> referenceChecks(DatabaseConnection& restored)
{
    QList<ReferenceCheck> checks;
    try {
        QStringList tables;
        {
            DatabaseStatement names(restored, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' "
                                                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
            while (names.step())
                tables.append(names.columnText(0));
        }
        for (const QString& table : std::as_const(tables)) {
            struct Reference {
                QString parent;
                QString from;
                QString to;
                int columns = 0;
                bool toPrimaryKey = false;
            };
            QMap<qint64, Reference> references;
            {
                DatabaseStatement keys(restored, QStringLiteral("PRAGMA main.foreign_key_list(%1)").arg(quoted(table)));
                while (keys.step()) {
                    Reference& reference = references[keys.columnInt64(0)];
                    reference.parent = keys.columnText(2);
                    reference.from = keys.columnText(3);
                    reference.to = keys.columnText(4);
                    reference.toPrimaryKey = reference.toPrimaryKey || keys.isNull(4);
                    ++reference.columns;
                }
            }
            for (const Reference& reference : std::as_const(references)) {
                checks.append(ReferenceCheck{
                    table, reference.columns == 1 && !reference.toPrimaryKey
                        ? QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 IS NOT NULL AND %2 NOT IN "
                                         "(SELECT +%3 FROM main.%4) LIMIT 1")
                              .arg(quoted(table), quoted(reference.from), quoted(reference.to),
                                   quoted(reference.parent))
                        : QStringLiteral("PRAGMA main.foreign_key_check(%1)").arg(quoted(table))});
            }
        }
    } catch (const DatabaseException& failure) {
        if (isEnvironmentFailure(failure))
            throw;
        logger()->warn("The backup's references cannot be listed (result code {})", failure.resultCode());
        throw InvalidBackupFileException();
    }
    return checks;
}

void checkReference(DatabaseConnection& restored, const ReferenceCheck& check)
{
    try {
        DatabaseStatement unmet(restored, check.sql);
        if (unmet.step()) {
            logger()->warn("The backup's references from {} do not hold", check.table.toStdString());
            throw InvalidBackupFileException();
        }
    } catch (const DatabaseException& failure) {
        if (isEnvironmentFailure(failure))
            throw;
        logger()->warn("The backup's references from {} cannot be checked (result code {})",
                       check.table.toStdString(), failure.resultCode());
        throw InvalidBackupFileException();
    }
}

// The engine's check of the file's structure: every page, every tree, the
// free list. The cross-check of index entries against rows, which the full
// integrity check adds and which costs a random read for every entry, is
// not needed here: every index of this file was built by the engine from
// its rows a moment ago (the script makes them after the rows).
void checkStructure(DatabaseConnection& restored)
{
    DatabaseStatement check(restored, QStringLiteral("PRAGMA quick_check"));
    if (!check.step() || check.columnText(0) != QLatin1String("ok"))
        throw InvalidBackupFileException();
}

// The parts of a restore that run side by side on connections of their
// own: the first failure of any part is the restore's, and stops the others
// at their next step instead of letting them run to their end.
class RestoreParts {
public:
    ~RestoreParts()
    {
        stop();
        for (std::thread& part : m_parts)
            part.join();
    }

    // While one lives, the connection's statements ask between their steps
    // whether a part has failed.
    class Watch {
    public:
        Watch(RestoreParts& parts, DatabaseConnection& connection)
            : m_connection(connection)
        {
            install(&parts);
        }
        ~Watch() { install(nullptr); }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        void install(RestoreParts* parts)
        {
            DatabaseConnection::Use use(m_connection);
            sqlite3_progress_handler(m_connection.handle(), parts != nullptr ? progressSteps : 0,
                                     parts != nullptr ? &RestoreParts::askStopped : nullptr, parts);
        }
        DatabaseConnection& m_connection;
    };

    void start(const QString& name, std::function<void()> part)
    {
        const qsizetype step = addStep(name);
        m_parts.emplace_back([this, step, part = std::move(part)] { run(step, part); });
    }

    void run(const QString& name, const std::function<void()>& part) { run(addStep(name), part); }

    // Whether a part has failed.
    bool stopped() const { return m_stopped.load(); }

    // Waits for every part; throws the first failure. Returns how long
    // each part took, in the order in which they began.
    QList<DatabaseDAO::RestoreStep> finish()
    {
        for (std::thread& part : m_parts)
            part.join();
        m_parts.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_steps;
    }

private:
    static constexpr int progressSteps = 100000;

    qsizetype addStep(const QString& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.append(DatabaseDAO::RestoreStep{name, 0, true});
        return m_steps.size() - 1;
    }

    void run(qsizetype step, const std::function<void()>& part)
    {
        QElapsedTimer clock;
        clock.start();
        try {
            part();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_steps[step].seconds = clock.nsecsElapsed() / 1e9;
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_stopped = true;
        }
    }

    void stop() { m_stopped = true; }
    static int askStopped(void* parts) { return static_cast<RestoreParts*>(parts)->stopped() ? 1 : 0; }

    std::vector<std::thread> m_parts;
    std::mutex m_mutex;
    std::exception_ptr m_failure;
    QList<DatabaseDAO::RestoreStep> m_steps;
    std::atomic<bool> m_stopped{false};
};

// How many connections check the references of a restored file: the
// checks of its largest tables take some seconds each, and with this many
// they end before the check of the structure, which cannot be split.
constexpr int referenceReaders = 3;

// The checks of the finished restored file, each reading it on a connection
// of its own on a thread of its own: its structure and the references
// (split among a few connections). The live data is touched only after
// every part passed.
// restored is the connection that wrote the file, which lists the
// references. Returns how long each part took.
QList<DatabaseDAO::RestoreStep> checkRestoredFile(const SpringConfiguration& configuration,
                                                  DatabaseConnection& restored, const TemporaryDatabaseFile& file)
{
    const QList<ReferenceCheck> checks = referenceChecks(restored);
    const auto openReader = [&configuration, &file](bool encryptedTemporaryFiles) {
        SqlCipherDriver::Options options;
        options.logStatements = false;
        // A references check sorts a table's keys; they spill to encrypted
        // files, as the script's index builds do.
        options.encryptedTemporaryFiles = encryptedTemporaryFiles;
        std::unique_ptr<DatabaseConnection> reader = configuration.openNewDatabaseFile(file.path(), options);
        // One pass over the pages: a cache would only fill with pages that
        // are not read again.
        reader->execute(QStringLiteral("PRAGMA cache_size = -2048"));
        return reader;
    };

    std::atomic<qsizetype> nextCheck{0};
    // Last, so that it waits for its threads before what they use goes.
    RestoreParts parts;
    for (int reader = 1; reader <= referenceReaders; ++reader) {
        parts.start(QStringLiteral("references, connection %1 of %2").arg(reader).arg(referenceReaders), [&] {
            const std::unique_ptr<DatabaseConnection> connection = openReader(true);
            const RestoreParts::Watch watch(parts, *connection);
            for (qsizetype check = nextCheck++; check < checks.size() && !parts.stopped(); check = nextCheck++)
                checkReference(*connection, checks.at(check));
        });
    }
    parts.run(QStringLiteral("structure check"), [&] {
        const std::unique_ptr<DatabaseConnection> reader = openReader(false);
        const RestoreParts::Watch watch(parts, *reader);
        checkStructure(*reader);
    });
    return parts.finish();
}

} // namespace

// ---- room ----------------------------------------------------------------------------

// The restored file beside the live one is about as large as its script
// (1.09 times it for a generated practice of 50,000 patients): the
// statements spell out every value, while the pages add the indexes, the
// search indexes and their free room. The peak of a restore, with the
// engine's temporary files of its sorts, was 2.3 times the script there and
// is higher for larger practices; this leaves a margin above both.
constexpr double restoredBytesPerScriptByte = 1.4;

// ---- DatabaseAdministrationLock ----------------------------------------------------

DatabaseAdministrationLock::DatabaseAdministrationLock()
{
    if (administrationMutex().try_lock())
        return;
    ++administrationWaiters;
    try {
        administrationMutex().lock();
    } catch (...) {
        --administrationWaiters;
        throw;
    }
    --administrationWaiters;
}

DatabaseAdministrationLock::DatabaseAdministrationLock(std::try_to_lock_t)
    : m_owned(administrationMutex().try_lock())
{
}

DatabaseAdministrationLock::~DatabaseAdministrationLock()
{
    if (m_owned)
        administrationMutex().unlock();
}

int DatabaseAdministrationLock::waitingThreads()
{
    return administrationWaiters.load();
}

// ---- DatabaseDAO -----------------------------------------------------------------------

DatabaseDAO::DatabaseDAO(SpringConfiguration& configuration, QMap<int, QString> versionScripts, QString scriptLocation)
    : AbstractDAO(configuration, QString(), QString())
    , m_versionScriptsMap(std::move(versionScripts))
    , m_scriptLocation(std::move(scriptLocation))
{
}

DatabaseDAO::~DatabaseDAO() = default;

QList<DatabaseDAO::RestoreStep> DatabaseDAO::lastRestoreSteps() const
{
    return m_lastRestoreSteps;
}

QMap<int, QString> DatabaseDAO::programVersionScripts()
{
    return {{19, QStringLiteral("upgrade-19.sql")}};
}

std::shared_ptr<DatabaseDAO> DatabaseDAO::instance()
{
    return instanceOf<DatabaseDAO>();
}

void DatabaseDAO::beforeCommit(Operation)
{
}

qint64 DatabaseDAO::freeSpace(const QString& folder) const
{
    struct statvfs figures {};
    if (::statvfs(QFile::encodeName(folder).constData(), &figures) != 0) {
        logger()->warn("The free space of {} is not known: {}", folder.toStdString(), std::strerror(errno));
        return std::numeric_limits<qint64>::max();
    }
    return static_cast<qint64>(figures.f_bavail) * static_cast<qint64>(figures.f_frsize);
}

void DatabaseDAO::backup(const QString& path)
{
    DatabaseAdministrationLock lock;
    const QString password = Configuration::backupPassword();
    Logging::addSecret(password);
    DatabaseConnection& database = connection();

    BackupFileWriter writer(path, password);
    {
        // One snapshot: writers on other threads go on, unseen by the backup.
        DatabaseTransaction snapshot(database, DatabaseTransaction::Mode::Deferred);
        writeBackupScript(database, writer);
        snapshot.commit();
    }
    database.releaseMemory();
    beforeCommit(Operation::Backup);
    writer.commit();
    logger()->info("The database was backed up to {}", path);
}

void DatabaseDAO::restore(const QString& path)
{
    DatabaseConnection& live = connection();
    requireNoTransaction(live, "A restore");
    DatabaseAdministrationLock lock;
    TemporaryDatabaseFile::removeLeftovers(live.path(), TemporaryDatabaseFile::restorePurpose);
    const QString password = Configuration::backupPassword();
    Logging::addSecret(password);

    QList<RestoreStep> steps;
    QElapsedTimer clock;
    clock.start();
    const auto step = [&](const char* name, qint64 nanoseconds) {
        steps.append(RestoreStep{QString::fromLatin1(name), nanoseconds / 1e9});
    };
    const auto lap = [&](const char* name) { step(name, clock.nsecsElapsed()); clock.start(); };
    BackupFileReader reader(path, password);
    requireRoomToRestore(live.path(), reader.scriptSize());
    std::optional<TemporaryDatabaseFile> restoredFile;
    restoredFile.emplace(live.path(), TemporaryDatabaseFile::restorePurpose);
    lap("authentication of the file");
    // Keyed as the live file, into which its pages go once every check has
    // passed; until then it is only a file beside it, removed in every case.
    SqlCipherDriver::Options options;
    options.logStatements = false; // the statements carry the practice's records
    // The sorts that build its indexes spill to encrypted files instead
    // of holding every key of the largest table in memory.
    options.encryptedTemporaryFiles = true;
    std::unique_ptr<DatabaseConnection> restored = configuration().openNewDatabaseFile(restoredFile->path(), options);
    prepareRestoredDatabase(*restored);
    {
        DatabaseTransaction transaction(*restored);
        const qint64 indexes = runBackupScript(reader, *restored);
        const qint64 script = clock.nsecsElapsed();
        step("rows of the script (reading, decryption, inflation, insertion)", script - indexes);
        step("indexes of the script", indexes);
        clock.start();
        checkRestoredSchema(*restored);
        lap("shape check");
        giveBackFreedMemory();
        buildSearchIndexes(*restored);
        lap("search indexes");
        transaction.commit();
        lap("commit of the new file");
    }
    // The checks read the file on connections of their own.
    restored->releaseMemory();
    giveBackFreedMemory();
    const QList<RestoreStep> parts = checkRestoredFile(configuration(), *restored, *restoredFile);
    lap("references and structure check, side by side");
    steps += parts;

    beforeCommit(Operation::Restore);
    // The copy holds the engine's write lock for longer than the busy
    // timeout of the program's other connections: their statements wait for
    // it here instead, and none starts while it waits for the running ones.
    const auto deadline = std::chrono::steady_clock::now() + restoreWait;
    DatabaseConnection::alone(restoreWait, [&] {
        PageCopy::copy(*restored, live, deadline);
        lap("page copy into the live database");
        // Its room goes back to the disk before the write-ahead log, as
        // large as the database, is moved into the file.
        restored.reset();
        restoredFile.reset();
        // Now rather than in the middle of a later save, and the log's
        // room goes back too.
        try {
            live.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const DatabaseException& failure) {
            logger()->warn("The restored database stays in the write-ahead log for now: {}", failure.what());
        }
        lap("checkpoint");
    });
    giveBackFreedMemory();
    m_lastRestoreSteps = steps;
    logger()->info("The database was restored from {}", path);
}

void DatabaseDAO::requireRoomToRestore(const QString& livePath, qint64 scriptSize) const
{
    // The checked file, and then the write-ahead log of the copy, which
    // holds each of its pages once more until the checkpoint.
    const auto needed = static_cast<qint64>(std::ceil(2 * restoredBytesPerScriptByte * double(scriptSize)));
    const QString folder = QFileInfo(livePath).absolutePath();
    const qint64 free = freeSpace(folder);
    if (free >= needed)
        return;
    constexpr qint64 megabyte = 1024 * 1024;
    const qint64 neededMegabytes = (needed + megabyte - 1) / megabyte;
    logger()->warn("A restore needs {} bytes in {}, which has {} free; it does not start", needed,
                   folder.toStdString(), free);
    throw ValidationException(TextKey::restorationNeedsFreeSpace, {QString::number(neededMegabytes)});
}

void DatabaseDAO::checkRestoredSchema(DatabaseConnection& restored)
{
    int versionCode = restoredVersionCode(restored);
    if (versionCode > ApplicationState::versionCode())
        throw DatabaseVersionException();

    // Our schema at the version that the backup claims: the schema resource,
    // raised by the version scripts when the backup is newer than it. A
    // backup older than the resource is raised to the resource's version by
    // the same scripts first, as the upgrade after the restore would.
    DatabaseConnection reference(QStringLiteral(":memory:"), Utilities::secureRandomBytes(32).toHex(),
                                 SqlCipherDriver::OpenMode::NewFile);
    DatabaseTransaction referenceTransaction(reference);
    reference.executeScript(DatabaseSchema::schemaScript());
    const int schemaVersion = storedVersionCode(reference);
    try {
        if (versionCode > schemaVersion)
            runVersionScripts(reference, schemaVersion, versionCode);
        else if (versionCode < schemaVersion)
            runVersionScripts(restored, versionCode, schemaVersion);
    } catch (const DatabaseException& failure) {
        if (isEnvironmentFailure(failure))
            throw;
        logger()->warn("The version scripts do not run on the backup (result code {})", failure.resultCode());
        throw InvalidBackupFileException();
    }

    const QStringList differences = SchemaShape::of(reference).differences(SchemaShape::of(restored));
    if (!differences.isEmpty()) {
        logger()->warn("The backup's schema is not ours at version {}: {}", versionCode,
                       differences.join(QStringLiteral("; ")).toStdString());
        throw InvalidBackupFileException();
    }
}

void DatabaseDAO::runVersionScripts(DatabaseConnection& database, int fromVersion, int toVersion)
{
    for (auto entry = m_versionScriptsMap.upperBound(fromVersion);
         entry != m_versionScriptsMap.cend() && entry.key() <= toVersion; ++entry) {
        QTextStream reader(readVersionScript(entry.value()));
        ScriptRunner runner(database, false, true);
        runner.setLogWriter(nullptr);
        runner.runScript(reader);
        DatabaseStatement version(database, QStringLiteral("UPDATE application_information SET version_code = ?1"));
        version.bindInt64(1, entry.key());
        version.execute();
    }
}

QByteArray DatabaseDAO::readVersionScript(const QString& name) const
{
    Resources::initialize();
    QFile file(m_scriptLocation + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw IOException(QStringLiteral("The upgrade script %1 cannot be read: %2").arg(name, file.errorString()));
    return file.readAll();
}

void DatabaseDAO::upgrade(int versionCode, const QString& versionName)
{
    DatabaseAdministrationLock lock;
    DatabaseConnection& database = connection();
    int storedVersion = 0;
    {
        DatabaseTransaction reading(database, DatabaseTransaction::Mode::Deferred);
        storedVersion = storedVersionCode(database);
        reading.commit();
    }
    if (versionCode < storedVersion)
        throw DatabaseVersionException();

    for (auto entry = m_versionScriptsMap.upperBound(storedVersion);
         entry != m_versionScriptsMap.cend() && entry.key() <= versionCode; ++entry) {
        QString text = QString::fromUtf8(readVersionScript(entry.value()));
        QTextStream reader(&text, QIODevice::ReadOnly);

        // The script and the version it reaches are stored together: a later
        // upgrade starts after the last script that ran.
        DatabaseTransaction transaction(database);
        ScriptRunner runner(database, false, true);
        runner.runScript(reader);
        // A script makes the tables of a new search index; its entries are
        // the program's to build, with the script.
        SearchIndex::buildMissing(database);
        storeVersion(entry.key(), std::nullopt);
        transaction.commit();
        logger()->info("The database was upgraded to version {} by {}", entry.key(), entry.value());
    }
    storeVersion(versionCode, versionName);
}

void DatabaseDAO::storeVersion(int versionCode, const std::optional<QString>& versionName)
{
    const std::shared_ptr<ApplicationInformationDAO> information =
        instanceOf<ApplicationInformationDAO>(configuration());
    DatabaseTransaction transaction(connection());
    const ApplicationInformationDAO::RecordList found = information->find(nullptr);
    if (found.isEmpty())
        throw std::runtime_error("The database holds no version row");
    ApplicationInformation& version = *found.first();
    version.versionCode = versionCode;
    if (versionName)
        version.versionName = *versionName;
    information->change(version);
    transaction.commit();
}

void DatabaseDAO::copy(const QList<std::shared_ptr<AbstractModel>>& records)
{
    DatabaseTransaction transaction(connection());
    for (const std::shared_ptr<AbstractModel>& record : records) {
        if (!record)
            throw std::invalid_argument("A record to copy is missing");
        // A stored row keeps what the sender left out of its record.
        if (const std::optional<QSet<QString>>& received = record->receivedFields(); received && recordExists(*record))
            updateRecord(*record, &*received);
        else
            AbstractDAO::copy(*record);
    }
    transaction.commit();
}

void DatabaseDAO::backupCopy(const QString& path)
{
    DatabaseConnection& database = connection();
    requireNoTransaction(database, "The copy of the database");
    // Made empty: the engine takes an empty file for a new database.
    TemporaryDatabaseFile temporaryFile(path, QStringLiteral("new"));
    const QString& temporaryPath = temporaryFile.path();
    {
        // Without a key of its own the copy takes the database's key.
        AttachedDatabase attached(database, temporaryPath, copySchema, std::nullopt);
        DatabaseTransaction snapshot(database, DatabaseTransaction::Mode::Deferred);
        DatabaseStatement exportStatement(database, QStringLiteral("SELECT sqlcipher_export(?1)"));
        exportStatement.bindText(1, copySchema);
        exportStatement.execute();
        snapshot.commit();
    }
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw IOException(QStringLiteral("The copy cannot be moved to %1: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    temporaryFile.keep();
    logger()->info("The database was copied to {}", path);
}

void DatabaseDAO::shutdown()
{
    const std::optional<QString> path = ApplicationState::connectionURL();
    if (!path || path->isEmpty())
        throw DatabaseException(QStringLiteral("No database is in use"), SQLITE_MISUSE);
    DatabaseConnection database(*path, DatabaseCredentials::databaseKey());
    database.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}
