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
#include "database/SearchIndex.h"
#include "database/ScriptRunner.h"
#include "database/SpringConfiguration.h"
#include "exception/IOException.h"
#include "utility/Configuration.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("DatabaseDAO");
    return log;
}

// The schema name under which the restored database is attached to the
// live connection, and the engine's copy to its source.
const QString restoredSchema = QStringLiteral("cliniveron_restored");
const QString copySchema = QStringLiteral("cliniveron_copy");

// Pieces in which the script goes to the backup file.
constexpr qsizetype scriptChunkSize = 1 << 20;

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

// Cuts script text, arriving in pieces, into whole statements: a semicolon
// ends one only outside quotes and comments, and only where the engine
// agrees that the statement is complete (a trigger's body holds semicolons).
class StatementSplitter {
public:
    explicit StatementSplitter(std::function<void(const QByteArray&)> statementSink)
        : m_sink(std::move(statementSink))
    {
    }

    void add(const char* data, qsizetype size)
    {
        m_pending.append(data, size);
        qsizetype start = 0;
        for (qsizetype index = m_scanned; index < m_pending.size(); ++index) {
            char character = m_pending.at(index);
            switch (m_state) {
            case State::Code:
                if (character == '\'')
                    m_state = State::SingleQuote;
                else if (character == '"')
                    m_state = State::DoubleQuote;
                else if (character == '`')
                    m_state = State::Backtick;
                else if (character == '[')
                    m_state = State::Bracket;
                else if (character == '-' && m_previous == '-')
                    m_state = State::LineComment;
                else if (character == '*' && m_previous == '/') {
                    m_state = State::BlockComment;
                    character = 0; // "/*/" does not end the comment it opens
                } else if (character == ';') {
                    const QByteArray statement = m_pending.mid(start, index + 1 - start);
                    if (sqlite3_complete(statement.constData()) != 0) {
                        m_sink(statement);
                        start = index + 1;
                    }
                }
                break;
            case State::SingleQuote:
                if (character == '\'')
                    m_state = State::Code;
                break;
            case State::DoubleQuote:
                if (character == '"')
                    m_state = State::Code;
                break;
            case State::Backtick:
                if (character == '`')
                    m_state = State::Code;
                break;
            case State::Bracket:
                if (character == ']')
                    m_state = State::Code;
                break;
            case State::LineComment:
                if (character == '\n')
                    m_state = State::Code;
                break;
            case State::BlockComment:
                if (character == '/' && m_previous == '*') {
                    m_state = State::Code;
                    character = 0;
                }
                break;
            }
            m_previous = character;
        }
        m_pending.remove(0, start);
        m_scanned = m_pending.size();
    }

    // Whether nothing but blanks and comments is left over.
    bool finish() const { return m_pending.trimmed().isEmpty() || onlyComments(); }

private:
    enum class State { Code, SingleQuote, DoubleQuote, Backtick, Bracket, LineComment, BlockComment };

    bool onlyComments() const
    {
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            return false;
        }
        sqlite3_stmt* statement = nullptr;
        const int resultCode = sqlite3_prepare_v2(handle, m_pending.constData(), static_cast<int>(m_pending.size()),
                                                  &statement, nullptr);
        const bool empty = resultCode == SQLITE_OK && statement == nullptr;
        sqlite3_finalize(statement);
        sqlite3_close(handle);
        return empty;
    }

    std::function<void(const QByteArray&)> m_sink;
    QByteArray m_pending;
    qsizetype m_scanned = 0;
    State m_state = State::Code;
    char m_previous = 0;
};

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

