#include "database/dao/BackupScriptRunner.h"

#include "database/DatabaseException.h"
#include "database/SqlCipherDriver.h"

#include <QElapsedTimer>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const QString description()
{
    return QStringLiteral("(a statement of the backup script)");
}

bool isBlank(char character)
{
    return character == ' ' || character == '\n' || character == '\r' || character == '\t';
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

int hexValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

// The characters that may change the state of the cutting in code.
bool isSignificantInCode(char character)
{
    switch (character) {
    case '\'':
    case '"':
    case '`':
    case '[':
    case '-':
    case '*':
    case '/':
    case ';':
        return true;
    default:
        return false;
    }
}

bool startsWith(const char* text, const char* end, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return static_cast<size_t>(end - text) >= length && std::memcmp(text, prefix, length) == 0;
}

} // namespace

BackupScriptRunner::BackupScriptRunner(sqlite3* handle)
    : m_handle(handle)
{
}

BackupScriptRunner::~BackupScriptRunner()
{
    clearInserts();
    sqlite3_finalize(m_realReading);
}

void BackupScriptRunner::skipRowsOf(const QList<QByteArray>& quotedTables)
{
    m_skippedTables = quotedTables;
}

void BackupScriptRunner::add(const char* data, qsizetype size)
{
    m_pending.append(data, size);
    qsizetype start = 0;
    const char* pending = m_pending.constData();
    const qsizetype pendingSize = m_pending.size();
    for (qsizetype index = m_scanned; index < pendingSize; ++index) {
        // Runs that cannot change the state are passed over at once: the
        // inside of a quoted text, and code without quotes, comments or ends.
        qsizetype next = index;
        if (m_state == State::SingleQuote) {
            const void* quote = std::memchr(pending + index, '\'', static_cast<size_t>(pendingSize - index));
            next = quote != nullptr ? static_cast<const char*>(quote) - pending : pendingSize;
        } else if (m_state == State::Code) {
            while (next < pendingSize && !isSignificantInCode(pending[next]))
                ++next;
        }
        if (next > index) {
            m_previous = pending[next - 1];
            index = next;
            if (index >= pendingSize)
                break;
        }
        char character = pending[index];
        switch (m_state) {
        case State::Code:
            if (character == '\'')
                m_state = State::SingleQuote;
            else if (character == '"')
                m_state = State::DoubleQuote;
            else if (character == '`')
                m_state = State::Backtick;
            else if (character == '[')
                m_state = State::Bracket;
            else if (character == '-' && m_previous == '-')
                m_state = State::LineComment;
            else if (character == '*' && m_previous == '/') {
                m_state = State::BlockComment;
                character = 0; // "/*/" does not end the comment it opens
            } else if (character == ';') {
                qsizetype first = start;
                while (first < index && isBlank(pending[first]))
                    ++first;
                // Only a trigger's body holds a semicolon inside a statement;
                // an INSERT ends at its first one.
                bool complete = startsWith(pending + first, pending + index, "INSERT ");
                if (!complete) {
                    const QByteArray statement(pending + start, index + 1 - start);
                    complete = sqlite3_complete(statement.constData()) != 0;
                }
                if (complete) {
                    run(pending + start, index + 1 - start);
                    start = index + 1;
                }
            }
            break;
        case State::SingleQuote:
            if (character == '\'')
                m_state = State::Code;
            break;
        case State::DoubleQuote:
            if (character == '"')
                m_state = State::Code;
            break;
        case State::Backtick:
            if (character == '`')
                m_state = State::Code;
            break;
        case State::Bracket:
            if (character == ']')
                m_state = State::Code;
            break;
        case State::LineComment:
            if (character == '\n')
                m_state = State::Code;
            break;
        case State::BlockComment:
            if (character == '/' && m_previous == '*') {
                m_state = State::Code;
                character = 0;
            }
            break;
        }
        m_previous = character;
    }
    m_pending.remove(0, start);
    m_scanned = m_pending.size();
}

