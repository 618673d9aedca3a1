#pragma once

#include "database/SqlCipherDriver.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

// One open, keyed and configured handle on the database file. A connection
// belongs to one thread: the container hands each thread its own
// (SpringConfiguration::connection()), and only that thread may use it.
// Statements (DatabaseStatement) and transactions (DatabaseTransaction) are
// made on it and must not outlive it.
class DatabaseConnection {
public:
    // Opens the file; throws DatabaseException (SQLITE_NOTADB for a key
    // that does not open it, SQLITE_CANTOPEN for a missing ExistingFile).
    DatabaseConnection(const QString& path, const QByteArray& key,
                       SqlCipherDriver::OpenMode mode = SqlCipherDriver::OpenMode::ExistingFile,
                       const SqlCipherDriver::Options& options = SqlCipherDriver::Options());
    ~DatabaseConnection();

    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // The engine handle; throws DatabaseException once the connection is closed.
    sqlite3* handle() const;
    const QString& path() const { return m_path; }
    bool isOpen() const { return m_handle != nullptr; }
    // Rolls back a transaction still running and releases the handle.
    void close() noexcept;

    // One statement without parameters (DDL, PRAGMA); rows are ignored. Only
    // blanks, comments and semicolons may follow it: any other text is a
    // DatabaseException (SQLITE_MISUSE) and nothing runs.
    void execute(const QString& sql);
    // A whole script of statements without parameters, run in order; the
    // first failure stops it. Comments and blank text are skipped.
    void executeScript(const QString& script);

    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Transaction state, kept here so that every scope on this connection
    // sees the same one (DatabaseTransaction is the only writer).
    bool inTransaction() const { return m_transactionDepth > 0; }
    int transactionDepth() const { return m_transactionDepth; }

private:
    friend class DatabaseTransaction;

    QString m_path;
    sqlite3* m_handle = nullptr;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
};
