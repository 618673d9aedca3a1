#include "operation/SingleInstanceLock.h"

#include "enumeration/TextKey.h"
#include "exception/IOException.h"
#include "exception/ValidationException.h"
#include "utility/Logging.h"

#include <QHash>
#include <QLockFile>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("SingleInstanceLock");
    return log;
}

// The locks of this process, by lock file; given up (their files removed)
// when the process ends normally, std::exit included.
QHash<QString, QLockFile*>& heldLocks()
{
    static auto* const locks = new QHash<QString, QLockFile*>;
    return *locks;
}

void releaseAtExit()
{
    for (QLockFile* lock : std::as_const(heldLocks()))
        delete lock;
    heldLocks().clear();
}

} // namespace

namespace SingleInstanceLock {

QString lockPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

void acquire(const QString& databasePath)
{
    const QString path = lockPath(databasePath);
    if (heldLocks().contains(path))
        return;
    auto lock = std::make_unique<QLockFile>(path);
    // Only a holder that still runs counts, however long it has run.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 holder = 0;
            QString host;
            QString application;
            lock->getLockInfo(&holder, &host, &application);
            logger()->warn("The database {} is in use by the running process {}; this copy ends",
                           databasePath.toStdString(), holder);
            throw ValidationException(TextKey::programAlreadyRunning);
        }
        throw IOException(QStringLiteral("The lock file %1 cannot be written").arg(path));
    }
    if (heldLocks().isEmpty()) {
        static const bool registered = std::atexit(&releaseAtExit) == 0;
        Q_UNUSED(registered)
    }
    heldLocks().insert(path, lock.release());
}

void releaseAll()
{
    releaseAtExit();
}

} // namespace SingleInstanceLock
