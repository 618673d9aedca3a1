/*
 * Runs the statements of a backup script on an open SQLite handle, in the script's order. Text
 * comes in either through add() and finish(), which read and run it on the calling thread, or
 * through runFrom(), where a producer cuts it into batches while the caller runs them. Both ways
 * end in run(), which binds a row's literals to a kept INSERT and gives any other statement to the
 * engine as written. Failures surface as exceptions, and no transaction is opened or rolled back
 * here beyond what the script itself does.
 */
#include "database/dao/BackupScriptRunner.h"

#include "database/DatabaseException.h"
#include "database/SqlCipherDriver.h"
#include "utility/HandOverQueue.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <optional>

namespace {

// Goes with each failure raised here in place of the statement's own text.
const QString description()
{
    return QStringLiteral("(a statement of the backup script)");
}

// Batches on their way from the reading thread to the running one; a few
// at most, so that reading never runs far ahead in memory.
constexpr size_t pendingBatches = 4;

} // namespace

// The sink runs each batch at once, inside the add() or finish() that completed it, so a failing
// statement throws out of that call.
BackupScriptRunner::BackupScriptRunner(sqlite3* handle)
    : m_handle(handle)
    , m_parser([this](BackupScriptBatch&& batch) { run(batch); })
{
}

BackupScriptRunner::~BackupScriptRunner()
{
    // Only the prepared statements are released; the handle is not closed here.
    clearInserts();
    sqlite3_finalize(m_realReading);
}

void BackupScriptRunner::skipRowsOf(const QList<QByteArray>& quotedTables)
{
    // Kept here as well because runFrom() reads with a parser of its own, which needs the same
    // list before its first piece.
    m_skippedTables = quotedTables;
    m_parser.skipRowsOf(quotedTables);
}

void BackupScriptRunner::add(const char* data, qsizetype size)
{
    m_parser.add(data, size);
    // Without this, statements would wait until a batch is full; so those completed by this piece
    // have run on return, and only an unfinished tail stays in the parser.
    m_parser.flush();
}

// False when the text ends inside a statement, such as INSERT INTO "t" VALUES(1 with no end; that
// remainder is not run.
bool BackupScriptRunner::finish()
{
    m_parser.flush();
    return m_parser.finish();
}

bool BackupScriptRunner::runFrom(const std::function<void(const PieceSink& sink)>& source)
{
    // Set as the producer's last step, so it stays false if the source throws, and read only once
    // the queue has run out.
    bool finished = false;
    HandOverQueue<BackupScriptBatch> queue(pendingBatches);
    queue.startProducer([this, &source, &queue, &finished] {
        BackupScriptParser parser([&queue](BackupScriptBatch&& batch) { queue.give(std::move(batch)); });
        parser.skipRowsOf(m_skippedTables);
        source([&parser](const char* data, qsizetype size) { parser.add(data, size); });
        parser.flush();
        finished = parser.finish();
    });
    // The script's statements run in this loop, on the caller's side; the producer never touches
    // m_handle.
    while (const std::optional<BackupScriptBatch> batch = queue.pop())
        run(*batch);
    queue.raiseFailure();
    return finished;
}

void BackupScriptRunner::run(const BackupScriptBatch& batch)
{
    for (const BackupScriptBatch::Statement& statement : batch.statements) {
        // A row that runRow() declines falls through and runs from its original text, in its own
        // place in the order.
        if (statement.row && runRow(batch, statement))
            continue;
        // A statement of another kind may change the tables that the kept
        // statements were prepared for.
        clearInserts();
        // Counts rows that fell back to their text too, but not the rows that were bound.
        QElapsedTimer timer;
        timer.start();
        runAsWritten(batch.text.constData() + statement.offset, statement.size);
        m_otherStatementsNanoseconds += timer.nsecsElapsed();
    }
}

// False (and nothing done) for a row whose literal the engine would read
// otherwise than bound: it then runs as written.
bool BackupScriptRunner::runRow(const BackupScriptBatch& batch, const BackupScriptBatch::Statement& row)
{
    using Literal = BackupScriptBatch::Literal;
    sqlite3_stmt* statement = insertStatement(
        QByteArray::fromRawData(batch.text.constData() + row.tableOffset, row.tableSize), static_cast<int>(row.literals));
    for (qsizetype index = 0; index < row.literals; ++index) {
        const Literal& literal = batch.literals[static_cast<size_t>(row.firstLiteral + index)];
        const int parameter = static_cast<int>(index) + 1;
        // Both arrays stay as they are until the statement has run.
        const char* value = (literal.decoded ? batch.decoded.constData() : batch.text.constData()) + literal.offset;
        int resultCode = SQLITE_OK;
        switch (literal.kind) {
        case Literal::Kind::Null:
            resultCode = sqlite3_bind_null(statement, parameter);
            break;
        case Literal::Kind::Integer:
            resultCode = sqlite3_bind_int64(statement, parameter, literal.integer);
            break;
        case Literal::Kind::Real:
            if (!bindReal(statement, parameter, value, literal.size, literal.negative)) {
                // Earlier parameters may already point into the batch, and the kept statement
                // outlives it.
                sqlite3_clear_bindings(statement);
                return false;
            }
            break;
        case Literal::Kind::Text:
            resultCode = sqlite3_bind_text64(statement, parameter, value, static_cast<sqlite3_uint64>(literal.size),
                                             SQLITE_STATIC, SQLITE_UTF8);
            break;
        case Literal::Kind::Blob:
            resultCode = sqlite3_bind_blob64(statement, parameter, value, static_cast<sqlite3_uint64>(literal.size),
                                             SQLITE_STATIC);
            break;
        }
        if (resultCode != SQLITE_OK) {
            sqlite3_clear_bindings(statement);
            throw SqlCipherDriver::failure(m_handle, resultCode, description());
        }
    }
    const int resultCode = sqlite3_step(statement);
    // Reset before the result is looked at, so that the kept statement is ready for the next row
    // even after a failure; clearing drops the pointers into the batch.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (resultCode != SQLITE_DONE)
        throw SqlCipherDriver::failure(m_handle, resultCode, description());
    return true;
}

