#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

// Whole statements of a backup script, read and ready to run: what
// BackupScriptParser gives to BackupScriptRunner, on any thread.
struct BackupScriptBatch {
    struct Literal {
        enum class Kind { Null, Integer, Real, Text, Blob } kind = Kind::Null;
        // Where the value lies: in text (a real's digits, a text without
        // doubled quotes) or in decoded (a text with them, a blob's bytes).
        qsizetype offset = 0;
        qsizetype size = 0;
        bool decoded = false;
        bool negative = false;
        qint64 integer = 0;
    };
    struct Statement {
        // The statement as written, in text.
        qsizetype offset = 0;
        qsizetype size = 0;
        // A row of the backup's own form: its table as the script quotes
        // it, in text, and its literals; any other statement has none.
        bool row = false;
        qsizetype tableOffset = 0;
        qsizetype tableSize = 0;
        qsizetype firstLiteral = 0;
        qsizetype literals = 0;
    };

    QByteArray text;
    QByteArray decoded;
    std::vector<Literal> literals;
    std::vector<Statement> statements;

    bool isEmpty() const { return statements.empty(); }
};

// Cuts the text of a backup script, arriving in pieces of any size, into
// whole statements (a semicolon ends one only outside quotes and comments,
// and only where the engine agrees that the statement is complete: a
// trigger's body holds semicolons) and reads the literals of its rows, in
// batches of statements in the script's order.
//
// The rows of a backup are nearly all of one form, the one that the backup
// writes: INSERT INTO "table" VALUES(...) with plain literals (NULL,
// integers, decimal reals, quoted texts, X'...' blobs). Such a statement
// comes as a row with its literals checked and decoded; every other
// statement, and every row with a literal of another form, comes as
// written. It needs no engine handle, so that a thread of its own can read
// the script while another runs it.
class BackupScriptParser {
public:
    using BatchSink = std::function<void(BackupScriptBatch&& batch)>;

    explicit BackupScriptParser(BatchSink sink);

    // Rows of these tables (names as the backup quotes them: "table") in
    // the backup's own form are passed over: their content is built anew
    // after the script (the search indexes). Before the first add().
    void skipRowsOf(const QList<QByteArray>& quotedTables);

    // Gives the sink a batch whenever enough statements are read.
    void add(const char* data, qsizetype size);
    // Gives the sink what has been read, if anything.
    void flush();
    // After a flush(): whether nothing but blanks and comments is left over
    // at the end.
    bool finish() const;

private:
    enum class State { Code, SingleQuote, DoubleQuote, Backtick, Bracket, LineComment, BlockComment };

    void take(const char* text, qsizetype size);
    bool takeRow(const char* text, qsizetype size);

    BatchSink m_sink;
    QByteArray m_pending;
    qsizetype m_scanned = 0;
    State m_state = State::Code;
    char m_previous = 0;
    QList<QByteArray> m_skippedTables;
    BackupScriptBatch m_batch;
};
