#include "database/SearchTrigrams.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int characterBits = 21;
constexpr quint32 characterMask = (1U << characterBits) - 1;

// The engine's table for the first byte of a multi-byte sequence.
quint32 leadingBits(unsigned char byte)
{
    static const unsigned char table[64] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    return table[byte - 0xc0];
}

// ---- table-valued functions of one argument ---------------------------------------------
//
// search_trigram(text) and search_candidate(keys) both give, for the one
// hidden argument, a row for each key of a list computed from it. A Source
// says how: its columns, the rows a plan may expect, and the list.

// Column 0 is the key; column 1 is the hidden argument.
enum Column { KeyColumn = 0, ArgumentColumn = 1 };

struct KeyListTable {
    sqlite3_vtab base;
};

struct KeyListCursor {
    sqlite3_vtab_cursor base;
    QList<qint64> keys;
    qsizetype position = 0;
};

template <class Source>
int connectTable(sqlite3* handle, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int resultCode = sqlite3_declare_vtab(handle, Source::schema);
    if (resultCode != SQLITE_OK)
        return resultCode;
    auto* made = static_cast<KeyListTable*>(sqlite3_malloc(sizeof(KeyListTable)));
    if (made == nullptr)
        return SQLITE_NOMEM;
    *made = KeyListTable{};
    *table = &made->base;
    return SQLITE_OK;
}

int disconnectTable(sqlite3_vtab* table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

// Usable only with its argument given; without it the plan is priced out of
// reach (this engine cannot refuse a plan) and the function gives no row.
template <class Source>
int bestIndex(sqlite3_vtab*, sqlite3_index_info* information)
{
    for (int index = 0; index < information->nConstraint; ++index) {
        const auto& constraint = information->aConstraint[index];
        if (constraint.iColumn == ArgumentColumn && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ
            && constraint.usable) {
            information->aConstraintUsage[index].argvIndex = 1;
            information->aConstraintUsage[index].omit = 1;
            information->idxNum = 1;
            information->estimatedCost = Source::expectedRows;
            information->estimatedRows = Source::expectedRows;
            return SQLITE_OK;
        }
    }
    information->idxNum = 0;
    information->estimatedCost = 1e300;
    information->estimatedRows = 1;
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    auto* made = new (std::nothrow) KeyListCursor();
    if (made == nullptr)
        return SQLITE_NOMEM;
    *cursor = &made->base;
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* cursor)
{
    delete reinterpret_cast<KeyListCursor*>(cursor);
    return SQLITE_OK;
}

template <class Source>
int filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<KeyListCursor*>(base);
    cursor->keys.clear();
    cursor->position = 0;
    if (idxNum != 1 || argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return SQLITE_OK;
    try {
        return Source::keysOf(base->pVtab, argv[0], cursor->keys);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int next(sqlite3_vtab_cursor* base)
{
    ++reinterpret_cast<KeyListCursor*>(base)->position;
    return SQLITE_OK;
}

int atEnd(sqlite3_vtab_cursor* base)
{
    const auto* cursor = reinterpret_cast<KeyListCursor*>(base);
    return cursor->position >= cursor->keys.size() ? 1 : 0;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index)
{
    const auto* cursor = reinterpret_cast<KeyListCursor*>(base);
    if (index == KeyColumn)
        sqlite3_result_int64(context, cursor->keys.at(cursor->position));
    else
        sqlite3_result_null(context);
    return SQLITE_OK;
}

int rowId(sqlite3_vtab_cursor* base, sqlite3_int64* row)
{
    *row = reinterpret_cast<KeyListCursor*>(base)->position;
    return SQLITE_OK;
}

template <class Source>
const sqlite3_module keyListModule = {
    0,                       // iVersion
    nullptr,                 // xCreate: eponymous only
    &connectTable<Source>,   // xConnect
    &bestIndex<Source>,      // xBestIndex
    &disconnectTable,
    &disconnectTable,
    &openCursor,
    &closeCursor,
    &filter<Source>,
    &next,
    &atEnd,
    &column,
    &rowId,
    nullptr, // xUpdate
    nullptr, // xBegin
    nullptr, // xSync
    nullptr, // xCommit
    nullptr, // xRollback
    nullptr, // xFindFunction
    nullptr, // xRename
    nullptr, // xSavepoint
    nullptr, // xRelease
    nullptr, // xRollbackTo
};

// search_trigram(text): the keys of a stored text (ofStoredText()).
struct TrigramsOfText {
    static constexpr const char* schema = "CREATE TABLE x(trigram INTEGER, text HIDDEN)";
    static constexpr double expectedRows = 20;

    static int keysOf(sqlite3_vtab*, sqlite3_value* argument, QList<qint64>& keys)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argument));
        if (text == nullptr)
            return SQLITE_NOMEM;
        keys = SearchTrigrams::ofStoredText(QByteArray(text, sqlite3_value_bytes(argument)));
        return SQLITE_OK;
    }
};

