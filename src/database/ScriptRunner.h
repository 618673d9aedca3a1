#pragma once

#include <QString>

#include <memory>

class DatabaseConnection;
class QTextStream;

// Runs SQL script text, statement by statement, on one connection: the
// runner of the database upgrade scripts.
//
// The text is read line by line (a line ends at LF, CR or CRLF). A line
// whose trimmed form begins with "--" is echoed to the log writer; an empty
// line or one beginning with "//" is skipped; a line that ends with the
// delimiter (or, with fullLineDelimiter, is only the delimiter) ends the
// statement, which is the lines so far, each followed by one blank, with the
// last line cut before the delimiter's last occurrence. Text other than
// blank, "--" and "//" lines after the last delimiter is a failure
// (DatabaseException, after "Error executing: " and that text went to the
// error writer), whatever stopOnError says. Each statement is echoed to the log writer
// before it runs, and the rows it returns after it (labels, then values,
// each followed by a tab; NULL as "null").
//
// autoCommit off: the whole script is one transaction (joining one already
// running on the connection), committed at the end and rolled back on a
// failure. On: each statement stands alone, committed by the engine (inside
// a transaction already running, the statements belong to it).
// stopOnError on: the first failing statement ends the run and its failure
// (DatabaseException) passes on after "Error executing: " and the statement,
// then the failure's text, went to the error writer. Off: the same two lines
// are written and the next statement runs.
//
// A runner belongs to the thread of its connection.
class ScriptRunner {
public:
    static inline const QString DEFAULT_DELIMITER = QStringLiteral(";");

    // The log writer and the error writer start as streams over the
    // process's standard output and standard error, flushed at the end of
    // each run.
    ScriptRunner(DatabaseConnection& connection, bool autoCommit, bool stopOnError);
    ~ScriptRunner();

    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void setDelimiter(const QString& delimiter, bool fullLineDelimiter);
    // nullptr switches the output off. The writer must outlive the runs.
    void setLogWriter(QTextStream* logWriter);
    void setErrorLogWriter(QTextStream* errorLogWriter);

    // Runs the whole text of the reader. DatabaseException and IOException
    // pass through unchanged; any other failure becomes std::runtime_error
    // "Error running script.  Cause: " and its text, with the failure nested.
    void runScript(QTextStream& reader);

private:
    const QString& getDelimiter() const { return m_delimiter; }
    void runStatements(QTextStream& reader);
    void executeCommand(const QString& command);
    void print(const QString& text);
    void println(const QString& text);
    void printlnError(const QString& text);
    void flush();

    DatabaseConnection& m_connection;
    bool m_autoCommit;
    bool m_stopOnError;
    std::unique_ptr<QTextStream> m_standardOutput;
    std::unique_ptr<QTextStream> m_standardError;
    QTextStream* m_logWriter;
    QTextStream* m_errorLogWriter;
    QString m_delimiter = DEFAULT_DELIMITER;
    bool m_fullLineDelimiter = false;
};
