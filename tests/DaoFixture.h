#pragma once

// What the tests of the patient and visit data access share: a container
// over a new database in a temporary folder (made the running one, so that
// instance() finds its objects), row counts, a counter of the statements run
// on the test thread's connection, and the error a call raised.

#include "bean/ApplicationState.h"
#include "database/dao/DataAccessObject.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/query/QueryExecution.h"
#include "database/SpringConfiguration.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/ErrorCode.h"
#include "exception/ValidationException.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace DaoFixture {

inline const QByteArray testKey = QByteArrayLiteral("clinical data access test key");

// One test's database. Destroying it stops the container.
class Database {
public:
    Database()
    {
        if (!m_folder.isValid())
            throw std::runtime_error("No temporary folder");
        m_container = std::make_shared<SpringConfiguration>(m_folder.filePath(QStringLiteral("data")), testKey);
        m_container->initialize();
        DataAccessObject::initializeSpringContainer(m_container);
    }
    ~Database()
    {
        DataAccessObject::shutdownSpringContainer();
        m_container.reset();
    }

    SpringConfiguration& container() { return *m_container; }
    DatabaseConnection& connection() { return m_container->connection(); }

    // The single number of a query such as "SELECT COUNT(*) FROM complaint
    // WHERE patient_visit_id = ?".
    qint64 number(const QString& sql, const QVariantList& values = {})
    {
        DatabaseStatement statement(connection(), sql);
        Query::bindValues(statement, values);
        if (!statement.step())
            throw std::runtime_error("The query gave no row");
        return statement.columnInt64(0);
    }
    qint64 rows(const QString& table) { return number(QStringLiteral("SELECT COUNT(*) FROM ") + table); }

    // Runs a statement with its values (a test's own fixture rows).
    void execute(const QString& sql, const QVariantList& values = {})
    {
        DatabaseStatement statement(connection(), sql);
        Query::bindValues(statement, values);
        statement.execute();
    }

private:
    QTemporaryDir m_folder;
    std::shared_ptr<SpringConfiguration> m_container;
};

// Records the text of every statement run on the connection while it lives
// (the engine's trace of statement starts), to show how many queries a call
// makes. Only one counter a connection at a time.
class StatementCounter {
public:
    explicit StatementCounter(DatabaseConnection& connection)
        : m_handle(connection.handle())
    {
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCounter::trace, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }

    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    const QStringList& statements() const { return m_statements; }

    // The SELECT statements that read the rows of table (named right after
    // the outermost FROM).
    int selectsFrom(const QString& table) const
    {
        int count = 0;
        for (const QString& statement : m_statements) {
            if (statement.startsWith(QStringLiteral("SELECT"))
                && statement.section(QStringLiteral(" FROM "), 1, 1).startsWith(table + QLatin1Char(' ')))
                ++count;
        }
        return count;
    }
    int selects() const
    {
        int count = 0;
        for (const QString& statement : m_statements)
            count += statement.startsWith(QStringLiteral("SELECT")) ? 1 : 0;
        return count;
    }
    void clear() { m_statements.clear(); }

private:
    static int trace(unsigned type, void* context, void* statement, void* text)
    {
        Q_UNUSED(statement);
        if (type == SQLITE_TRACE_STMT) {
            const char* sql = static_cast<const char*>(text);
            // Statements of triggers are reported as comments; none here.
            if (sql != nullptr && qstrncmp(sql, "--", 2) != 0)
                static_cast<StatementCounter*>(context)->m_statements.append(QString::fromUtf8(sql));
        }
        return 0;
    }

    sqlite3* m_handle;
    QStringList m_statements;
};

// The error a call raised: the code's constant name ("NAME_REQUIRED"), "key:"
// and the text key for a failure with a text key only, "" when it passed.
template <class Call>
QString failureOf(Call call)
{
    try {
        call();
    } catch (const ValidationException& failure) {
        if (failure.errorCode()) {
            if (failure.errorType() != ErrorType::BAD_REQUEST)
                return QStringLiteral("(not BAD_REQUEST)");
            if (failure.textKey() != textKey(*failure.errorCode()))
                return QStringLiteral("(text key is not the code's)");
            return Enums::name(*failure.errorCode());
        }
        return failure.textKey() ? QStringLiteral("key:") + value(*failure.textKey()) : QStringLiteral("(nothing)");
    }
    return QString();
}

// The English text the user sees for the failure of a call; "" when it passed.
template <class Call>
QString failureText(Call call)
{
    try {
        call();
    } catch (const ValidationException& failure) {
        return failure.textKey() ? ApplicationUtilities::text(*failure.textKey()) : QStringLiteral("(no text)");
    }
    return QString();
}

inline void useEnglishTexts()
{
    ApplicationState::textBundle(ApplicationState::defaultTextBundle());
}

} // namespace DaoFixture
