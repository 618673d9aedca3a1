#include "database/PageCopy.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/SqlCipherDriver.h"
#include "utility/Logging.h"

#include <QStringList>

#include <sqlite3.h>

#include <thread>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("PageCopy");
    return log;
}

QString pragmaValue(DatabaseConnection& connection, const QString& name)
{
    DatabaseStatement statement(connection, QStringLiteral("PRAGMA ") + name);
    return statement.step() ? statement.columnText(0) : QString();
}

// The settings that decide how a page is laid out on the disk: the
// engine's page size, the cipher's, and whether each page keeps room for
// an HMAC. The engine itself refuses only some of their differences.
void requireTheSameLayout(DatabaseConnection& source, DatabaseConnection& live)
{
    QStringList differences;
    for (const QString& name :
         {QStringLiteral("page_size"), QStringLiteral("cipher_page_size"), QStringLiteral("cipher_use_hmac")}) {
        const QString sourceValue = pragmaValue(source, name);
        const QString liveValue = pragmaValue(live, name);
        if (sourceValue != liveValue)
            differences.append(QStringLiteral("%1 %2 instead of %3").arg(name, sourceValue, liveValue));
    }
    if (differences.isEmpty())
        return;
    const QString text = differences.join(QStringLiteral(", "));
    logger()->error("The pages of {} are not laid out as those of {} ({}); they are not copied",
                    source.path().toStdString(), live.path().toStdString(), text.toStdString());
    throw DatabaseException(QStringLiteral("The files are laid out differently: ") + text, SQLITE_MISMATCH);
}

// A connection's page cache kept small while the whole file passes through
// it, and set back afterwards.
class CopyCache {
public:
    explicit CopyCache(DatabaseConnection& connection)
        : m_connection(connection)
    {
        DatabaseStatement size(connection, QStringLiteral("PRAGMA cache_size"));
        size.step();
        m_size = size.columnInt64(0);
        size.reset();
        connection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(pagesKibibytes));
    }
    ~CopyCache()
    {
        try {
            m_connection.execute(QStringLiteral("PRAGMA cache_size = %1").arg(m_size));
        } catch (const DatabaseException& failure) {
            logger()->warn("The page cache keeps the size of the copy: {}", failure.what());
        }
    }
    CopyCache(const CopyCache&) = delete;
    CopyCache& operator=(const CopyCache&) = delete;

private:
    // Negative: a size in KiB rather than in pages.
    static constexpr int pagesKibibytes = -2048;
    DatabaseConnection& m_connection;
    qint64 m_size = 0;
};

} // namespace

void PageCopy::copy(DatabaseConnection& source, DatabaseConnection& live, std::chrono::steady_clock::time_point deadline)
{
    requireTheSameLayout(source, live);
    // Each page passes once through both caches, which would otherwise fill
    // with tens of MB of pages that nobody reads again.
    const CopyCache sourceCache(source);
    const CopyCache liveCache(live);
    sqlite3_backup* copy = sqlite3_backup_init(live.handle(), "main", source.handle(), "main");
    if (copy == nullptr)
        throw SqlCipherDriver::failure(live.handle(), sqlite3_errcode(live.handle()));
    int stepCode = SQLITE_OK;
    while (((stepCode = sqlite3_backup_step(copy, -1)) == SQLITE_BUSY || stepCode == SQLITE_LOCKED)
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int finishCode = sqlite3_backup_finish(copy);
    if (stepCode != SQLITE_DONE)
        throw SqlCipherDriver::failure(live.handle(), finishCode != SQLITE_OK ? finishCode : stepCode);
    if (finishCode != SQLITE_OK)
        throw SqlCipherDriver::failure(live.handle(), finishCode);
}