// The value that the engine's reading of the decimal text gives, as a
// literal of the script would; the sign applies afterwards, as the minus
// of the literal does.
bool BackupScriptRunner::bindReal(sqlite3_stmt* statement, int index, const char* text, qsizetype size, bool negative)
{
    // Prepared on first use and kept until the destructor. It names no table, so clearInserts()
    // can leave it alone.
    if (m_realReading == nullptr) {
        const int resultCode = sqlite3_prepare_v2(m_handle, "SELECT CAST(?1 AS REAL)", -1, &m_realReading, nullptr);
        if (resultCode != SQLITE_OK)
            throw SqlCipherDriver::failure(m_handle, resultCode, description());
    }
    sqlite3_bind_text64(m_realReading, 1, text, static_cast<sqlite3_uint64>(size), SQLITE_STATIC, SQLITE_UTF8);
    const bool read = sqlite3_step(m_realReading) == SQLITE_ROW && sqlite3_column_type(m_realReading, 0) == SQLITE_FLOAT;
    const double value = read ? sqlite3_column_double(m_realReading, 0) : 0.0;
    sqlite3_reset(m_realReading);
    sqlite3_clear_bindings(m_realReading);
    if (!read)
        return false;
    const int resultCode = sqlite3_bind_double(statement, index, negative ? -value : value);
    if (resultCode != SQLITE_OK)
        throw SqlCipherDriver::failure(m_handle, resultCode, description());
    return true;
}

sqlite3_stmt* BackupScriptRunner::insertStatement(const QByteArray& table, int values)
{
    if (m_lastInsert != nullptr && values == m_lastValues && table == m_lastTable)
        return m_lastInsert;
    // The count belongs to the key because the SQL has one placeholder per value: "t" with 2
    // values gives the key "t" 2 and INSERT INTO "t" VALUES(?,?).
    const QByteArray key = table + ' ' + QByteArray::number(values);
    const auto found = m_inserts.constFind(key);
    if (found != m_inserts.cend()) {
        // A deep copy, since the caller's table only wraps the batch's text and would dangle once
        // that batch is gone.
        m_lastTable = QByteArray(table.constData(), table.size());
        m_lastValues = values;
        m_lastInsert = found.value();
        return m_lastInsert;
    }
    QByteArray sql = "INSERT INTO " + table + " VALUES(";
    for (int value = 0; value < values; ++value)
        sql += value == 0 ? "?" : ",?";
    sql += ')';
    sqlite3_stmt* statement = nullptr;
    const int resultCode = sqlite3_prepare_v2(m_handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    if (resultCode != SQLITE_OK)
        throw SqlCipherDriver::failure(m_handle, resultCode, description());
    m_inserts.insert(key, statement);
    m_lastTable = QByteArray(table.constData(), table.size());
    m_lastValues = values;
    m_lastInsert = statement;
    return statement;
}

void BackupScriptRunner::clearInserts()
{
    for (sqlite3_stmt* statement : std::as_const(m_inserts))
        sqlite3_finalize(statement);
    m_inserts.clear();
    // The null pointer alone disables the shortcut in insertStatement(); the remembered table and
    // count may stay stale.
    m_lastInsert = nullptr;
}

void BackupScriptRunner::runAsWritten(const char* text, qsizetype size)
{
    const char* next = text;
    const char* end = next + size;
    // One prepare compiles a single statement and leaves tail behind it, so the loop goes on until
    // the text is used up.
    while (next < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        int resultCode = sqlite3_prepare_v2(m_handle, next, static_cast<int>(end - next), &statement, &tail);
        if (resultCode != SQLITE_OK)
            throw SqlCipherDriver::failure(m_handle, resultCode, description());
        // The engine reads no further than a NUL character, so the text
        // there would be prepared again and again.
        if (tail == next)
            throw DatabaseException(QStringLiteral("The statement holds a NUL character"), SQLITE_ERROR, description());
        next = tail;
        // Blanks or a comment alone compile to no statement, which is not an error.
        if (statement == nullptr)
            continue;
        // Rows that a statement returns are stepped through and dropped; only reaching SQLITE_DONE
        // counts as success.
        while ((resultCode = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (resultCode != SQLITE_DONE) {
            DatabaseException failure = SqlCipherDriver::failure(m_handle, resultCode, description());
            // Finalized before the throw, as nothing else holds this statement.
            sqlite3_finalize(statement);
            throw failure;
        }
        sqlite3_finalize(statement);
    }
}