bool BackupScriptRunner::finish() const
{
    // Blanks alone end the script at once; anything else, another control
    // character too, is left to the engine's own reading below.
    if (std::all_of(m_pending.cbegin(), m_pending.cend(), isBlank))
        return true;
    // The engine would read no further than a NUL and call what follows it
    // nothing, dropping any statement there.
    if (m_pending.contains('\0'))
        return false;
    // Only comments: the engine finds no statement in the text.
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    const int resultCode =
        sqlite3_prepare_v2(handle, m_pending.constData(), static_cast<int>(m_pending.size()), &statement, nullptr);
    const bool empty = resultCode == SQLITE_OK && statement == nullptr;
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return empty;
}

void BackupScriptRunner::run(const char* text, qsizetype size)
{
    if (runInsert(text, size))
        return;
    // A statement of another kind may change the tables that the kept
    // statements were prepared for.
    clearInserts();
    QElapsedTimer timer;
    timer.start();
    runAsWritten(text, size);
    m_otherStatementsNanoseconds += timer.nsecsElapsed();
}

// The form that the backup writes, exactly; false (and nothing done) for any
// other text, which then runs as written.
bool BackupScriptRunner::runInsert(const char* text, qsizetype size)
{
    const char* position = text;
    const char* end = text + size;
    while (position < end && isBlank(*position))
        ++position;
    if (!startsWith(position, end, "INSERT INTO \""))
        return false;
    position += 12;
    const char* tableStart = position;
    ++position;
    for (;;) {
        if (position >= end)
            return false;
        if (*position == '"') {
            if (position + 1 < end && position[1] == '"') {
                position += 2;
                continue;
            }
            break;
        }
        ++position;
    }
    ++position;
    const QByteArray table(tableStart, position - tableStart);
    if (!startsWith(position, end, " VALUES("))
        return false;
    position += 8;
    // The statement is whole (it was cut at its end) and could only add a
    // row to this table.
    for (const QByteArray& skipped : std::as_const(m_skippedTables)) {
        if (table.compare(skipped, Qt::CaseInsensitive) == 0)
            return true;
    }

    // The literals, each checked and remembered before anything is bound.
    struct Literal {
        enum class Kind { Null, Integer, Real, Text, Blob } kind;
        const char* start;
        qsizetype size;
        bool negative;
        bool escaped;
        qint64 integer;
    };
    QVarLengthArray<Literal, 32> literals;
    for (;;) {
        if (position >= end)
            return false;
        Literal literal{Literal::Kind::Null, position, 0, false, false, 0};
        if (startsWith(position, end, "NULL")) {
            position += 4;
        } else if (*position == '\'') {
            literal.kind = Literal::Kind::Text;
            ++position;
            literal.start = position;
            for (;;) {
                if (position >= end)
                    return false;
                if (*position == '\'') {
                    if (position + 1 < end && position[1] == '\'') {
                        literal.escaped = true;
                        position += 2;
                        continue;
                    }
                    break;
                }
                ++position;
            }
            literal.size = position - literal.start;
            ++position;
        } else if (*position == 'X' && position + 1 < end && position[1] == '\'') {
            literal.kind = Literal::Kind::Blob;
            position += 2;
            literal.start = position;
            while (position < end && hexValue(*position) >= 0)
                ++position;
            literal.size = position - literal.start;
            if (position >= end || *position != '\'' || literal.size % 2 != 0)
                return false;
            ++position;
        } else {
            if (*position == '-') {
                literal.negative = true;
                ++position;
            }
            literal.start = position;
            while (position < end && isDigit(*position))
                ++position;
            if (position == literal.start)
                return false;
            bool real = false;
            if (position < end && *position == '.') {
                real = true;
                ++position;
                const char* fraction = position;
                while (position < end && isDigit(*position))
                    ++position;
                if (position == fraction)
                    return false;
            }
            if (position < end && (*position == 'e' || *position == 'E')) {
                real = true;
                ++position;
                if (position < end && (*position == '+' || *position == '-'))
                    ++position;
                const char* exponent = position;
                while (position < end && isDigit(*position))
                    ++position;
                if (position == exponent)
                    return false;
            }
            literal.size = position - literal.start;
            if (real) {
                literal.kind = Literal::Kind::Real;
            } else {
                // Exactly a 64-bit integer, as the engine reads it (a larger
                // one would read as a real: left to the engine).
                literal.kind = Literal::Kind::Integer;
                if (literal.size > 19)
                    return false;
                quint64 magnitude = 0;
                for (const char* digit = literal.start; digit < position; ++digit)
                    magnitude = magnitude * 10 + static_cast<quint64>(*digit - '0');
                const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
                if (magnitude > limit + (literal.negative ? 1 : 0))
                    return false;
                literal.integer = literal.negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
            }
        }
        literals.append(literal);
        if (position >= end)
            return false;
        if (*position == ',') {
            ++position;
            continue;
        }
        if (*position != ')')
            return false;
        ++position;
        break;
    }
    if (position >= end || *position != ';')
        return false;
    ++position;
    while (position < end && isBlank(*position))
        ++position;
    if (position != end)
        return false;

    sqlite3_stmt* statement = insertStatement(table, static_cast<int>(literals.size()));
    for (int index = 0; index < literals.size(); ++index) {
        const Literal& literal = literals.at(index);
        const int parameter = index + 1;
        int resultCode = SQLITE_OK;
        switch (literal.kind) {
        case Literal::Kind::Null:
            resultCode = sqlite3_bind_null(statement, parameter);
            break;
        case Literal::Kind::Integer:
            resultCode = sqlite3_bind_int64(statement, parameter, literal.integer);
            break;
        case Literal::Kind::Real:
            if (!bindReal(statement, parameter, literal.start, literal.size, literal.negative)) {
                sqlite3_clear_bindings(statement);
                return false;
            }
            break;
        case Literal::Kind::Text:
            if (literal.escaped) {
                QByteArray unescaped(literal.start, literal.size);
                unescaped.replace("''", "'");
                resultCode = sqlite3_bind_text64(statement, parameter, unescaped.constData(),
                                                 static_cast<sqlite3_uint64>(unescaped.size()), SQLITE_TRANSIENT,
                                                 SQLITE_UTF8);
            } else {
                // The text stays in place until the statement has run.
                resultCode = sqlite3_bind_text64(statement, parameter, literal.start,
                                                 static_cast<sqlite3_uint64>(literal.size), SQLITE_STATIC, SQLITE_UTF8);
            }
            break;
        case Literal::Kind::Blob: {
            m_text.resize(literal.size / 2);
            for (qsizetype byte = 0; byte < m_text.size(); ++byte)
                m_text[byte] = static_cast<char>(hexValue(literal.start[2 * byte]) * 16
                                                 + hexValue(literal.start[2 * byte + 1]));
            resultCode = sqlite3_bind_blob64(statement, parameter, m_text.constData(),
                                             static_cast<sqlite3_uint64>(m_text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (resultCode != SQLITE_OK) {
            sqlite3_clear_bindings(statement);
            throw SqlCipherDriver::failure(m_handle, resultCode, description());
        }
    }
    const int resultCode = sqlite3_step(statement);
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
    const QByteArray key = table + ' ' + QByteArray::number(values);
    const auto found = m_inserts.constFind(key);
    if (found != m_inserts.cend())
        return found.value();
    QByteArray sql = "INSERT INTO " + table + " VALUES(";
    for (int value = 0; value < values; ++value)
        sql += value == 0 ? "?" : ",?";
    sql += ')';
    sqlite3_stmt* statement = nullptr;
    const int resultCode = sqlite3_prepare_v2(m_handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    if (resultCode != SQLITE_OK)
        throw SqlCipherDriver::failure(m_handle, resultCode, description());
    m_inserts.insert(key, statement);
    return statement;
}

void BackupScriptRunner::clearInserts()
{
    for (sqlite3_stmt* statement : std::as_const(m_inserts))
        sqlite3_finalize(statement);
    m_inserts.clear();
}

void BackupScriptRunner::runAsWritten(const char* text, qsizetype size)
{
    const char* next = text;
    const char* end = next + size;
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
        if (statement == nullptr)
            continue;
        while ((resultCode = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        if (resultCode != SQLITE_DONE) {
            DatabaseException failure = SqlCipherDriver::failure(m_handle, resultCode, description());
            sqlite3_finalize(statement);
            throw failure;
        }
        sqlite3_finalize(statement);
    }
}
