#include "operation/SingleInstanceLock.h"

#include "enumeration/TextKey.h"
#include "exception/IOException.h"
#include "exception/ValidationException.h"
#include "utility/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("SingleInstanceLock");
    return log;
}

// A start holds the folder for a few system calls; one that holds it longer
// has stopped.
constexpr int folderWaitMilliseconds = 10000;
// Each round takes the lock, or removes what was left, or finds that a
// holder that ended removed the file between the opening and the lock.
constexpr int attempts = 5;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_descriptor; }
    bool isOpen() const { return m_descriptor >= 0; }
    int release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

// Never through a symbolic link, and never waiting on a pipe of the name.
int openEntry(const QByteArray& path, int flags, mode_t mode = 0)
{
    int descriptor = -1;
    do
        descriptor = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// 0, or the error of the attempt; never waits for a holder.
int lockWithoutWaiting(int descriptor, int operation)
{
    int result = 0;
    do
        result = ::flock(descriptor, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

bool sameEntry(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The system's lock of the database's folder for as long as a start takes
// its own lock.
class FolderGuard {
public:
    explicit FolderGuard(const QString& folder)
        : m_folder(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (!m_folder.isOpen()) {
            logger()->info("The folder {} cannot be opened to be locked: {}", folder.toStdString(),
                           systemError(errno).toStdString());
            return;
        }
        const QDeadlineTimer deadline(folderWaitMilliseconds);
        for (;;) {
            const int error = lockWithoutWaiting(m_folder.get(), LOCK_EX);
            if (error == 0) {
                m_held = true;
                return;
            }
            if (error != EWOULDBLOCK) {
                // Some network file systems lock no folder.
                logger()->info("The folder {} cannot be locked: {}", folder.toStdString(),
                               systemError(error).toStdString());
                return;
            }
            if (deadline.hasExpired())
                throw IOException(QStringLiteral("Another start of the program has held the folder %1 for %2 s")
                                      .arg(folder)
                                      .arg(folderWaitMilliseconds / 1000));
            QThread::msleep(10);
        }
    }

    // Whether no other start can take or remove the lock meanwhile.
    bool held() const { return m_held; }

private:
    // Its closing drops the folder's lock.
    const Descriptor m_folder;
    bool m_held = false;
};

enum class Holder { None, Running, Unknown };

// The system's list of every lock held, for an entry that this user may not
// open: a line names the locked entry by its device (major and minor number
// in hexadecimal) and its inode.
Holder holderInTheSystemList(const struct stat& entry)
{
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return Holder::Unknown;
    const QByteArray name = ' ' + QByteArray::number(major(entry.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(entry.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(static_cast<qulonglong>(entry.st_ino)) + ' ';
    return list.readAll().contains(name) ? Holder::Running : Holder::None;
}

// Whether a running process holds the system's lock of an entry that is not
// a lock file this start can use. A shared lock suffices to ask, and may be
// taken on a descriptor for reading, a folder's too.
Holder holderOf(const QByteArray& path, const struct stat& entry)
{
    const Descriptor probe(openEntry(path, O_RDONLY));
    struct stat opened {};
    if (probe.isOpen() && ::fstat(probe.get(), &opened) == 0 && sameEntry(opened, entry)) {
        const int error = lockWithoutWaiting(probe.get(), LOCK_SH);
        if (error == 0)
            return Holder::None;
        if (error == EWOULDBLOCK)
            return Holder::Running;
    }
    return holderInTheSystemList(entry);
}

// What the file says of the process that wrote it: its id and computer.
QString writerOf(int descriptor)
{
    char text[512];
    const ssize_t size = ::pread(descriptor, text, sizeof text, 0);
    if (size <= 0)
        return QStringLiteral("(unknown)");
    const QList<QByteArray> lines = QByteArray(text, static_cast<qsizetype>(size)).split('\n');
    return QStringLiteral("%1 on %2").arg(QString::fromUtf8(lines.value(0)),
                                          QString::fromUtf8(lines.value(2)));
}

[[noreturn]] void refuseAsRunning(const QString& path, const QString& holder)
{
    logger()->warn("The lock {} is held by the running process {}; this copy ends", path.toStdString(),
                   holder.toStdString());
    throw ValidationException(TextKey::programAlreadyRunning);
}

[[noreturn]] void refuseAsInTheWay(const QString& path, const QString& cause)
{
    logger()->warn("The entry {} in the place of the lock cannot be taken over: {}", path.toStdString(),
                   cause.toStdString());
    throw ValidationException(TextKey::lockFileInTheWay);
}

// Removes an entry of the lock's name that this start cannot use as its
// lock file (a folder, a file it may not open, a pipe) once no running
// process holds it.
void removeLeftOver(const QString& path, const QByteArray& nativePath, const struct stat& entry,
                    const QString& unusable, bool guarded)
{
    switch (holderOf(nativePath, entry)) {
    case Holder::Running:
        refuseAsRunning(path, QStringLiteral("(unknown: %1)").arg(unusable));
    case Holder::Unknown:
        refuseAsInTheWay(path, unusable + QStringLiteral(", and whether a running process holds it cannot be told"));
    case Holder::None:
        break;
    }
    // Without the folder's lock another start could take the name between
    // the question above and the removal, and lose its lock to it.
    if (!guarded)
        refuseAsInTheWay(path, unusable + QStringLiteral(", and the folder could not be locked for its removal"));
    const bool folder = S_ISDIR(entry.st_mode);
    if ((folder ? ::rmdir(nativePath.constData()) : ::unlink(nativePath.constData())) != 0)
        refuseAsInTheWay(path, unusable + QStringLiteral(", and no running process holds it, but it cannot be removed: ")
                                   + systemError(errno));
    logger()->info("The left-over {} {} that no running process held was removed ({})",
                   folder ? "folder" : "entry", path.toStdString(), unusable.toStdString());
}

// One line each, as copies of the program that read the file expect them.
void writeInformation(int descriptor)
{
    const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n'
        + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    // Readable by the practice's other accounts, whose starts can then ask
    // its lock themselves.
    ::fchmod(descriptor, 0644);
    if (::ftruncate(descriptor, 0) != 0
        || ::pwrite(descriptor, text.constData(), static_cast<size_t>(text.size()), 0) != text.size())
        logger()->warn("The process's information could not be written into its lock: {}",
                       systemError(errno).toStdString());
}

struct HeldLock {
    QByteArray path;
    int descriptor = -1;
};

// The locks of this process, by lock file; given up (their files removed)
// when the process ends normally, std::exit included.
QHash<QString, HeldLock>& heldLocks()
{
    static auto* const locks = new QHash<QString, HeldLock>;
    return *locks;
}

void releaseAtExit()
{
    for (const HeldLock& lock : std::as_const(heldLocks())) {
        // Removed while still locked, and only while the name is still the
        // file this process locked; a start that opened it meanwhile finds
        // the name gone once it has the lock, and tries again.
        struct stat held {};
        struct stat named {};
        if (::fstat(lock.descriptor, &held) == 0 && ::lstat(lock.path.constData(), &named) == 0
            && sameEntry(named, held))
            ::unlink(lock.path.constData());
        ::close(lock.descriptor);
    }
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
    const QByteArray nativePath = QFile::encodeName(path);
    const FolderGuard guard(QFileInfo(path).absolutePath());
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Descriptor lock(openEntry(nativePath, O_RDWR | O_CREAT, 0644));
        struct stat opened {};
        if (!lock.isOpen()) {
            const int error = errno;
            if (::lstat(nativePath.constData(), &opened) != 0)
                throw IOException(QStringLiteral("The lock file %1 cannot be made: %2").arg(path, systemError(error)));
            removeLeftOver(path, nativePath, opened, systemError(error), guard.held());
            continue;
        }
        if (::fstat(lock.get(), &opened) != 0)
            throw IOException(QStringLiteral("The lock file %1 cannot be read: %2").arg(path, systemError(errno)));
        if (!S_ISREG(opened.st_mode)) {
            ::close(lock.release());
            removeLeftOver(path, nativePath, opened, QStringLiteral("not a file"), guard.held());
            continue;
        }
        const int error = lockWithoutWaiting(lock.get(), LOCK_EX);
        if (error == EWOULDBLOCK)
            refuseAsRunning(path, writerOf(lock.get()));
        if (error != 0)
            throw IOException(QStringLiteral("The lock file %1 cannot be locked: %2").arg(path, systemError(error)));
        struct stat named {};
        if (::lstat(nativePath.constData(), &named) != 0 || !sameEntry(named, opened))
            continue;
        if (opened.st_size > 0)
            logger()->info("The lock {} left by the process {}, which no longer runs, is taken over",
                           path.toStdString(), writerOf(lock.get()).toStdString());
        writeInformation(lock.get());
        if (heldLocks().isEmpty()) {
            static const bool registered = std::atexit(&releaseAtExit) == 0;
            Q_UNUSED(registered)
        }
        heldLocks().insert(path, HeldLock{nativePath, lock.release()});
        return;
    }
    throw IOException(QStringLiteral("The lock file %1 changed under every attempt to take it").arg(path));
}

void releaseAll()
{
    releaseAtExit();
}

} // namespace SingleInstanceLock
