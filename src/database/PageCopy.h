#pragma once

#include <chrono>

class DatabaseConnection;

// Writes every page of one database over another, through the engine's
// page copy, in one write transaction of the engine on the target: every
// connection on the target, in this process or another, sees the old
// content until it commits and the new content (and schema) after it, and a
// failure or a crash before the commit leaves the old content whole.
class PageCopy {
public:
    PageCopy() = delete;

    // Copies source's pages over live's. The pages go across as they are
    // stored, so both files must be laid out alike: a difference of the page
    // size, of the cipher's page size or of the use of the HMAC (which sets
    // the room each page keeps for it) would leave live unreadable after the
    // next open. Such a pair is refused before anything is written:
    // DatabaseException (SQLITE_MISMATCH), live unchanged.
    // Another process's write transaction makes the engine wait its busy
    // timeout; the copy tries again until deadline. Throws DatabaseException.
    static void copy(DatabaseConnection& source, DatabaseConnection& live,
                     std::chrono::steady_clock::time_point deadline);
};