// search_candidate(keys): the keys of a set made by blobOf().
struct CandidateKeys {
    static constexpr const char* schema = "CREATE TABLE x(record_id INTEGER, keys HIDDEN)";
    static constexpr double expectedRows = 1000;

    static int keysOf(sqlite3_vtab* table, sqlite3_value* argument, QList<qint64>& keys)
    {
        // Only a set made by blobOf(): anything else is refused, not guessed at.
        const int bytes = sqlite3_value_bytes(argument);
        if (sqlite3_value_type(argument) != SQLITE_BLOB || bytes % int(sizeof(qint64)) != 0) {
            sqlite3_free(table->zErrMsg);
            table->zErrMsg = sqlite3_mprintf("search_candidate() takes a set of keys");
            return SQLITE_MISMATCH;
        }
        const void* blob = sqlite3_value_blob(argument);
        if (blob == nullptr && bytes > 0)
            return SQLITE_NOMEM;
        keys = SearchTrigrams::keysOf(QByteArray::fromRawData(static_cast<const char*>(blob), bytes));
        return SQLITE_OK;
    }
};

// ---- search_keys(key): an aggregate ------------------------------------------------------

// The keys gathered so far; the engine's context holds a pointer to them.
using KeyList = std::vector<qint64>;

void stepKeys(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto** keys = static_cast<KeyList**>(sqlite3_aggregate_context(context, sizeof(KeyList*)));
    if (keys == nullptr) {
        sqlite3_result_error_nomem(context);
        return;
    }
    try {
        if (*keys == nullptr)
            *keys = new KeyList();
        (*keys)->push_back(sqlite3_value_int64(argv[0]));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    }
}

void finalKeys(sqlite3_context* context)
{
    // No context is made for a query without rows (size 0 asks for none).
    auto** keys = static_cast<KeyList**>(sqlite3_aggregate_context(context, 0));
    if (keys == nullptr || *keys == nullptr) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    const KeyList* gathered = *keys;
    *keys = nullptr;
    sqlite3_result_blob64(context, gathered->data(), gathered->size() * sizeof(qint64), SQLITE_TRANSIENT);
    delete gathered;
}

} // namespace

QList<quint32> SearchTrigrams::characters(const QByteArray& utf8)
{
    QList<quint32> result;
    result.reserve(utf8.size());
    CharacterReader reader(utf8);
    quint32 character = 0;
    while (reader.next(character))
        result.append(character);
    return result;
}

SearchTrigrams::CharacterReader::CharacterReader(const QByteArray& utf8)
    : m_byte(reinterpret_cast<const unsigned char*>(utf8.constData()))
    , m_end(m_byte + utf8.size())
{
}

bool SearchTrigrams::CharacterReader::next(quint32& character)
{
    // sqlite3Utf8Read, which LIKE uses on both of its sides.
    if (m_byte >= m_end || *m_byte == 0)
        return false;
    character = *m_byte++;
    if (character >= 0xc0) {
        character = leadingBits(static_cast<unsigned char>(character));
        while (m_byte < m_end && (*m_byte & 0xc0) == 0x80)
            character = (character << 6) + (0x3f & *m_byte++);
        if (character < 0x80 || (character & 0xFFFFF800U) == 0xD800 || (character & 0xFFFFFFFEU) == 0xFFFE)
            character = 0xFFFD;
    }
    return true;
}