// The statements of a backup script: their text holds patient data, so it
// reaches neither a failure nor the log.
void executeScriptStatement(sqlite3* handle, const QByteArray& text)
{
    const char* next = text.constData();
    const char* end = next + text.size();
    const QString description = QStringLiteral("(a statement of the backup script)");
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int resultCode = sqlite3_prepare_v2(handle, next, static_cast<int>(end - next), &statement, &tail);
        if (resultCode != SQLITE_OK)
            throw SqlCipherDriver::failure(handle, resultCode, description);
        next = tail;
        if (statement == nullptr)
            continue;
        while ((resultCode = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (resultCode != SQLITE_DONE) {
            DatabaseException failure = SqlCipherDriver::failure(handle, resultCode, description);
            sqlite3_finalize(statement);
            throw failure;
        }
        sqlite3_finalize(statement);
    }
}

// What a backup script may do on the new database: make and fill its own
// objects. It may not reach other files, change the connection's settings,
// or end the transaction it runs in.
int scriptAuthorizer(void*, int action, const char*, const char* functionName, const char*, const char*)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (functionName != nullptr
            && (qstricmp(functionName, "load_extension") == 0 || qstricmp(functionName, "sqlcipher_export") == 0
                || qstricmp(functionName, "fts3_tokenizer") == 0))
            return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

class ScriptAuthorization {
public:
    explicit ScriptAuthorization(sqlite3* handle)
        : m_handle(handle)
    {
        sqlite3_set_authorizer(m_handle, &scriptAuthorizer, nullptr);
    }
    ~ScriptAuthorization() { sqlite3_set_authorizer(m_handle, nullptr, nullptr); }

    ScriptAuthorization(const ScriptAuthorization&) = delete;
    ScriptAuthorization& operator=(const ScriptAuthorization&) = delete;

private:
    sqlite3* m_handle;
};

// ---- temporary files ---------------------------------------------------------------

QString randomSuffix()
{
    return QString::fromLatin1(Utilities::secureRandomBytes(8).toHex());
}

QString temporaryPathBeside(const QString& path, const QString& purpose)
{
    for (;;) {
        const QString candidate = path + QLatin1Char('.') + purpose + QLatin1Char('-') + randomSuffix();
        if (!QFileInfo::exists(candidate) && !QFileInfo::exists(candidate + QLatin1String("-journal")))
            return candidate;
    }
}

// Removes a database file made for one operation, with the files the engine
// may have made beside it, when the operation ends in any way.
class TemporaryDatabaseFiles {
public:
    explicit TemporaryDatabaseFiles(QString path)
        : m_path(std::move(path))
    {
    }
    ~TemporaryDatabaseFiles()
    {
        if (m_kept)
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            const QString name = m_path + QLatin1String(suffix);
            if (QFileInfo::exists(name) && !QFile::remove(name))
                logger()->error("Could not remove the temporary database file {}", name);
        }
    }
    void keep() { m_kept = true; }

    TemporaryDatabaseFiles(const TemporaryDatabaseFiles&) = delete;
    TemporaryDatabaseFiles& operator=(const TemporaryDatabaseFiles&) = delete;

private:
    QString m_path;
    bool m_kept = false;
};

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

// Runs the backup script into the new database at path and checks it; the
// database is complete and committed when this returns.
void buildRestoredDatabase(BackupFileReader& reader, const QString& path, const QByteArray& key)
{
    // Never logged: the statements carry the practice's records.
    SqlCipherDriver::Options options;
    options.logStatements = false;
    DatabaseConnection restored(path, key, SqlCipherDriver::OpenMode::NewFile, options);
    DatabaseTransaction transaction(restored);
    // Rows arrive table by table; the references are checked once all are in.
    restored.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    try {
        ScriptAuthorization authorization(restored.handle());
        StatementSplitter splitter(
            [&restored](const QByteArray& statement) { executeScriptStatement(restored.handle(), statement); });
        reader.readScript([&splitter](const char* data, qsizetype size) { splitter.add(data, size); });
        if (!splitter.finish())
            throw InvalidBackupFileException();
    } catch (const DatabaseException& failure) {
        if (isEnvironmentFailure(failure))
            throw;
        logger()->warn("The backup script does not run (result code {})", failure.resultCode());
        throw InvalidBackupFileException();
    }

    {
        DatabaseStatement integrity(restored, QStringLiteral("PRAGMA integrity_check"));
        if (!integrity.step() || integrity.columnText(0) != QLatin1String("ok"))
            throw InvalidBackupFileException();
    }
    {
        DatabaseStatement foreignKeys(restored, QStringLiteral("PRAGMA foreign_key_check"));
        if (foreignKeys.step())
            throw InvalidBackupFileException();
    }
    if (!DatabaseSchema::hasSchema(restored))
        throw InvalidBackupFileException();
    // The restored objects' text is run again on the live connection, outside
    // the script's authorizer: a trigger or view there would be planted in
    // the live database. Our schema has neither.
    for (const SchemaObject& object : schemaObjects(restored, QStringLiteral("main"))) {
        if (object.type != QLatin1String("table") && object.type != QLatin1String("index")) {
            logger()->warn("The backup holds an object of the type {}", object.type);
            throw InvalidBackupFileException();
        }
    }
    int versionCode = 0;
    try {
        versionCode = storedVersionCode(restored);
    } catch (const std::runtime_error& failure) {
        logger()->warn("The backup holds no usable version: {}", failure.what());
        throw InvalidBackupFileException();
    }
    if (versionCode > ApplicationState::versionCode())
        throw DatabaseVersionException();
    transaction.commit();
}

} // namespace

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

