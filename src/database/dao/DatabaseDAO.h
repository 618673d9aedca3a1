#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/dao/BackupFile.h"
#include "database/metamodel/QAbstractModel.h"
#include "database/model/AbstractModel.h"
#include "database/search/AbstractSearch.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

class DatabaseConnection;

// The stored schema version is newer than the version asked for: the
// program is older than the data (an upgrade), or a backup was written by a
// newer program (a restore). Nothing has been changed.
class DatabaseVersionException : public std::runtime_error {
public:
    DatabaseVersionException() : std::runtime_error("Database version is newer than the target version") {}
};

// Keeps the operations that read or replace the whole database apart: a
// backup (the automatic one included, for its whole run) never runs while a
// restore or an upgrade does, on any thread. Held by a scope; a thread that
// holds it may take it again. Waiting is without limit.
class DatabaseAdministrationLock {
public:
    DatabaseAdministrationLock();
    // Takes the lock only when nobody else holds it: ownsLock() tells.
    explicit DatabaseAdministrationLock(std::try_to_lock_t);
    ~DatabaseAdministrationLock();

    bool ownsLock() const { return m_owned; }

    DatabaseAdministrationLock(const DatabaseAdministrationLock&) = delete;
    DatabaseAdministrationLock& operator=(const DatabaseAdministrationLock&) = delete;

    // The threads that are waiting for the lock at this moment.
    static int waitingThreads();

private:
    bool m_owned = true;
};

// The data-access object of the database as a whole: backup, restore, the
// upgrade of the stored schema version, the engine's own copy of the file,
// and the insert-or-update of records of any type that keep their keys. It
// has no table of its own (its entity and key names are empty).
//
// Backup files (BackupFile.h) hold the database as an SQL script: for every
// table a DROP, its CREATE and one INSERT for each row, then the indexes,
// triggers and views, so the schema travels with the data. The tables of
// the search indexes (SearchIndex.h) travel without their rows, which the
// restore builds from the records. The backup
// password is the configuration's (Configuration::backupPassword()); a file
// opens only under the password that wrote it.
//
// Every operation runs on the calling thread over that thread's connection
// of the container. backup, restore and upgrade hold the
// DatabaseAdministrationLock. Failures of the database are passed on as
// DatabaseException, of files as IOException.
class DatabaseDAO : public AbstractDAO<AbstractModel, AbstractSearch, Metamodel::QAbstractModel> {
public:
    // versionScripts: for each schema version code, the name of the script
    // that brings the schema to that version, read from scriptLocation
    // followed by the name; by default the program's own
    // (programVersionScripts()).
    explicit DatabaseDAO(SpringConfiguration& configuration, QMap<int, QString> versionScripts = programVersionScripts(),
                         QString scriptLocation = QStringLiteral(":/database/"));
    // The scripts the program carries beyond its first schema (version 18):
    // 19, the search indexes (SearchIndex.h).
    static QMap<int, QString> programVersionScripts();
    ~DatabaseDAO() override;

    // The running container's DatabaseDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<DatabaseDAO> instance();

    // Writes the whole database, as one consistent snapshot, into the backup
    // file at path. The file takes the name only when it is complete: should
    // anything fail, an older file of that name is left exactly as it was.
    virtual void backup(const QString& path);

    // Replaces the whole database by the content of the backup file:
    //  1. files that an earlier restore cut short by a crash left beside the
    //     live database ("data.restore-<16 hex digits>") are removed;
    //  2. the file is authenticated whole under the backup password (a
    //     wrong password, a damaged or cut-off file, or any other file:
    //     InvalidBackupFileException), and the room that the restore will
    //     take is reckoned from the length of its script: a folder with less
    //     free space is refused at once (ValidationException
    //     restorationNeedsFreeSpace, whose argument is the room needed in
    //     MB), before anything is written;
    //  3. its script runs into a new database beside the live one
    //     ("data.restore-<16 hex digits>"), encrypted with the live one's
    //     key, under rules that keep it to making and filling its own tables;
    //  4. that database is checked: one version row, a version code not above
    //     ApplicationState::versionCode() (else DatabaseVersionException),
    //     every table of our schema at that version with its columns and
    //     foreign keys, its indexes, the whole statement of each, and
    //     nothing else (the schema resource,
    //     raised by the version scripts when the backup is newer than it; a
    //     backup older than the resource is first raised by those scripts),
    //     every reference met, and the engine's structure check; anything
    //     else is InvalidBackupFileException; before the references and the
    //     structure are checked, its search indexes are built from its
    //     records (rows of them in the file, as earlier versions wrote,
    //     are passed over);
    //  5. only then its pages replace the live database's, in one write
    //     transaction of the engine, whose locks every connection on the
    //     live file honours, in this process or another: each sees the old
    //     content until the copy commits and the new content (and schema)
    //     after it. The statements and transactions that the program's
    //     other threads run end first, and those they begin meanwhile wait
    //     for the copy; should they (or another process's write) hold the
    //     database past 30 seconds, the restore gives up (DatabaseException,
    //     SQLITE_BUSY). The write-ahead log is then moved into the file.
    // A failure at any step leaves the live database as it was, and a crash
    // at any moment leaves the old data or the new data whole; the new
    // database is removed in every case. The live file stays the same file,
    // with its owner and mode. Must be called outside a transaction.
    virtual void restore(const QString& path);

