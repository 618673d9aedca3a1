#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

struct sqlite3;
struct sqlite3_stmt;

// Runs the text of a backup script, arriving in pieces of any size, on one
// engine handle: it cuts the text into whole statements (a semicolon ends
// one only outside quotes and comments, and only where the engine agrees
// that the statement is complete: a trigger's body holds semicolons) and
// runs each in turn.
//
// The rows of a backup are nearly all of one form, the one that the backup
// writes: INSERT INTO "table" VALUES(...) with plain literals (NULL,
// integers, decimal reals, quoted texts, X'...' blobs). Such a statement runs
// through a prepared statement of the table, kept for the script, with its
// literals bound as the values that the engine's own reading of them gives;
// every other statement, and every row with a literal of another form, is
// prepared from its text as it stands. The result is the same either way.
//
// Statement texts hold patient data: they reach neither a failure's message
// nor the log. Failures of the engine are DatabaseException. The runner
// belongs to the thread of its handle, which must outlive it.
class BackupScriptRunner {
public:
    explicit BackupScriptRunner(sqlite3* handle);
    ~BackupScriptRunner();

    BackupScriptRunner(const BackupScriptRunner&) = delete;
    BackupScriptRunner& operator=(const BackupScriptRunner&) = delete;

    // Rows of these tables (names as the backup quotes them: "table") in
    // the backup's own form are passed over unread: their content is built
    // anew after the script (the search indexes). Before the first add().
    void skipRowsOf(const QList<QByteArray>& quotedTables);

    void add(const char* data, qsizetype size);
    // Whether nothing but blanks and comments is left over at the end.
    bool finish() const;

    // The time spent running statements other than rows, nearly all of it
    // the engine's building of the tables' indexes: for the restore's
    // account of where its time goes.
    qint64 otherStatementsNanoseconds() const { return m_otherStatementsNanoseconds; }

private:
    enum class State { Code, SingleQuote, DoubleQuote, Backtick, Bracket, LineComment, BlockComment };

    void run(const char* text, qsizetype size);
    bool runInsert(const char* text, qsizetype size);
    void runAsWritten(const char* text, qsizetype size);
    sqlite3_stmt* insertStatement(const QByteArray& table, int values);
    bool bindReal(sqlite3_stmt* statement, int index, const char* text, qsizetype size, bool negative);
    void clearInserts();

    sqlite3* m_handle;
    QByteArray m_pending;
    qsizetype m_scanned = 0;
    State m_state = State::Code;
    char m_previous = 0;
    // "table" (as quoted in the script) and the number of values, to its statement.
    QHash<QByteArray, sqlite3_stmt*> m_inserts;
    QList<QByteArray> m_skippedTables;
    qint64 m_otherStatementsNanoseconds = 0;
    sqlite3_stmt* m_realReading = nullptr;
    QByteArray m_text;
};
