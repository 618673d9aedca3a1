/*
 * Creates a randomly named, empty file beside a database and holds an flock on it for as long as
 * the object lives. The destructor deletes the file and its engine files unless it was kept, then
 * drops the lock. The static sweep finds names of the same form and tries the same lock: getting
 * it means no living object owns the file, so it can be deleted.
 */
#include "database/TemporaryDatabaseFile.h"

#include "exception/IOException.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("TemporaryDatabaseFile");
    return log;
}

const char* const engineSuffixes[] = {"-journal", "-wal", "-shm"};

// False means either that nothing was there or that the removal failed; only the failure is
// logged, so callers can count true results as files really removed.
bool removeFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    if (QFile::remove(path))
        return true;
    logger()->error("Could not remove the temporary database file {}", path.toStdString());
    return false;
}

// An exclusive lock that no other holder has, or -1.
int lockExclusively(const QString& path, bool create)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes an existing name fail instead of being shared. O_CLOEXEC keeps a started
    // program from inheriting the descriptor, which would hold the lock beyond this object.
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
    const int descriptor = ::open(name.constData(), flags, 0600);
    if (descriptor < 0)
        return -1;
    // An flock belongs to the opened descriptor, so a second open conflicts even within one
    // process; LOCK_NB fails at once instead of waiting.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

TemporaryDatabaseFile::TemporaryDatabaseFile(const QString& besidePath, const QString& purpose)
{
    for (;;) {
        m_path = besidePath + QLatin1Char('.') + purpose + QLatin1Char('-')
            + QString::fromLatin1(Utilities::secureRandomBytes(8).toHex());
        m_lockDescriptor = lockExclusively(m_path, true);
        if (m_lockDescriptor >= 0)
            return;
        // Only a name clash draws new digits; any other error would repeat forever.
        if (errno != EEXIST)
            throw IOException(QStringLiteral("The temporary database file %1 cannot be created: %2")
                                  .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

TemporaryDatabaseFile::~TemporaryDatabaseFile()
{
    if (!m_kept) {
        for (const char* suffix : engineSuffixes)
            removeFile(m_path + QLatin1String(suffix));
        removeFile(m_path);
    }
    // Closing releases the lock, so it comes after the removals; a kept file is merely unlocked.
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
}

int TemporaryDatabaseFile::removeLeftovers(const QString& databasePath, const QString& purpose)
{
    const QFileInfo database(databasePath);
    const QDir folder = database.absoluteDir();
    // The 8 random bytes give the 16 digits; group 1 is empty for the database file itself.
    const QRegularExpression pattern(QStringLiteral("\\A%1\\.%2-[0-9a-f]{16}(-journal|-wal|-shm)?\\z")
                                         .arg(QRegularExpression::escape(database.fileName()),
                                              QRegularExpression::escape(purpose)));
    int removed = 0;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString path = folder.filePath(name);
        if (match.capturedLength(1) > 0) {
            // An engine file goes with its database, or alone when that is gone.
            const QString owner = path.left(path.size() - match.capturedLength(1));
            // For "data.restore-0123456789abcdef-wal" the owner is the name without its last 4
            // characters. Names already removed with their owner are still in the list, but
            // removeFile() returns false for them, so none counts twice.
            if (!QFileInfo::exists(owner) && removeFile(path))
                ++removed;
            continue;
        }
        const int descriptor = lockExclusively(path, false);
        if (descriptor < 0)
            continue; // in use by a living operation, or already gone
        for (const char* suffix : engineSuffixes) {
            if (removeFile(path + QLatin1String(suffix)))
                ++removed;
        }
        if (removeFile(path))
            ++removed;
        ::close(descriptor);
    }
    if (removed > 0)
        logger()->info("Removed {} files left by an unfinished {} beside {}", removed, purpose.toStdString(),
                       databasePath.toStdString());
    return removed;
}