    // Where the last restore that succeeded on this object spent its time,
    // step by step in order (for the benchmark's account).
    struct RestoreStep {
        QString name;
        double seconds = 0;
        // One of the parts that ran side by side within the last step
        // before it that is not one.
        bool part = false;
    };
    QList<RestoreStep> lastRestoreSteps() const;

    // Raises the stored schema version to versionCode: when the stored
    // version code is above it, DatabaseVersionException and nothing is
    // changed; otherwise every script of the map whose code is above the
    // stored one and not above versionCode runs, in ascending order, each in
    // a transaction of its own that also records its code as the stored
    // version and builds the search indexes whose tables the script made
    // (SearchIndex::buildMissing()); finally the version row gets versionName and versionCode (also
    // when nothing ran). A script that is missing or fails ends the upgrade
    // with the scripts before it kept. The version table must hold exactly
    // one row with a code, else std::runtime_error.
    virtual void upgrade(int versionCode, const QString& versionName);

    // The engine's own copy of the database at path: an encrypted database
    // file under the same key, renamed into place when complete. Must be
    // called outside a transaction.
    virtual void backupCopy(const QString& path);

    // Each record in turn, in one transaction: updated when a row of its
    // type has its key (a record read from JSON only in the columns of the
    // fields its text carried, AbstractModel::receivedFields), else inserted
    // with its own key and last-update time.
    // No record is checked (validate() accepts all). std::invalid_argument
    // for a null entry or a record without a key.
    using AbstractDAO::copy;
    virtual void copy(const QList<std::shared_ptr<AbstractModel>>& records);

    // Writes every change still in the write-ahead log into the database
    // file over a connection of its own (to ApplicationState::connectionURL()
    // with the configuration's database key), so the file is complete on its
    // own. Other connections stay open.
    static void shutdown();

    // The object has no records of its own: nothing is ever found.
    RecordList find(AbstractSearch*) override { return {}; }
    // Every record is accepted.
    void validate(AbstractModel&) override {}

protected:
    void addCriteria(AbstractSearch&, const Metamodel::QAbstractModel&, Query::SqlQuery&) override {}

    enum class Operation { Backup, Restore };
    // Called right before a backup file takes its name and before the
    // restored database is copied over the live one; a failure thrown here
    // must leave the older file and the live database as they were. For
    // tests.
    virtual void beforeCommit(Operation operation);
    // The bytes that this user may still write in the folder. For tests.
    virtual qint64 freeSpace(const QString& folder) const;

private:
    // Refuses (ValidationException restorationNeedsFreeSpace) a restore of
    // a script of that length beside the live file when its folder lacks
    // the room.
    void requireRoomToRestore(const QString& livePath, qint64 scriptSize) const;
    // Refuses (InvalidBackupFileException) a restored database whose tables,
    // columns, foreign keys, indexes, triggers and views are not those of our
    // schema at the version it claims; DatabaseVersionException when it
    // claims a version above the program's.
    void checkRestoredSchema(DatabaseConnection& restored);
    // The scripts of the map above fromVersion up to toVersion, in order, on
    // the connection, inside the transaction it holds, each recording its
    // code in the version row.
    void runVersionScripts(DatabaseConnection& database, int fromVersion, int toVersion);
    QByteArray readVersionScript(const QString& name) const;
    void storeVersion(int versionCode, const std::optional<QString>& versionName);

    const QMap<int, QString> m_versionScriptsMap;
    const QString m_scriptLocation;
    QList<RestoreStep> m_lastRestoreSteps;
};
