/*
 * Lets nested scopes share one engine transaction through two fields of the connection: the depth
 * of open scopes and a rollback-only flag. The outermost scope sends BEGIN and ends with COMMIT or
 * ROLLBACK; inner ones only change the depth and, on failure, set the flag. Each scope lowers the
 * depth once, in commit() or in the destructor.
 */
#include "database/DatabaseTransaction.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "utility/Logging.h"

#include <sqlite3.h>

#include <memory>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("DatabaseTransaction");
    return log;
}

// Also runs from the destructor, possibly while another exception unwinds, so a failure is logged
// instead of thrown.
void rollback(DatabaseConnection& connection) noexcept
{
    if (!connection.isOpen())
        return;
    sqlite3* handle = connection.handle();
    // Some failures (a full disk, an I/O error) make the engine roll back by
    // itself; a second ROLLBACK would only fail.
    if (sqlite3_get_autocommit(handle) != 0)
        return;
    const int resultCode = sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    if (resultCode != SQLITE_OK)
        logger()->error("Rolling the transaction back failed: {}", sqlite3_errmsg(handle));
}

} // namespace

DatabaseTransaction::DatabaseTransaction(DatabaseConnection& connection, Mode mode)
    : m_connection(connection)
    , m_use(connection)
    , m_outermost(connection.m_transactionDepth == 0)
{
    if (m_outermost) {
        m_connection.execute(mode == Mode::Immediate ? QStringLiteral("BEGIN IMMEDIATE")
                                                     : QStringLiteral("BEGIN DEFERRED"));
        m_connection.m_rollbackOnly = false;
    }
    // Raised last: if BEGIN throws, no destructor runs and the depth is still right.
    ++m_connection.m_transactionDepth;
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (m_finished)
        return;
    --m_connection.m_transactionDepth;
    if (m_outermost) {
        rollback(m_connection);
        m_connection.m_rollbackOnly = false;
    } else {
        // The flag stays set even if later inner scopes commit.
        m_connection.m_rollbackOnly = true;
    }
}

void DatabaseTransaction::commit()
{
    if (m_finished)
        throw DatabaseException(QStringLiteral("The transaction scope has already ended"), SQLITE_MISUSE);
    // Set before anything below can throw, so the destructor does not lower the depth again.
    m_finished = true;
    --m_connection.m_transactionDepth;
    if (!m_outermost)
        return;

    if (m_connection.m_rollbackOnly) {
        rollback(m_connection);
        m_connection.m_rollbackOnly = false;
        throw DatabaseException(
            QStringLiteral("The transaction was rolled back because an inner part of it failed"), SQLITE_ABORT);
    }
    sqlite3* handle = m_connection.handle();
    const int resultCode = sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    if (resultCode != SQLITE_OK) {
        // The error is copied first, since the rollback would overwrite it.
        DatabaseException exception(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_extended_errcode(handle),
                                    QStringLiteral("COMMIT"));
        rollback(m_connection);
        throw exception;
    }
}
