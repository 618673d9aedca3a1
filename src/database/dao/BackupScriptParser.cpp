#include "database/dao/BackupScriptParser.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Enough statements that handing a batch over costs nothing beside them,
// few enough that the batches on their way hold little memory.
constexpr qsizetype batchBytes = 256 * 1024;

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

BackupScriptParser::BackupScriptParser(BatchSink sink)
    : m_sink(std::move(sink))
{
}

void BackupScriptParser::skipRowsOf(const QList<QByteArray>& quotedTables)
{
    m_skippedTables = quotedTables;
}

void BackupScriptParser::add(const char* data, qsizetype size)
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
                    take(pending + start, index + 1 - start);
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

void BackupScriptParser::flush()
{
    if (m_batch.isEmpty())
        return;
    BackupScriptBatch batch = std::move(m_batch);
    m_batch = BackupScriptBatch();
    m_sink(std::move(batch));
}

bool BackupScriptParser::finish() const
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

void BackupScriptParser::take(const char* text, qsizetype size)
{
    if (!takeRow(text, size)) {
        BackupScriptBatch::Statement statement;
        statement.offset = m_batch.text.size();
        statement.size = size;
        m_batch.text.append(text, size);
        m_batch.statements.push_back(statement);
    }
    if (m_batch.text.size() + m_batch.decoded.size() >= batchBytes)
        flush();
}

// The form that the backup writes, exactly; false (and nothing taken) for
// any other text, which then comes as written.
bool BackupScriptParser::takeRow(const char* text, qsizetype size)
{
    using Literal = BackupScriptBatch::Literal;
    // The engine reads a statement no further than a NUL, so one holding a
    // NUL (in a quoted text, a name, a row passed over) is the engine's to
    // refuse, as it refuses the same statement in a script of its own.
    if (std::memchr(text, '\0', static_cast<size_t>(size)) != nullptr)
        return false;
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
    const char* tableEnd = position;
    if (!startsWith(position, end, " VALUES("))
        return false;
    position += 8;
    // The statement is whole (it was cut at its end) and could only add a
    // row to this table.
    for (const QByteArray& skipped : std::as_const(m_skippedTables)) {
        if (skipped.size() == tableEnd - tableStart
            && QByteArray::fromRawData(tableStart, tableEnd - tableStart).compare(skipped, Qt::CaseInsensitive) == 0)
            return true;
    }

    // The literals, each checked before the row is taken; offsets are from
    // the statement's start until then.
    const size_t firstLiteral = m_batch.literals.size();
    const qsizetype decodedBefore = m_batch.decoded.size();
    const auto refuse = [&] {
        m_batch.literals.resize(firstLiteral);
        m_batch.decoded.truncate(decodedBefore);
        return false;
    };
    for (;;) {
        if (position >= end)
            return refuse();
        Literal literal;
        if (startsWith(position, end, "NULL")) {
            position += 4;
        } else if (*position == '\'') {
            literal.kind = Literal::Kind::Text;
            ++position;
            const char* start = position;
            bool escaped = false;
            for (;;) {
                if (position >= end)
                    return refuse();
                if (*position == '\'') {
                    if (position + 1 < end && position[1] == '\'') {
                        escaped = true;
                        position += 2;
                        continue;
                    }
                    break;
                }
                ++position;
            }
            if (escaped) {
                literal.decoded = true;
                literal.offset = m_batch.decoded.size();
                for (const char* character = start; character < position; ++character) {
                    m_batch.decoded.append(*character);
                    if (*character == '\'')
                        ++character;
                }
                literal.size = m_batch.decoded.size() - literal.offset;
            } else {
                literal.offset = start - text;
                literal.size = position - start;
            }
            ++position;
        } else if (*position == 'X' && position + 1 < end && position[1] == '\'') {
            literal.kind = Literal::Kind::Blob;
            position += 2;
            const char* start = position;
            while (position < end && hexValue(*position) >= 0)
                ++position;
            const qsizetype digits = position - start;
            if (position >= end || *position != '\'' || digits % 2 != 0)
                return refuse();
            ++position;
            literal.decoded = true;
            literal.offset = m_batch.decoded.size();
            literal.size = digits / 2;
            m_batch.decoded.resize(literal.offset + literal.size);
            char* bytes = m_batch.decoded.data() + literal.offset;
            for (qsizetype byte = 0; byte < literal.size; ++byte)
                bytes[byte] = static_cast<char>(hexValue(start[2 * byte]) * 16 + hexValue(start[2 * byte + 1]));
        } else {
            if (*position == '-') {
                literal.negative = true;
                ++position;
            }
            const char* start = position;
            while (position < end && isDigit(*position))
                ++position;
            if (position == start)
                return refuse();
            bool real = false;
            if (position < end && *position == '.') {
                real = true;
                ++position;
                const char* fraction = position;
                while (position < end && isDigit(*position))
                    ++position;
                if (position == fraction)
                    return refuse();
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
                    return refuse();
            }
            literal.offset = start - text;
            literal.size = position - start;
            if (real) {
                literal.kind = Literal::Kind::Real;
            } else {
                // Exactly a 64-bit integer, as the engine reads it (a larger
                // one would read as a real: left to the engine).
                literal.kind = Literal::Kind::Integer;
                if (literal.size > 19)
                    return refuse();
                quint64 magnitude = 0;
                for (const char* digit = start; digit < position; ++digit)
                    magnitude = magnitude * 10 + static_cast<quint64>(*digit - '0');
                const quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
                if (magnitude > limit + (literal.negative ? 1 : 0))
                    return refuse();
                literal.integer =
                    literal.negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
            }
        }
        m_batch.literals.push_back(literal);
        if (position >= end)
            return refuse();
        if (*position == ',') {
            ++position;
            continue;
        }
        if (*position != ')')
            return refuse();
        ++position;
        break;
    }
    if (position >= end || *position != ';')
        return refuse();
    ++position;
    while (position < end && isBlank(*position))
        ++position;
    if (position != end)
        return refuse();

    // Taken: the statement's text joins the batch, and the offsets into it
    // move with it.
    const qsizetype offset = m_batch.text.size();
    m_batch.text.append(text, size);
    for (size_t index = firstLiteral; index < m_batch.literals.size(); ++index) {
        if (!m_batch.literals[index].decoded)
            m_batch.literals[index].offset += offset;
    }
    BackupScriptBatch::Statement statement;
    statement.offset = offset;
    statement.size = size;
    statement.row = true;
    statement.tableOffset = offset + (tableStart - text);
    statement.tableSize = tableEnd - tableStart;
    statement.firstLiteral = static_cast<qsizetype>(firstLiteral);
    statement.literals = static_cast<qsizetype>(m_batch.literals.size() - firstLiteral);
    m_batch.statements.push_back(statement);
    return true;
}
