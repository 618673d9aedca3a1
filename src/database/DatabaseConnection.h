#pragma once

#include "database/SqlCipherDriver.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

struct sqlite3;

// One open, keyed and configured handle on the database file. A connection
// belongs to one thread: the container hands each thread its own
// (SpringConfiguration::connection()), and only that thread may use it.
// Statements (DatabaseStatement) and transactions (DatabaseTransaction) are
// made on it and must not outlive it.
//
// Every statement and transaction of any connection of the process holds a
// use (Use) while it runs, so that one thread can have the process's
// database work to itself for a moment (alone()): a restore writes the
// whole file in one engine transaction, longer than any busy timeout, and
// the program's other threads wait for it there instead of failing.
class DatabaseConnection {
public:
    // This thread runs database work while one lives: alone() waits for it,
    // and it waits while alone() runs on another thread (under a Deadline,
    // at most until it, then throwing SQLITE_BUSY). Nested uses on one
    // thread count once.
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

    // While one lives, the calling thread's database work waits for the
    // others (the gate of alone(), the engine's lock that another
    // connection holds) until the deadline at the latest: the wait ends
    // there with DatabaseException SQLITE_BUSY, and the statement or the
    // transaction has not run. A process that answers requests for others
    // puts one around each request, so that a request whose sender has
    // given up on it is never carried out afterwards. Without one (the
    // program's own windows) work waits as long as the gate is closed and
    // for the lock as long as the connection's busy timeout. Nested, the
    // earlier deadline holds.
    class Deadline {
    public:
        explicit Deadline(std::chrono::steady_clock::time_point deadline);
        ~Deadline();
        Deadline(const Deadline&) = delete;
        Deadline& operator=(const Deadline&) = delete;

    private:
        std::optional<std::chrono::steady_clock::time_point> m_outer;
    };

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

    // Runs work on the calling thread while no other thread of the process
    // runs a statement or a transaction on any connection: waits (at most
    // wait) until the running ones have ended, and from the moment it
    // begins to wait, uses that other threads begin wait until work has
    // ended, so that a stream of short ones cannot keep it out. The calling
    // thread's own statements run freely inside work.
    // Throws DatabaseException: SQLITE_MISUSE on a thread with a use of its
    // own (it would wait for itself), SQLITE_BUSY when the running uses did
    // not end in time (work has not run); and whatever work throws.
    static void alone(std::chrono::milliseconds wait, const std::function<void()>& work);

private:
    friend class DatabaseTransaction;

    // Sets the engine's busy timeout to what the thread's deadline leaves
    // of the connection's own.
    void boundBusyWait() const;

    QString m_path;
    sqlite3* m_handle = nullptr;
    int m_busyTimeoutMilliseconds = 0;
    mutable int m_busyTimeoutInForce = 0;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
};
