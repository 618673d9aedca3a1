#pragma once

#include <QString>

// Keeps a second copy of the program off a database that a running copy
// uses. The engine's own locks cannot do it: they are POSIX locks, which
// belong to the whole process and vanish when any code of the process closes
// a descriptor of the database file, and a second program that then finds
// the database unlocked deletes the write-ahead log that the first still
// writes to. This lock is a file of its own beside the database ("data.lock",
// "client-data.lock") that holds the process's id and is locked for as long
// as the process lives; a lock left by a process that no longer runs (killed,
// or a power cut) is taken over.
//
// Window thread (start-up) only.
namespace SingleInstanceLock {

// The lock file of the database file at databasePath.
QString lockPath(const QString& databasePath);

// Takes the lock of the database for this process, which keeps it until it
// ends; a lock this process holds already is kept. Throws
// ValidationException(TextKey::programAlreadyRunning) when another running
// process holds it, and IOException when the lock file cannot be written.
void acquire(const QString& databasePath);

// Gives up every lock of this process now, for a process that removes its
// database folder before it ends.
void releaseAll();

} // namespace SingleInstanceLock
