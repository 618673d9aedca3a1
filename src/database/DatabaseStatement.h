#pragma once

#include "database/DatabaseConnection.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalised when it goes out of scope. Values are
// always bound, never written into the text. Parameters are numbered from 1
// as in the SQL text ("?1" or the n-th "?"); result columns from 0.
// Failures throw DatabaseException with the engine's message and the
// statement text; a bound value never appears in either.
//
// A statement belongs to the thread of its connection and must not outlive it.
class DatabaseStatement {
public:
    DatabaseStatement(DatabaseConnection& connection, const QString& sql);
    ~DatabaseStatement();

    DatabaseStatement(DatabaseStatement&& other) noexcept;
    DatabaseStatement& operator=(DatabaseStatement&& other) noexcept;
    DatabaseStatement(const DatabaseStatement&) = delete;
    DatabaseStatement& operator=(const DatabaseStatement&) = delete;

    int parameterCount() const;
    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    // A null QString binds NULL; an empty one binds the empty text.
    void bindText(int index, const QString& value);
    // A null QByteArray binds NULL; an empty one binds an empty blob.
    void bindBlob(int index, const QByteArray& value);

    // Runs to the next row: true while a row can be read, false when done.
    bool step();
    // Runs to the end, ignoring rows (INSERT, UPDATE, DELETE).
    void execute();
    // Makes the statement ready to run again, with every binding cleared.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int columnType(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;  // null QString for NULL
    QByteArray columnBlob(int column) const; // null QByteArray for NULL

    const QString& sql() const { return m_sql; }

private:
    void check(int resultCode) const;

    // Holds the connection's file in place while the statement lives.
    DatabaseConnection::Use m_use;
    sqlite3* m_database = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};
