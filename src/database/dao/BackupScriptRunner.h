#pragma once

#include "database/dao/BackupScriptParser.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// Runs the text of a backup script on one engine handle, statement by
// statement in the script's order, as BackupScriptParser cuts and reads it.
// A row of the backup's own form runs through a prepared statement of its
// table, kept for the script, with its literals bound as the values that the
// engine's own reading of them gives; every other statement, and every row
// with a literal the engine would read otherwise, is prepared from its text
// as it stands. The result is the same either way.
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

    // The text cut and run on the caller's thread.
    void add(const char* data, qsizetype size);
    // Whether nothing but blanks and comments is left over at the end.
    bool finish();

    // The whole script, which the source gives to the sink it is handed in
    // pieces: it is cut and read on a thread of its own while its
    // statements run on the caller's. Whether it ended as finish() says; a
    // failure of either side ends both and is thrown here, as it was
    // thrown there.
    using PieceSink = std::function<void(const char* data, qsizetype size)>;
    bool runFrom(const std::function<void(const PieceSink& sink)>& source);

    // The time spent running statements other than rows, nearly all of it
    // the engine's building of the tables' indexes: for the restore's
    // account of where its time goes.
    qint64 otherStatementsNanoseconds() const { return m_otherStatementsNanoseconds; }

private:
    void run(const BackupScriptBatch& batch);
    bool runRow(const BackupScriptBatch& batch, const BackupScriptBatch::Statement& row);
    void runAsWritten(const char* text, qsizetype size);
    sqlite3_stmt* insertStatement(const QByteArray& table, int values);
    bool bindReal(sqlite3_stmt* statement, int index, const char* text, qsizetype size, bool negative);
    void clearInserts();

    sqlite3* m_handle;
    QList<QByteArray> m_skippedTables;
    BackupScriptParser m_parser;
    // "table" (as quoted in the script) and the number of values, to its statement.
    QHash<QByteArray, sqlite3_stmt*> m_inserts;
    // The last one used, found again without a lookup for the rows after it.
    QByteArray m_lastTable;
    int m_lastValues = -1;
    sqlite3_stmt* m_lastInsert = nullptr;
    qint64 m_otherStatementsNanoseconds = 0;
    sqlite3_stmt* m_realReading = nullptr;
};
