#pragma once

#include "database/DatabaseConnection.h"

// A transaction scope on one connection. The outermost scope begins the
// engine transaction; scopes opened inside it join it. Only the outermost
// commit() writes. A scope that ends without commit() (an exception passed
// through it) rolls the whole transaction back: at once when it is the
// outermost, otherwise when the outermost ends, whose commit() then throws
// instead of committing the rest.
//
//   DatabaseTransaction transaction(configuration.connection());
//   ... statements, calls that open scopes of their own ...
//   transaction.commit();
//
// Used on the connection's own thread only.
class DatabaseTransaction {
public:
    enum class Mode {
        // Takes the write lock at once: a writer never fails half-way for
        // another connection's lock (the busy timeout waits for it).
        Immediate,
        // Takes locks as statements need them: for read-only work, which
        // then does not hold up writers on other threads.
        Deferred,
    };

    explicit DatabaseTransaction(DatabaseConnection& connection, Mode mode = Mode::Immediate);
    ~DatabaseTransaction();

    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    // Ends this scope successfully. Throws DatabaseException when the commit
    // fails (everything is then rolled back) or when an inner scope failed.
    void commit();

    bool isOutermost() const { return m_outermost; }

private:
    DatabaseConnection& m_connection;
    // The file stays in place from the first statement to the last.
    DatabaseConnection::Use m_use;
    bool m_outermost = false;
    bool m_finished = false;
};
