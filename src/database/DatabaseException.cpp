/*
 * Stores the result code and the statement beside the message and classifies a failure by that
 * code.
 */
#include "database/DatabaseException.h"

#include <sqlite3.h>

DatabaseException::DatabaseException(const QString& message, int resultCode, const QString& sql)
    : std::runtime_error(message.toStdString())
    , m_resultCode(resultCode)
    , m_sql(sql)
{
}

bool DatabaseException::isKeyTaken() const
{
    return m_resultCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool DatabaseException::isBusy() const
{
    // Compares the low byte, so extended forms count too: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    return primaryResultCode() == SQLITE_BUSY;
}

bool DatabaseException::isStillReferredTo() const
{
    return m_resultCode == SQLITE_CONSTRAINT_FOREIGNKEY;
}
