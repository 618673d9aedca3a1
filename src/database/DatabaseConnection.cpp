/*
 * Runs SQL text on one keyed SQLite handle and decides, through a gate shared by the whole
 * process, which threads may do database work. The first Use on a thread waits for the gate and is
 * counted there; alone() closes the gate, waits for the count to reach zero, runs its work and
 * opens the gate again. A Deadline limits both the wait at the gate and the engine's wait for a
 * lock. The gate is guarded by its mutex, while the nesting depth, the alone flag and the deadline
 * belong to each thread.
 */
#include "database/DatabaseConnection.h"

#include "database/DatabaseException.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// Who runs database work: the threads inside a use, and the one thread, if
// any, that has asked to run alone. A thread that asks to run alone closes
// the gate at once, so the threads that come later wait behind it rather
// than ahead of it.
struct Gate {
    std::mutex mutex;
    // Serves two kinds of waiters, those waiting for the gate to open and the one waiting for
    // users to reach 0, so it is signalled with notify_all.
    std::condition_variable changed;
    // Counts threads, not Use objects: a thread with three nested uses adds 1.
    int users = 0;
    bool closed = false;
};

Gate& gate()
{
    static Gate instance;
    return instance;
}

// Only the steps from 0 to 1 and back to 0 touch the gate. A nested use must not wait there,
// because alone() may already be waiting for this thread's outer use to end.
thread_local int useDepth = 0;
// Set on the thread inside alone(): its own uses pass the closed gate.
thread_local bool runningAlone = false;
// The thread's Deadline, if any.
thread_local std::optional<std::chrono::steady_clock::time_point> threadDeadline;

DatabaseException stayedInUse()
{
    return DatabaseException(QStringLiteral("The database stayed in use"), SQLITE_BUSY);
}

} // namespace

// ---- Deadline ---------------------------------------------------------------------

DatabaseConnection::Deadline::Deadline(std::chrono::steady_clock::time_point deadline)
    : m_outer(threadDeadline)
{
    // An inner deadline can only shorten the wait: with 5 s left outside, an inner 10 s stays 5 s,
    // and an inner 2 s gives 2 s.
    threadDeadline = m_outer ? std::min(*m_outer, deadline) : deadline;
}

DatabaseConnection::Deadline::~Deadline()
{
    // Restores the value found at construction, so nested deadlines must end in reverse order.
    threadDeadline = m_outer;
}

// ---- Use --------------------------------------------------------------------------

DatabaseConnection::Use::Use(const DatabaseConnection& connection)
{
    if (useDepth == 0 && !runningAlone) {
        Gate& shared = gate();
        std::unique_lock<std::mutex> lock(shared.mutex);
        const auto open = [&shared] { return !shared.closed; };
        // The condition is tested before any sleep, so an open gate is passed even when the
        // deadline has gone by. A timeout throws before anything is counted and leaves nothing to
        // undo.
        if (!threadDeadline)
            shared.changed.wait(lock, open);
        else if (!shared.changed.wait_until(lock, *threadDeadline, open))
            throw stayedInUse();
        ++shared.users;
    }
    ++useDepth;
    m_held = true;
    // Done for nested uses too, so a Deadline that began or ended since the last use takes effect
    // on this connection.
    connection.boundBusyWait();
}

DatabaseConnection::Use::Use(Use&& other) noexcept
    : m_held(std::exchange(other.m_held, false))
{
}

