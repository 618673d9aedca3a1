// The page copy of the restore: pages go across only between files laid
// out alike, and a refused pair leaves the target as it was.

#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/PageCopy.h"
#include "database/SqlCipherDriver.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace {

const QByteArray testKey = QByteArrayLiteral("page copy test key 7");

// A new file of one table holding the text, made with the setting (a
// PRAGMA given before its first page is written; empty for the defaults) and
// kept in rollback-journal mode, as the restore's checked file is. The
// connection that wrote it is the one that reads it, as in the restore: a
// file laid out otherwise opens only with its settings.
std::unique_ptr<DatabaseConnection> makeFile(const QString& path, const QString& setting, const QString& text)
{
    auto connection = std::make_unique<DatabaseConnection>(path, testKey, SqlCipherDriver::OpenMode::NewFile);
    if (!setting.isEmpty())
        connection->execute(setting);
    connection->execute(QStringLiteral("CREATE TABLE note (text TEXT)"));
    DatabaseStatement insert(*connection, QStringLiteral("INSERT INTO note VALUES (?1)"));
    insert.bindText(1, text);
    insert.execute();
    return connection;
}

QString noteOf(const QString& path)
{
    DatabaseConnection connection(path, testKey);
    DatabaseStatement select(connection, QStringLiteral("SELECT text FROM note"));
    return select.step() ? select.columnText(0) : QString();
}

} // namespace

class TestPageCopy : public QObject {
    Q_OBJECT

private slots:
    void onlyFilesLaidOutAlikeAreCopied_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same settings") << QString() << false;
        // Pages without the HMAC's room: the engine copies them and the
        // target no longer opens.
        QTest::newRow("no HMAC") << QStringLiteral("PRAGMA cipher_use_hmac = OFF") << true;
        QTest::newRow("another cipher page size") << QStringLiteral("PRAGMA cipher_page_size = 4096") << true;
    }

    void onlyFilesLaidOutAlikeAreCopied()
    {
        QFETCH(QString, setting);
        QFETCH(bool, refused);
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString livePath = folder.filePath(QStringLiteral("data"));
        const QString sourcePath = folder.filePath(QStringLiteral("source"));
        makeFile(livePath, QString(), QStringLiteral("live"));
        const std::unique_ptr<DatabaseConnection> source = makeFile(sourcePath, setting, QStringLiteral("source"));
        {
            DatabaseConnection live(livePath, testKey);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            if (refused) {
                try {
                    PageCopy::copy(*source, live, deadline);
                    QFAIL("A file laid out differently was copied");
                } catch (const DatabaseException& failure) {
                    QCOMPARE(failure.primaryResultCode(), SQLITE_MISMATCH);
                }
            } else {
                PageCopy::copy(*source, live, deadline);
            }
        }
        // A new connection reads the target from the disk.
        QCOMPARE(noteOf(livePath), refused ? QStringLiteral("live") : QStringLiteral("source"));
    }
};

QTEST_GUILESS_MAIN(TestPageCopy)
#include "tst_page_copy.moc"