qint64 SearchTrigrams::key(quint32 first, quint32 second, quint32 third)
{
    return (static_cast<qint64>(first & characterMask) << (2 * characterBits))
        | (static_cast<qint64>(second & characterMask) << characterBits) | static_cast<qint64>(third & characterMask);
}

SearchTrigrams::Range SearchTrigrams::prefixRange(const QList<quint32>& prefix)
{
    const quint32 first = prefix.value(0);
    if (prefix.size() >= 2)
        return {key(first, prefix.at(1), 0), key(first, prefix.at(1), characterMask)};
    return {key(first, 0, 0), key(first, characterMask, characterMask)};
}

QList<qint64> SearchTrigrams::ofStoredText(const QByteArray& utf8)
{
    QList<qint64> keys;
    appendOfStoredText(utf8, keys);
    return keys;
}

void SearchTrigrams::appendOfStoredText(const QByteArray& utf8, QList<qint64>& keys)
{
    // The keys come in pieces, each sorted and merged into the distinct keys
    // before it, so that a long text holds its distinct keys and one piece,
    // never a key for each of its characters. A piece is at least as long as
    // the distinct keys so far, which keeps the merging linear overall.
    constexpr qsizetype shortestPiece = 65536;
    const qsizetype first = keys.size();
    qsizetype distinctEnd = first;
    const auto merge = [&] {
        std::sort(keys.begin() + distinctEnd, keys.end());
        std::inplace_merge(keys.begin() + first, keys.begin() + distinctEnd, keys.end());
        keys.erase(std::unique(keys.begin() + first, keys.end()), keys.end());
        distinctEnd = keys.size();
    };
    // A run of one character repeated gives the same key again and again.
    qint64 previous = -1;
    const auto add = [&](qint64 key) {
        if (key == previous)
            return;
        previous = key;
        keys.append(key);
        if (keys.size() - distinctEnd >= std::max(shortestPiece, distinctEnd - first))
            merge();
    };

    // Each character begins the trigram of itself and the two after it; the
    // text ends in two characters of code 0.
    CharacterReader reader(utf8);
    quint32 character = 0;
    quint32 secondLast = 0;
    quint32 last = 0;
    qsizetype read = 0;
    while (reader.next(character)) {
        if (read >= 2)
            add(key(secondLast, last, character));
        secondLast = last;
        last = character;
        ++read;
    }
    if (read >= 2)
        add(key(secondLast, last, 0));
    if (read >= 1)
        add(key(last, 0, 0));
    merge();
}

QByteArray SearchTrigrams::blobOf(const QList<qint64>& keys)
{
    // Never a null array, which would bind NULL.
    if (keys.isEmpty())
        return QByteArray("", 0);
    QByteArray blob(keys.size() * qsizetype(sizeof(qint64)), Qt::Uninitialized);
    std::memcpy(blob.data(), keys.constData(), static_cast<std::size_t>(blob.size()));
    return blob;
}

QList<qint64> SearchTrigrams::keysOf(const QByteArray& blob)
{
    QList<qint64> keys(blob.size() / qsizetype(sizeof(qint64)));
    if (!keys.isEmpty())
        std::memcpy(keys.data(), blob.constData(), static_cast<std::size_t>(keys.size()) * sizeof(qint64));
    return keys;
}

int SearchTrigrams::registerFunctions(sqlite3* handle)
{
    int resultCode = sqlite3_create_module_v2(handle, "search_trigram", &keyListModule<TrigramsOfText>, nullptr, nullptr);
    if (resultCode != SQLITE_OK)
        return resultCode;
    resultCode = sqlite3_create_module_v2(handle, "search_candidate", &keyListModule<CandidateKeys>, nullptr, nullptr);
    if (resultCode != SQLITE_OK)
        return resultCode;
    return sqlite3_create_function_v2(handle, "search_keys", 1, SQLITE_UTF8, nullptr, nullptr, &stepKeys, &finalKeys,
                                      nullptr);
}
