#pragma once

#include <QString>

// Keeps a second copy of the program off a database that a running copy
// uses. The engine's own locks cannot do it: they are POSIX locks, which
// belong to the whole process and vanish when any code of the process closes
// a descriptor of the database file, and a second program that then finds
// the database unlocked deletes the write-ahead log that the first still
// writes to. This lock is a file of its own beside the database ("data.lock")
// on which the process holds the system's lock of an open file (flock) for as
// long as it lives.
//
// That lock, never what the file says, tells whether a copy runs: the
// system drops it when its process ends however it ends, so an entry of the
// name that no running process holds is left over (by a kill, a power cut, a
// crash on the computer the folder was copied from) and is taken over,
// whatever it is (a file of another computer or user, a folder). The file
// holds the process's id, the program's name, the computer's name and
// identity, one a line, for people and for copies of the program that still
// read it.
//
// Every start takes its lock while it holds the system's lock of the
// database's folder, so that two starts never both find the name free, nor
// one removes what another has just taken. A process that ends normally
// removes its file.
//
// Window thread (start-up) only.
namespace SingleInstanceLock {

// The lock file of the database file at databasePath.
QString lockPath(const QString& databasePath);

// Takes the lock of the database for this process, which keeps it until it
// ends; a lock this process holds already is kept. Throws
// ValidationException(TextKey::programAlreadyRunning) when another running
// process holds it, ValidationException(TextKey::lockFileInTheWay) when an
// entry of the lock's name that may be left over cannot be taken over (a
// folder that cannot be removed, a file of another user that this one may
// neither open nor remove), and IOException when the lock file cannot be
// made (the folder cannot be written).
void acquire(const QString& databasePath);

// Gives up every lock of this process now, for a process that removes its
// database folder before it ends.
void releaseAll();

} // namespace SingleInstanceLock
