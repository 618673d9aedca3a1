#pragma once

#include "database/SqlCipherDriver.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

struct sqlite3;

// One open, keyed and configured handle on the database file. A connection
// belongs to one thread: the container hands each thread its own
// (SpringConfiguration::connection()), and only that thread may use it.
// Statements (DatabaseStatement) and transactions (DatabaseTransaction) are
// made on it and must not outlive it.
//
// The file under a connection can be replaced whole (replaceFile()): every
// statement, transaction and opening of any connection of the process holds
// a shared use of the files (Use) while it runs, the replacement waits until
// none runs, closes every connection on the file and puts the new file in
// place; each of those connections opens it again at its next use.
class DatabaseConnection {
public:
    // The files are in use by this thread while one lives: replaceFile()
    // waits for it. Nested uses on one thread count once. A closed-for-
    // replacement connection opens its file again when a use begins.
    class Use {
    public:
        explicit Use(const DatabaseConnection& connection);
        Use(Use&& other) noexcept;
        Use& operator=(Use&& other) noexcept;
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        void release() noexcept;
        bool m_held = false;
    };

    // Opens the file; throws DatabaseException (SQLITE_NOTADB for a key
    // that does not open it, SQLITE_CANTOPEN for a missing ExistingFile).
    DatabaseConnection(const QString& path, const QByteArray& key,
                       SqlCipherDriver::OpenMode mode = SqlCipherDriver::OpenMode::ExistingFile,
                       const SqlCipherDriver::Options& options = SqlCipherDriver::Options());
    ~DatabaseConnection();

    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // The engine handle; throws DatabaseException once the connection is
    // closed. A handle is valid only under a use (Use) of the connection.
    sqlite3* handle() const;
    const QString& path() const { return m_path; }
    // Open, or closed by replaceFile() and opened again at its next use.
    bool isOpen() const { return m_handle != nullptr || m_replaced.load(); }
    // Rolls back a transaction still running and releases the handle.
    void close() noexcept;

    // One statement without parameters (DDL, PRAGMA); rows are ignored. Only
    // blanks, comments and semicolons may follow it: any other text is a
    // DatabaseException (SQLITE_MISUSE) and nothing runs.
    void execute(const QString& sql);
    // A whole script of statements without parameters, run in order; the
    // first failure stops it. Comments and blank text are skipped.
    void executeScript(const QString& script);

    // Gives back the memory of the pages the connection holds decrypted and
    // does not use, after a pass over the whole file that filled its cache
    // with pages nobody will ask for soon.
    void releaseMemory();

    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Transaction state, kept here so that every scope on this connection
    // sees the same one (DatabaseTransaction is the only writer).
    bool inTransaction() const { return m_transactionDepth > 0; }
    int transactionDepth() const { return m_transactionDepth; }

    // Puts another file in the place of the database file at path: waits
    // (at most wait) until no connection of the process runs a statement or
    // a transaction and none is being opened, closes every connection on
    // path (the last one moves the write-ahead log into the file and removes
    // it), then runs move, which renames the new file over path. No other
    // use begins meanwhile. Each closed connection opens the file at path
    // again at its next use, whether move succeeded or not.
    // Throws DatabaseException: SQLITE_MISUSE on a thread with a use of its
    // own, SQLITE_BUSY when the uses did not end in time or the write-ahead
    // log stays (another handle holds it) — in both cases before anything
    // was moved; and whatever move throws.
    static void replaceFile(const QString& path, std::chrono::milliseconds wait, const std::function<void()>& move);

private:
    friend class DatabaseTransaction;

    // Opens the file again after replaceFile() closed it; under a use.
    void reopenIfReplaced() const;

    QString m_path;
    // The file as the replacement names it; empty for ":memory:".
    QString m_canonicalPath;
    // What opening the file again needs.
    QByteArray m_key;
    SqlCipherDriver::Options m_options;
    mutable sqlite3* m_handle = nullptr;
    // Closed by replaceFile(), to be opened again at the next use.
    mutable std::atomic<bool> m_replaced{false};
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
};
