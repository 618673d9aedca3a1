#include "database/DatabaseConnection.h"

#include "database/DatabaseException.h"
#include "utility/Logging.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("DatabaseConnection");
    return log;
}

// Shared by every statement, transaction and opening while it runs;
// exclusive while replaceFile() closes the connections and moves the file.
// The library's lock lets a thread take the shared side again while a
// writer waits, so the count per thread below is only an economy.
std::shared_timed_mutex& fileGate()
{
    static std::shared_timed_mutex gate;
    return gate;
}

thread_local int useDepth = 0;

// Every connection of the process, for replaceFile() to close those on its file.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<const DatabaseConnection*>& registry()
{
    static std::unordered_set<const DatabaseConnection*> connections;
    return connections;
}

QString canonicalPath(const QString& path)
{
    return path == QLatin1String(":memory:") ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

// ---- Use --------------------------------------------------------------------------

DatabaseConnection::Use::Use(const DatabaseConnection& connection)
{
    if (useDepth++ == 0)
        fileGate().lock_shared();
    m_held = true;
    try {
        connection.reopenIfReplaced();
    } catch (...) {
        release();
        throw;
    }
}

DatabaseConnection::Use::Use(Use&& other) noexcept
    : m_held(std::exchange(other.m_held, false))
{
}

DatabaseConnection::Use& DatabaseConnection::Use::operator=(Use&& other) noexcept
{
    if (this != &other) {
        release();
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

DatabaseConnection::Use::~Use()
{
    release();
}

void DatabaseConnection::Use::release() noexcept
{
    if (!m_held)
        return;
    m_held = false;
    if (--useDepth == 0)
        fileGate().unlock_shared();
}

// ---- DatabaseConnection -------------------------------------------------------------

DatabaseConnection::DatabaseConnection(const QString& path, const QByteArray& key, SqlCipherDriver::OpenMode mode,
                                       const SqlCipherDriver::Options& options)
    : m_path(path)
    , m_key(key)
    , m_options(options)
{
    // Opening reads the file and makes its engine files: never while a
    // replacement moves them.
    const Use opening(*this);
    m_handle = SqlCipherDriver::open(path, key, mode, options);
    try {
        m_canonicalPath = canonicalPath(path);
        std::lock_guard<std::mutex> lock(registryMutex());
        registry().insert(this);
    } catch (...) {
        SqlCipherDriver::close(m_handle);
        throw;
    }
}

DatabaseConnection::~DatabaseConnection()
{
    // Held while closing, so that a replacement never sees this connection
    // gone from the list while its handle still holds the file.
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(this);
    m_replaced.store(false);
    close();
}

sqlite3* DatabaseConnection::handle() const
{
    if (m_replaced.load())
        Use reopened(*this);
    if (m_handle == nullptr)
        throw DatabaseException(QStringLiteral("The database connection is closed"), SQLITE_MISUSE);
    return m_handle;
}

void DatabaseConnection::reopenIfReplaced() const
{
    if (!m_replaced.load())
        return;
    m_handle = SqlCipherDriver::open(m_path, m_key, SqlCipherDriver::OpenMode::ExistingFile, m_options);
    m_replaced.store(false);
}

void DatabaseConnection::close() noexcept
{
    m_replaced.store(false);
    if (m_handle == nullptr)
        return;
    if (sqlite3_get_autocommit(m_handle) == 0)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    SqlCipherDriver::close(m_handle);
    m_handle = nullptr;
    m_transactionDepth = 0;
    m_rollbackOnly = false;
}

void DatabaseConnection::replaceFile(const QString& path, std::chrono::milliseconds wait,
                                     const std::function<void()>& move)
{
    if (useDepth > 0)
        throw DatabaseException(QStringLiteral("The database file cannot be replaced by a thread that uses it"),
                                SQLITE_MISUSE);
    std::unique_lock<std::shared_timed_mutex> exclusive(fileGate(), std::defer_lock);
    if (!exclusive.try_lock_for(wait))
        throw DatabaseException(QStringLiteral("The database stayed in use; its file was not replaced"), SQLITE_BUSY);
    const QString target = canonicalPath(path);
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (const DatabaseConnection* connection : registry()) {
            if (connection->m_handle == nullptr || target.isEmpty() || connection->m_canonicalPath != target)
                continue;
            SqlCipherDriver::close(connection->m_handle);
            connection->m_handle = nullptr;
            connection->m_replaced.store(true);
        }
    }
    // The last connection's close moved the log into the file and removed
    // it. A log that stays belongs to a handle outside this list; put under
    // the new file it would be read as part of it.
    if (QFileInfo::exists(path + QLatin1String("-wal"))) {
        logger()->error("The write-ahead log of {} stays after its connections closed; the file is not replaced",
                        path.toStdString());
        throw DatabaseException(QStringLiteral("The database's write-ahead log is held elsewhere"), SQLITE_BUSY);
    }
    // Without a log the shared index describes nothing; the next opening
    // makes it anew.
    const QString sharedIndex = path + QLatin1String("-shm");
    if (QFileInfo::exists(sharedIndex) && !QFile::remove(sharedIndex))
        logger()->warn("The shared index {} stays; the next opening rebuilds it", sharedIndex.toStdString());
    move();
}

void DatabaseConnection::execute(const QString& sql)
{
    const Use use(*this);
    const QByteArray text = sql.toUtf8();
    sqlite3* database = handle();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int resultCode = sqlite3_prepare_v2(database, text.constData(), text.size(), &statement, &tail);
    if (resultCode != SQLITE_OK)
        throw SqlCipherDriver::failure(database, resultCode, sql);
    if (statement == nullptr)
        return;
    if (!SqlCipherDriver::onlyCommentsFollow(database, tail, int(text.constData() + text.size() - tail))) {
        sqlite3_finalize(statement);
        throw DatabaseException(QStringLiteral("The statement text holds more than one statement"), SQLITE_MISUSE,
                                sql);
    }
    while ((resultCode = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (resultCode != SQLITE_DONE) {
        DatabaseException exception = SqlCipherDriver::failure(database, resultCode, sql);
        sqlite3_finalize(statement);
        throw exception;
    }
    sqlite3_finalize(statement);
}

void DatabaseConnection::executeScript(const QString& script)
{
    const Use use(*this);
    const QByteArray text = script.toUtf8();
    sqlite3* database = handle();
    const char* next = text.constData();
    const char* end = text.constData() + text.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int resultCode = sqlite3_prepare_v2(database, next, static_cast<int>(end - next), &statement, &tail);
        if (resultCode != SQLITE_OK)
            throw SqlCipherDriver::failure(database, resultCode, QString::fromUtf8(next, int(end - next)).left(200));
        // The engine reads no further than a NUL character, so the text
        // there would be prepared again and again.
        if (tail == next)
            throw DatabaseException(QStringLiteral("The script holds a NUL character"), SQLITE_ERROR);
        const QString sql = QString::fromUtf8(next, int(tail - next)).trimmed();
        next = tail;
        if (statement == nullptr) // only blanks or comments were left
            continue;
        while ((resultCode = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (resultCode != SQLITE_DONE) {
            DatabaseException exception = SqlCipherDriver::failure(database, resultCode, sql);
            sqlite3_finalize(statement);
            throw exception;
        }
        sqlite3_finalize(statement);
    }
}

void DatabaseConnection::releaseMemory()
{
    const Use use(*this);
    sqlite3_db_release_memory(handle());
}

qint64 DatabaseConnection::lastInsertRowId() const
{
    const Use use(*this);
    return sqlite3_last_insert_rowid(handle());
}

int DatabaseConnection::changes() const
{
    const Use use(*this);
    return sqlite3_changes(handle());
}