DatabaseAdministrationLock::~DatabaseAdministrationLock()
{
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
    beforeCommit(Operation::Backup);
    writer.commit();
    logger()->info("The database was backed up to {}", path);
}

void DatabaseDAO::restore(const QString& path)
{
    DatabaseConnection& live = connection();
    requireNoTransaction(live, "A restore");
    DatabaseAdministrationLock lock;
    const QString password = Configuration::backupPassword();
    Logging::addSecret(password);

    BackupFileReader reader(path, password);
    const QString restoredPath = temporaryPathBeside(live.path(), QStringLiteral("restore"));
    TemporaryDatabaseFiles restoredFiles(restoredPath);
    // A key of its own, never stored: the new file holds the practice's
    // records in the meantime and is removed afterwards.
    const QByteArray restoredKey = Utilities::secureRandomBytes(32).toHex();
    buildRestoredDatabase(reader, restoredPath, restoredKey);
    replaceLiveDatabase(live, restoredPath, restoredKey);
    logger()->info("The database was restored from {}", path);
}

void DatabaseDAO::replaceLiveDatabase(DatabaseConnection& live, const QString& restoredPath,
                                      const QByteArray& restoredKey)
{
    AttachedDatabase attached(live, restoredPath, restoredSchema, restoredKey);
    DatabaseTransaction transaction(live);
    // Tables are dropped and filled one by one; references are checked at
    // the commit, over the whole new content.
    live.execute(QStringLiteral("PRAGMA defer_foreign_keys = ON"));

    const QList<SchemaObject> current = schemaObjects(live, QStringLiteral("main"));
    for (auto object = current.crbegin(); object != current.crend(); ++object) {
        if (object->type == QLatin1String("view") || object->type == QLatin1String("trigger"))
            live.execute(QStringLiteral("DROP %1 main.%2").arg(object->type.toUpper(), quoted(object->name)));
    }
    for (auto object = current.crbegin(); object != current.crend(); ++object) {
        if (object->type == QLatin1String("table"))
            live.execute(QStringLiteral("DROP TABLE main.%1").arg(quoted(object->name)));
    }
    if (hasSequenceTable(live, QStringLiteral("main")))
        live.execute(QStringLiteral("DELETE FROM main.sqlite_sequence"));

    const QList<SchemaObject> restored = schemaObjects(live, restoredSchema);
    for (const SchemaObject& object : restored) {
        if (object.type != QLatin1String("table"))
            continue;
        // Unqualified, as stored: made in the main database.
        live.execute(object.sql);
        live.execute(
            QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2.%1").arg(quoted(object.name), restoredSchema));
    }
    if (hasSequenceTable(live, restoredSchema)) {
        live.execute(
            QStringLiteral("INSERT INTO main.sqlite_sequence SELECT * FROM %1.sqlite_sequence").arg(restoredSchema));
    }
    for (const SchemaObject& object : restored) {
        if (object.type == QLatin1String("index"))
            live.execute(object.sql);
    }
    beforeCommit(Operation::Restore);
    transaction.commit();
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

    Resources::initialize();
    for (auto entry = m_versionScriptsMap.upperBound(storedVersion);
         entry != m_versionScriptsMap.cend() && entry.key() <= versionCode; ++entry) {
        QFile file(m_scriptLocation + entry.value());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw IOException(QStringLiteral("The upgrade script %1 cannot be read: %2")
                                  .arg(entry.value(), file.errorString()));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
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
        AbstractDAO::copy(*record);
    }
    transaction.commit();
}

void DatabaseDAO::backupCopy(const QString& path)
{
    DatabaseConnection& database = connection();
    requireNoTransaction(database, "The copy of the database");
    const QString temporaryPath = temporaryPathBeside(path, QStringLiteral("new"));
    TemporaryDatabaseFiles temporaryFiles(temporaryPath);
    {
        // The engine takes an empty file for a new database.
        QFile empty(temporaryPath);
        if (!empty.open(QIODevice::WriteOnly))
            throw IOException(
                QStringLiteral("The copy %1 cannot be created: %2").arg(temporaryPath, empty.errorString()));
    }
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
    temporaryFiles.keep();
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
