/*
 * Wraps one compiled SQLite statement: the constructor compiles the text, the bind calls fill its
 * parameters, step() or execute() runs it, and the column calls read the row that step() last
 * reached. Engine errors from compiling, binding and stepping become exceptions that carry the
 * statement text. Column values count only after step() has returned true and until the next
 * step() or reset(). To run again with new values, call reset() before binding.
 */
#include "database/DatabaseStatement.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/SqlCipherDriver.h"

#include <sqlite3.h>

#include <utility>

DatabaseStatement::DatabaseStatement(DatabaseConnection& connection, const QString& sql)
    : m_use(connection)
    , m_database(connection.handle())
    , m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int resultCode = sqlite3_prepare_v2(m_database, text.constData(), text.size(), &m_statement, &tail);
    if (resultCode != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw SqlCipherDriver::failure(m_database, resultCode, sql);
    }
    // Blank or comment-only text compiles with SQLITE_OK but gives no statement, so "-- note" ends
    // here.
    if (m_statement == nullptr)
        throw DatabaseException(QStringLiteral("The statement text holds no statement"), SQLITE_MISUSE, sql);
    // A second statement after the first would be silently ignored; what
    // follows may only be blanks, comments and semicolons.
    if (!SqlCipherDriver::onlyCommentsFollow(m_database, tail, int(text.constData() + text.size() - tail))) {
        // A constructor that throws gets no destructor call, so the handle must be released here.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw DatabaseException(QStringLiteral("The statement text holds more than one statement"),
                                SQLITE_MISUSE, sql);
    }
}

DatabaseStatement::~DatabaseStatement()
{
    sqlite3_finalize(m_statement);
}

DatabaseStatement::DatabaseStatement(DatabaseStatement&& other) noexcept
    : m_use(std::move(other.m_use))
    , m_database(std::exchange(other.m_database, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_sql(std::move(other.m_sql))
{
}

DatabaseStatement& DatabaseStatement::operator=(DatabaseStatement&& other) noexcept
{
    if (this != &other) {
        // The old statement goes before m_use is replaced, while its own connection's file is
        // still held. Without the self check above, the finalised handle would be kept and used
        // again.
        sqlite3_finalize(m_statement);
        m_use = std::move(other.m_use);
        m_database = std::exchange(other.m_database, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void DatabaseStatement::check(int resultCode) const
{
    if (resultCode != SQLITE_OK)
        throw SqlCipherDriver::failure(m_database, resultCode, m_sql);
}

int DatabaseStatement::parameterCount() const
{
    // This is the highest parameter number, not how many are written: "?1, ?5" gives 5.
    return sqlite3_bind_parameter_count(m_statement);
}

void DatabaseStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
}

void DatabaseStatement::bindInt64(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
}

void DatabaseStatement::bindDouble(int index, double value)
{
    // SQLite stores a NaN as NULL.
    check(sqlite3_bind_double(m_statement, index, value));
}

void DatabaseStatement::bindText(int index, const QString& value)
{
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    // This buffer dies on return, so SQLITE_TRANSIENT below makes the engine take its own copy.
    const QByteArray text = value.toUtf8();
    // constData() of an empty array is "", never null: binds the empty text.
    check(sqlite3_bind_text(m_statement, index, text.constData(), text.size(), SQLITE_TRANSIENT));
}

void DatabaseStatement::bindBlob(int index, const QByteArray& value)
{
    if (value.isNull()) {
        bindNull(index);
        return;
    }
    // sqlite3_bind_blob() with a null pointer would bind NULL instead.
    if (value.isEmpty()) {
        check(sqlite3_bind_zeroblob(m_statement, index, 0));
        return;
    }
    check(sqlite3_bind_blob(m_statement, index, value.constData(), value.size(), SQLITE_TRANSIENT));
}

bool DatabaseStatement::step()
{
    const int resultCode = sqlite3_step(m_statement);
    if (resultCode == SQLITE_ROW)
        return true;
    if (resultCode == SQLITE_DONE)
        return false;
    // Built before the reset, while the connection still holds this step's error.
    DatabaseException exception = SqlCipherDriver::failure(m_database, resultCode, m_sql);
    // Leave the statement reusable and release its read lock.
    sqlite3_reset(m_statement);
    throw exception;
}

void DatabaseStatement::execute()
{
    while (step()) {
    }
}

// A statement that has been stepped refuses new bindings with SQLITE_MISUSE until it is reset,
// even when it ran to its end.
void DatabaseStatement::reset()
{
    // The return value repeats the last step's failure, already thrown.
    sqlite3_reset(m_statement);
    // sqlite3_reset() keeps the bindings; clearing them makes a parameter left unbound in the next
    // run NULL instead of the previous run's value.
    sqlite3_clear_bindings(m_statement);
}

int DatabaseStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString DatabaseStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool DatabaseStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int DatabaseStatement::columnType(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

qint64 DatabaseStatement::columnInt64(int column) const
{
    // NULL reads as 0 here, so ask isNull() first where the two differ.
    return sqlite3_column_int64(m_statement, column);
}

double DatabaseStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString DatabaseStatement::columnText(int column) const
{
    if (isNull(column))
        return QString();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // Asked after sqlite3_column_text(), which may convert the value: the count is then that of
    // the UTF-8 text.
    const int bytes = sqlite3_column_bytes(m_statement, column);
    if (text == nullptr || bytes == 0)
        return QString(QLatin1String(""));
    return QString::fromUtf8(text, bytes);
}

QByteArray DatabaseStatement::columnBlob(int column) const
{
    if (isNull(column))
        return QByteArray();
    const void* data = sqlite3_column_blob(m_statement, column);
    const int bytes = sqlite3_column_bytes(m_statement, column);
    // SQLite returns a null pointer for an empty blob too; NULL was ruled out above, so this gives
    // an empty, non-null array.
    if (data == nullptr || bytes == 0)
        return QByteArray("", 0);
    return QByteArray(static_cast<const char*>(data), bytes);
}
