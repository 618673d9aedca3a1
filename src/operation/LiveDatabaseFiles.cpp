/*
 * Decides whether a path would reach one of the live database's files. The two-argument contains()
 * resolves the path and both folders once, then walks the list of live names, trying file identity
 * first and falling back to folder plus file name. The one-argument overload takes the database
 * path from the running container and hands over to it.
 */
#include "operation/LiveDatabaseFiles.h"

#include "database/SpringConfiguration.h"
#include "database/dao/DataAccessObject.h"
#include "operation/SingleInstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <optional>

namespace LiveDatabaseFiles {

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// stat() follows symbolic links and opens nothing.
std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat status {};
    // An empty path, a missing file or a failed stat gives no identity, so such a file can still
    // match by its name alone.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

QStringList liveFiles(const QString& databasePath)
{
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm"),
            databasePath + QStringLiteral("-journal"), SingleInstanceLock::lockPath(databasePath)};
}

} // namespace

bool contains(const QString& databasePath, const QString& path)
{
    const std::optional<FileIdentity> chosen = identityOf(path);
    const QFileInfo chosenName(path);
    const std::optional<FileIdentity> chosenFolder = identityOf(chosenName.absolutePath());
    const std::optional<FileIdentity> liveFolder = identityOf(QFileInfo(databasePath).absolutePath());
    for (const QString& live : liveFiles(databasePath)) {
        const std::optional<FileIdentity> liveFile = identityOf(live);
        if (chosen && liveFile && *chosen == *liveFile)
            return true;
        // With /data/app.db live and /data/app.db-wal not yet made, neither file has an identity,
        // but the folders are the same and the names are equal, so the answer is true.
        if (chosenFolder && liveFolder && *chosenFolder == *liveFolder
            && chosenName.fileName() == QFileInfo(live).fileName())
            return true;
    }
    return false;
}

bool contains(const QString& path)
{
    if (!DataAccessObject::containerStarted())
        return false;
    const std::shared_ptr<SpringConfiguration> container = DataAccessObject::applicationContext();
    return container && contains(container->databasePath(), path);
}

} // namespace LiveDatabaseFiles
