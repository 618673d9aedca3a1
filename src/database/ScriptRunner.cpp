/*
 * Cuts a script into commands at its delimiter lines and runs them through the engine's C
 * interface. runScript() decides on the transaction and on the type of failure that leaves,
 * runStatements() gathers lines into a command, and executeCommand() prepares and steps each
 * statement the command holds. With stopOnError on, a failing command is reported in
 * runStatements(); with it off, in executeCommand(), so each such failure is written once. Output
 * collects in the two writers until the run ends, well or badly.
 */
#include "database/ScriptRunner.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseTransaction.h"
#include "database/SqlCipherDriver.h"
#include "exception/IOException.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

namespace {

// Without the characters of code 32 or below at either end.
QString trimmedLine(const QString& line)
{
    // Compares character codes, so control characters go too, but a no-break space stays, which
    // QString::trimmed() would remove.
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line.at(start).unicode() <= ' ')
        ++start;
    while (end > start && line.at(end - 1).unicode() <= ' ')
        --end;
    return line.mid(start, end - start);
}

} // namespace

// The two raw pointers take their values from the owned streams, which works because the class
// declares the streams first.
ScriptRunner::ScriptRunner(DatabaseConnection& connection, bool autoCommit, bool stopOnError)
    : m_connection(connection)
    , m_autoCommit(autoCommit)
    , m_stopOnError(stopOnError)
    , m_standardOutput(std::make_unique<QTextStream>(stdout))
    , m_standardError(std::make_unique<QTextStream>(stderr))
    , m_logWriter(m_standardOutput.get())
    , m_errorLogWriter(m_standardError.get())
{
}

// Defined here because the header only declares QTextStream, and destroying the owned streams
// needs the complete type.
ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::setDelimiter(const QString& delimiter, bool fullLineDelimiter)
{
    m_delimiter = delimiter;
    m_fullLineDelimiter = fullLineDelimiter;
}

void ScriptRunner::setLogWriter(QTextStream* logWriter)
{
    m_logWriter = logWriter;
}

void ScriptRunner::setErrorLogWriter(QTextStream* errorLogWriter)
{
    m_errorLogWriter = errorLogWriter;
}

void ScriptRunner::runScript(QTextStream& reader)
{
    try {
        if (m_autoCommit) {
            runStatements(reader);
        } else {
            // commit() is reached only when runStatements() returns. With stopOnError off a failed
            // statement does not throw, so the statements that succeeded are committed all the
            // same.
            DatabaseTransaction transaction(m_connection);
            runStatements(reader);
            transaction.commit();
        }
    } catch (const DatabaseException&) {
        // These two handlers stand before the general one, which would otherwise wrap such
        // failures and hide their type from the caller.
        throw;
    } catch (const IOException&) {
        throw;
    } catch (const std::exception& failure) {
        // The original failure stays reachable through std::rethrow_if_nested().
        std::throw_with_nested(
            std::runtime_error(std::string("Error running script.  Cause: ") + failure.what()));
    }
}

void ScriptRunner::runStatements(QTextStream& reader)
{
    // Empty means that no statement is open, which the check after the last line relies on. It
    // lives outside the try block so that the handlers can name the statement.
    std::optional<QString> command;
    try {
        // The whole text is read and checked before the first statement runs, so a read failure
        // leaves the database untouched by the script.
        const QString text = reader.readAll();
        if (reader.status() != QTextStream::Ok)
            throw IOException(QStringLiteral("The script cannot be read"));
        // CRLF stands first so that it matches as one line end, not as two with an empty line
        // between.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = text.split(lineEnd);
        for (const QString& line : lines) {
            const QString trimmed = trimmedLine(line);
            // Tested before the delimiter, so a comment line ending in ";" does not end a
            // statement. Comment and empty lines are left out even in the middle of one.
            if (trimmed.startsWith(QLatin1String("--"))) {
                println(trimmed);
            } else if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//"))) {
                continue;
            } else if ((!m_fullLineDelimiter && trimmed.endsWith(getDelimiter()))
                       || (m_fullLineDelimiter && trimmed == getDelimiter())) {
                // The lines "INSERT INTO t" and "VALUES (1);" give "INSERT INTO t VALUES (1) ".
                // The cut is made in the untrimmed line, so blanks after the delimiter go with it.
                command = command.value_or(QString()) + line.left(line.lastIndexOf(getDelimiter()))
                    + QLatin1Char(' ');
                executeCommand(*command);
                // Cleared only after success: when executeCommand() throws, the handlers below
                // still find the statement here.
                command.reset();
                QThread::yieldCurrentThread();
            } else {
                command = command.value_or(QString()) + line + QLatin1Char(' ');
            }
        }
        // A last statement without its delimiter is a broken script: running
        // the rest without it would let an upgrade count as done.
        if (command)
            throw DatabaseException(QStringLiteral("The script ends inside a statement that no delimiter ends"),
                                    SQLITE_ERROR, *command);
        flush();
    } catch (const DatabaseException& failure) {
        // "null" appears when the failure came while no statement was open, as when the script
        // cannot be read.
        printlnError(QStringLiteral("Error executing: ") + command.value_or(QStringLiteral("null")));
        printlnError(QString::fromUtf8(failure.what()));
        flush();
        throw;
    } catch (const IOException& failure) {
        printlnError(QStringLiteral("Error executing: ") + command.value_or(QStringLiteral("null")));
        printlnError(QString::fromUtf8(failure.what()));
        flush();
        throw;
    } catch (...) {
        flush();
        throw;
    }
}

