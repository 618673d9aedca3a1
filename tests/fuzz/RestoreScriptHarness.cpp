// The restore's statement runner over a script of any text, held against
// the engine's own running of the same text. The first byte of an input
// gives the size of the chunks in which the script arrives (as from the
// backup file's inflation); the rest is the script.
//
// Both run on a new database of their own inside a transaction, under the
// restore's authorization. When the runner takes the whole script, the
// engine must take it too and both databases must hold the same objects
// and the same values, bit for bit: the runner's binding of the backup's
// literals may change nothing. It never takes a script that holds a NUL
// character. The runner may refuse what the engine would take (a script
// that is cut short, a form that no backup writes): the restore then stops
// with nothing changed. Work and memory are capped for both alike; a script
// that reaches a cap proves nothing.

#include "database/DatabaseException.h"
#include "database/dao/BackupScriptRunner.h"
#include "database/dao/ScriptAuthorization.h"

#include <QByteArray>
#include <QList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Progress calls of 1,000 steps each that one database may make.
constexpr int maximumProgressCalls = 2000;

struct Database {
    sqlite3* handle = nullptr;
    int progressCalls = 0;
    bool capped = false;

    Database()
    {
        if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 1 << 20);
        sqlite3_progress_handler(handle, 1000, &Database::progress, this);
        if (sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
    }
    ~Database() { sqlite3_close_v2(handle); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static int progress(void* context)
    {
        auto* database = static_cast<Database*>(context);
        if (++database->progressCalls <= maximumProgressCalls)
            return 0;
        database->capped = true;
        return 1;
    }

    bool failedOnCap(int resultCode)
    {
        const int primary = resultCode & 0xFF;
        if (primary == SQLITE_INTERRUPT || primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG)
            capped = true;
        return capped;
    }
};

// Every object of the database and every value of every table, in the
// order the engine gives them: the same statements in the same order give
// the same order.
QList<QByteArray> contents(sqlite3* handle)
{
    QList<QByteArray> result;
    QList<QByteArray> tables;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", -1,
                           &statement, nullptr)
        != SQLITE_OK)
        std::abort();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QByteArray row;
        for (int column = 0; column < 4; ++column)
            row += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column))
                + '\x1F';
        result.append(row);
        if (std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "table") == 0)
            tables.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
    }
    sqlite3_finalize(statement);
    for (QByteArray table : std::as_const(tables)) {
        table.replace('"', "\"\"");
        const QByteArray sql = "SELECT * FROM \"" + table + '"';
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
            // A table that cannot be read, such as a virtual one whose module is missing:
            // the same on both sides.
            result.append("unreadable " + table + ": " + sqlite3_errmsg(handle));
            continue;
        }
        int resultCode = SQLITE_OK;
        while ((resultCode = sqlite3_step(statement)) == SQLITE_ROW) {
            QByteArray row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const int type = sqlite3_column_type(statement, column);
                row += char('0' + type);
                if (type == SQLITE_INTEGER) {
                    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
                    row += QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
                } else if (type == SQLITE_FLOAT) {
                    const double value = sqlite3_column_double(statement, column);
                    row += QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
                } else if (type != SQLITE_NULL) {
                    const void* bytes = sqlite3_column_blob(statement, column);
                    row += QByteArray::number(sqlite3_column_bytes(statement, column)) + ':'
                        + QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement, column));
                }
                row += '\x1F';
            }
            result.append(row);
        }
        if (resultCode != SQLITE_DONE)
            result.append("step failed " + QByteArray::number(resultCode));
        sqlite3_finalize(statement);
    }
    return result;
}

// The engine's memory, capped: past the cap an allocation fails and the
// statement with it, for want of memory.
constexpr sqlite3_int64 memoryCap = 256 * 1024 * 1024;
sqlite3_mem_methods engineMemory;
sqlite3_int64 memoryInUse = 0;

void* cappedMalloc(int bytes)
{
    if (memoryInUse + bytes > memoryCap)
        return nullptr;
    void* memory = engineMemory.xMalloc(bytes);
    if (memory != nullptr)
        memoryInUse += engineMemory.xSize(memory);
    return memory;
}

void cappedFree(void* memory)
{
    if (memory != nullptr)
        memoryInUse -= engineMemory.xSize(memory);
    engineMemory.xFree(memory);
}

void* cappedRealloc(void* memory, int bytes)
{
    const int before = memory != nullptr ? engineMemory.xSize(memory) : 0;
    if (memoryInUse - before + bytes > memoryCap)
        return nullptr;
    void* moved = engineMemory.xRealloc(memory, bytes);
    if (moved != nullptr)
        memoryInUse += engineMemory.xSize(moved) - before;
    return moved;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's allocator is replaced before the engine starts.
    sqlite3_shutdown();
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &engineMemory) != SQLITE_OK)
        std::abort();
    sqlite3_mem_methods capped = engineMemory;
    capped.xMalloc = &cappedMalloc;
    capped.xFree = &cappedFree;
    capped.xRealloc = &cappedRealloc;
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &capped) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int largestChunk = 1 << (data[0] % 16);
    const QByteArray script(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    Database byRunner;
    bool taken = false;
    try {
        ScriptAuthorization authorization(byRunner.handle);
        BackupScriptRunner runner(byRunner.handle);
        qsizetype position = 0;
        int chunk = 0;
        while (position < script.size()) {
            chunk = (chunk * 7 + 5) % largestChunk;
            const qsizetype length = std::min<qsizetype>(chunk + 1, script.size() - position);
            runner.add(script.constData() + position, length);
            position += length;
        }
        taken = runner.finish();
    } catch (const DatabaseException& failure) {
        byRunner.failedOnCap(failure.resultCode());
    }
    // The engine reads no further than a NUL, so a script holding one never
    // says what the engine would store.
    if (taken && script.contains('\0'))
        std::abort();
    if (!taken || byRunner.capped)
        return 0;

    Database byEngine;
    int resultCode = SQLITE_OK;
    {
        ScriptAuthorization authorization(byEngine.handle);
        resultCode = sqlite3_exec(byEngine.handle, script.constData(), nullptr, nullptr, nullptr);
    }
    if (byEngine.failedOnCap(resultCode))
        return 0;
    if (resultCode != SQLITE_OK)
        std::abort();
    if (contents(byRunner.handle) != contents(byEngine.handle))
        std::abort();
    return 0;
}