DatabaseConnection::Use& DatabaseConnection::Use::operator=(Use&& other) noexcept
{
    if (this != &other) {
        // If both objects hold a use on this thread, the depth is at least 2, so this release does
        // not take the thread out of the gate's count.
        release();
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

DatabaseConnection::Use::~Use()
{
    release();
}

// Must run on the thread that made the use, since useDepth is that thread's own. The flag is
// cleared first, so a second call does nothing.
void DatabaseConnection::Use::release() noexcept
{
    if (!m_held)
        return;
    m_held = false;
    // Uses made inside alone() were never added to users, so they are not taken off either.
    if (--useDepth == 0 && !runningAlone) {
        Gate& shared = gate();
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (--shared.users == 0)
            shared.changed.notify_all();
    }
}

// ---- DatabaseConnection -------------------------------------------------------------

DatabaseConnection::DatabaseConnection(const QString& path, const QByteArray& key, SqlCipherDriver::OpenMode mode,
                                       const SqlCipherDriver::Options& options)
    : m_path(path)
    , m_handle(SqlCipherDriver::open(path, key, mode, options))
    , m_busyTimeoutMilliseconds(options.busyTimeoutMilliseconds)
    , m_busyTimeoutInForce(options.busyTimeoutMilliseconds)
{
}

void DatabaseConnection::boundBusyWait() const
{
    if (m_handle == nullptr)
        return;
    int wanted = m_busyTimeoutMilliseconds;
    if (threadDeadline) {
        // Rounded up, so that 0.4 ms left becomes 1 and not 0, which would end the engine's
        // waiting early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*threadDeadline - std::chrono::steady_clock::now());
        // With a timeout of 5000, 1200 ms left gives 1200 and 8000 ms left gives 5000. A deadline
        // already past gives 0, and the engine then reports a lock at once.
        wanted = static_cast<int>(std::clamp<qint64>(left.count(), 0, m_busyTimeoutMilliseconds));
    }
    if (wanted != m_busyTimeoutInForce) {
        sqlite3_busy_timeout(m_handle, wanted);
        m_busyTimeoutInForce = wanted;
    }
}

DatabaseConnection::~DatabaseConnection()
{
    close();
}

sqlite3* DatabaseConnection::handle() const
{
    if (m_handle == nullptr)
        throw DatabaseException(QStringLiteral("The database connection is closed"), SQLITE_MISUSE);
    return m_handle;
}

void DatabaseConnection::close() noexcept
{
    if (m_handle == nullptr)
        return;
    // Autocommit is off while a transaction is open. Asking the engine also finds one begun by
    // plain SQL through execute(), which m_transactionDepth does not count.
    if (sqlite3_get_autocommit(m_handle) == 0)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    SqlCipherDriver::close(m_handle);
    m_handle = nullptr;
    m_transactionDepth = 0;
    m_rollbackOnly = false;
}

void DatabaseConnection::alone(std::chrono::milliseconds wait, const std::function<void()>& work)
{
    if (useDepth > 0)
        throw DatabaseException(QStringLiteral("A thread that runs database work cannot wait for the others to end"),
                                SQLITE_MISUSE);
    Gate& shared = gate();
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        auto deadline = std::chrono::steady_clock::now() + wait;
        if (threadDeadline)
            deadline = std::min(deadline, *threadDeadline);
        // Made while the gate is still open: building the message can itself throw, and after the
        // closing that would leave the gate shut.
        const DatabaseException busy = stayedInUse();
        // Another thread alone comes first; the time spent behind it counts.
        if (!shared.changed.wait_until(lock, deadline, [&shared] { return !shared.closed; }))
            throw busy;
        // The wait returns with the mutex held, so no other thread can enter or close the gate
        // between the test and this line.
        shared.closed = true;
        if (!shared.changed.wait_until(lock, deadline, [&shared] { return shared.users == 0; })) {
            // Without this reopening, the threads that queued up behind the closed gate would stay
            // there.
            shared.closed = false;
            shared.changed.notify_all();
            throw busy;
        }
    }
    // From here this thread's uses skip both the wait and the count. A use made inside work must
    // also end inside it, and work must not call alone() again, as it would wait for its own gate.
    runningAlone = true;
    const auto reopen = [&shared] {
        runningAlone = false;
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.closed = false;
        shared.changed.notify_all();
    };
    try {
        work();
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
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
    // The text held only blanks or comments, so there is nothing to run or finalize.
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
        // Built before the statement is finalized, because finalizing can change the error that
        // the handle reports.
        DatabaseException exception = SqlCipherDriver::failure(database, resultCode, sql);
        sqlite3_finalize(statement);
        throw exception;
    }
    sqlite3_finalize(statement);
}

void DatabaseConnection::executeScript(const QString& script)
{
    // One use spans the whole script, so alone() on another thread cannot start between two
    // statements. No transaction is opened here: when the third statement fails, the first two
    // stay unless the caller's transaction undoes them.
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
        // Cut out before next moves on, so that a failure names this statement alone and not the
        // rest of the script.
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
