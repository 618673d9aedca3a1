#include "database/DatabaseConnection.h"

#include "database/DatabaseException.h"

#include <sqlite3.h>

DatabaseConnection::DatabaseConnection(const QString& path, const QByteArray& key, SqlCipherDriver::OpenMode mode,
                                       const SqlCipherDriver::Options& options)
    : m_path(path)
    , m_handle(SqlCipherDriver::open(path, key, mode, options))
{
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
    if (sqlite3_get_autocommit(m_handle) == 0)
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    SqlCipherDriver::close(m_handle);
    m_handle = nullptr;
    m_transactionDepth = 0;
    m_rollbackOnly = false;
}

void DatabaseConnection::execute(const QString& sql)
{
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

qint64 DatabaseConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}

int DatabaseConnection::changes() const
{
    return sqlite3_changes(handle());
}
