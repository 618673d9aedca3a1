#pragma once

#include <QString>

// The files of the live database: the database itself, its write-ahead
// log ("-wal"), its shared index ("-shm"), its rollback journal
// ("-journal") and the program's lock beside it (".lock"). Any code of the
// process that opens one of them and closes it again drops the engine's
// locks for the whole process, so that another program on the same file
// would delete the log the process still writes to: nothing outside the
// engine may read or write them.
//
// Any thread; the answer reads the file system (stat, never open) each time.
namespace LiveDatabaseFiles {

// Whether path names one of the live database's files, compared by device
// and inode (a hard link, a symbolic link or another spelling of the same
// path counts), or a file of one of their names in the live database's
// folder that does not exist yet (a log the engine may make next). False
// while no database is open in the process.
bool contains(const QString& path);

// The same against the database file at databasePath.
bool contains(const QString& databasePath, const QString& path);

} // namespace LiveDatabaseFiles