void ScriptRunner::executeCommand(const QString& command)
{
    println(command);
    const QByteArray text = command.toUtf8();
    const DatabaseConnection::Use use(m_connection);
    sqlite3* handle = m_connection.handle();
    // Both pointers point into text, which must stay alive and unchanged until the loop ends.
    const char* next = text.constData();
    const char* end = next + text.size();
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        try {
            // Compiles only the first statement and sets tail behind it. A command can hold
            // several: "a; b;" on one line is cut at its last delimiter only, and the loop runs a,
            // then b.
            int resultCode = sqlite3_prepare_v2(handle, next, static_cast<int>(end - next), &statement, &tail);
            if (resultCode != SQLITE_OK)
                throw SqlCipherDriver::failure(handle, resultCode, command);
            // The engine reads no further than a NUL character, so the text
            // there would be prepared again and again.
            if (tail == next)
                throw DatabaseException(QStringLiteral("The statement holds a NUL character"), SQLITE_ERROR, command);
            // Moved on before the check below, so that its continue goes on with the rest. A null
            // statement means blanks or a comment, with nothing to run or finalize.
            next = tail;
            if (statement == nullptr)
                continue;
            // The first step stands outside the row loop so that a query without rows still prints
            // its labels, while a failed one prints none.
            resultCode = sqlite3_step(statement);
            const int columns = sqlite3_column_count(statement);
            if ((resultCode == SQLITE_ROW || resultCode == SQLITE_DONE) && columns > 0) {
                for (int column = 0; column < columns; ++column) {
                    const char* label = sqlite3_column_name(statement, column);
                    print((label != nullptr ? QString::fromUtf8(label) : QStringLiteral("null"))
                          + QLatin1Char('\t'));
                }
                println(QString());
            }
            while (resultCode == SQLITE_ROW) {
                for (int column = 0; column < columns; ++column) {
                    // The text is fetched before its length, because fetching may convert the
                    // value and the length must be that of the converted text. Passing the length
                    // keeps a value with a NUL character whole.
                    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    print((value != nullptr ? QString::fromUtf8(value, sqlite3_column_bytes(statement, column))
                                            : QStringLiteral("null"))
                          + QLatin1Char('\t'));
                }
                println(QString());
                resultCode = sqlite3_step(statement);
            }
            if (resultCode != SQLITE_DONE)
                throw SqlCipherDriver::failure(handle, resultCode, command);
            sqlite3_finalize(statement);
        } catch (const DatabaseException& failure) {
            // Finalizing a null pointer does nothing, so this also serves when preparing failed.
            sqlite3_finalize(statement);
            if (m_stopOnError)
                throw;
            printlnError(QStringLiteral("Error executing: ") + command);
            printlnError(QString::fromUtf8(failure.what()));
            // Gives up the rest of this command, while its earlier statements stay done; the
            // script goes on with the next command.
            return;
        }
    }
}

void ScriptRunner::print(const QString& text)
{
    if (m_logWriter != nullptr)
        *m_logWriter << text;
}

void ScriptRunner::println(const QString& text)
{
    // A plain line feed leaves the text in the stream's buffer; flush() sends it on at the end of
    // the run.
    if (m_logWriter != nullptr)
        *m_logWriter << text << '\n';
}

void ScriptRunner::printlnError(const QString& text)
{
    if (m_errorLogWriter != nullptr)
        *m_errorLogWriter << text << '\n';
}

void ScriptRunner::flush()
{
    if (m_logWriter != nullptr)
        m_logWriter->flush();
    if (m_errorLogWriter != nullptr)
        m_errorLogWriter->flush();
}
