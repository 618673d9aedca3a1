#pragma once

#include <QString>

// A database file made beside another one for a single operation, named
// "<path>.<purpose>-<16 hexadecimal digits>" (the restore's
// "data.restore-0123456789abcdef"). It is created empty (the engine takes an
// empty file for a new database) and removed, with the engine's files beside
// it, when the object goes, unless keep() was called.
//
// While the object lives, the file is held by an exclusive advisory lock
// (flock), so that removeLeftovers(), in this or another process, passes a
// file in use by. One object belongs to one thread; removeLeftovers() may be
// called from any thread.
class TemporaryDatabaseFile {
public:
    static inline const QString restorePurpose = QStringLiteral("restore");
    // The first start's new database file, renamed into place once made.
    static inline const QString newPurpose = QStringLiteral("new");

    // Throws IOException when the file cannot be created.
    TemporaryDatabaseFile(const QString& besidePath, const QString& purpose);
    ~TemporaryDatabaseFile();

    TemporaryDatabaseFile(const TemporaryDatabaseFile&) = delete;
    TemporaryDatabaseFile& operator=(const TemporaryDatabaseFile&) = delete;

    const QString& path() const { return m_path; }
    // The file has been renamed or is to stay: it is no longer removed.
    void keep() { m_kept = true; }

    // Removes what an operation that never ended (a crash, a kill, a power
    // cut) left beside databasePath: exactly the files of the name above for
    // that purpose, and the engine's "-journal", "-wal" and "-shm" files of
    // such a name; a file that is held by a living operation stays. Nothing
    // else in the folder is touched. Returns how many files went; failures
    // to remove are logged, never thrown.
    static int removeLeftovers(const QString& databasePath, const QString& purpose);

private:
    QString m_path;
    int m_lockDescriptor = -1;
    bool m_kept = false;
};
