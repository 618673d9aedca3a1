// The engine's page functions with contexts keyed once: the same bytes as
// the stock ones for any mix of keys and directions on any thread, and a
// file written before they were installed still reads, whole, after.

#include "database/PageCipherProvider.h"
#include "database/SqlCipherDriver.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <thread>
#include <vector>

namespace {

constexpr int pageBytes = 1008; // a 1 KB page less its IV and MAC

struct Page {
    QByteArray key;
    QByteArray macKey;
    QByteArray iv;
    QByteArray content;
    int mode = 1;
    int number = 0;
};

QByteArray randomBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

// Pages under keys taken in a random order from a few, as connections to
// several files alternate on one thread.
std::vector<Page> pages(quint32 seed, int keys, int count, int mode)
{
    QRandomGenerator random(seed);
    std::vector<QByteArray> cipherKeys;
    std::vector<QByteArray> macKeys;
    for (int key = 0; key < keys; ++key) {
        cipherKeys.push_back(randomBytes(random, 32));
        macKeys.push_back(randomBytes(random, 32));
    }
    std::vector<Page> result;
    for (int index = 0; index < count; ++index) {
        const auto key = static_cast<size_t>(random.bounded(keys));
        result.push_back(Page{cipherKeys[key], macKeys[key], randomBytes(random, 16), randomBytes(random, pageBytes),
                              mode < 0 ? static_cast<int>(random.bounded(2)) : mode, index + 1});
    }
    return result;
}

struct Result {
    QByteArray cipherText;
    QByteArray mac;
    bool operator==(const Result& other) const { return cipherText == other.cipherText && mac == other.mac; }
};

Result run(PageCipherProvider::Functions functions, const Page& page)
{
    const auto bytes = [](const QByteArray& array) { return reinterpret_cast<const unsigned char*>(array.constData()); };
    Result result{QByteArray(pageBytes, '\0'), QByteArray(20, '\0')};
    const int cipher = PageCipherProvider::cipher(functions, page.mode, bytes(page.key), page.key.size(), bytes(page.iv),
                                                  bytes(page.content), pageBytes,
                                                  reinterpret_cast<unsigned char*>(result.cipherText.data()));
    // The MAC covers the page and its number, as the engine gives them.
    const int mac = PageCipherProvider::hmac(functions, bytes(page.macKey), page.macKey.size(), bytes(page.content),
                                             pageBytes, reinterpret_cast<const unsigned char*>(&page.number),
                                             sizeof(page.number), reinterpret_cast<unsigned char*>(result.mac.data()));
    if (cipher != SQLITE_OK || mac != SQLITE_OK)
        return Result{};
    return result;
}

void exec(sqlite3* handle, const char* sql)
{
    char* message = nullptr;
    const int resultCode = sqlite3_exec(handle, sql, nullptr, nullptr, &message);
    const QByteArray text = message != nullptr ? QByteArray(message) : QByteArray();
    sqlite3_free(message);
    QVERIFY2(resultCode == SQLITE_OK, text.constData());
}

const QByteArray fileKey("page cipher test key");

} // namespace

class TestPageCipherProvider : public QObject {
    Q_OBJECT

private slots:
    // Before anything installs the provider: a file of the stock functions,
    // large enough that its pages do not fit the cache.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        sqlite3* handle = nullptr;
        QCOMPARE(sqlite3_open_v2(path().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_key(handle, fileKey.constData(), static_cast<int>(fileKey.size())), SQLITE_OK);
        exec(handle, "CREATE TABLE note (note_id INTEGER PRIMARY KEY, text TEXT NOT NULL)");
        exec(handle, "CREATE INDEX note_text ON note (text)");
        exec(handle, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                     "INSERT INTO note SELECT i, 'note ' || i || ' ' || hex(randomblob(40)) FROM n");
        sqlite3_close(handle);

        QVERIFY(PageCipherProvider::install());
    }

    void pagesAreTheStockFunctionsBytes_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("mode");
        QTest::newRow("encrypting under one key") << 1 << 1;
        QTest::newRow("decrypting under one key") << 1 << 0;
        QTest::newRow("three keys, both directions") << 3 << -1;
        // More keys than a thread keeps contexts for: they take turns.
        QTest::newRow("nine keys, both directions") << 9 << -1;
    }

    void pagesAreTheStockFunctionsBytes()
    {
        QFETCH(int, keys);
        QFETCH(int, mode);
        for (const Page& page : pages(static_cast<quint32>(keys * 10 + mode + 1), keys, 600, mode)) {
            const Result stock = run(PageCipherProvider::Functions::Stock, page);
            QVERIFY(!stock.cipherText.isEmpty());
            QVERIFY2(run(PageCipherProvider::Functions::KeyedOnce, page) == stock,
                     qPrintable(QStringLiteral("page %1").arg(page.number)));
        }
    }

    // Each thread keeps contexts of its own: threads sharing keys never see
    // another's IV or half-finished MAC.
    void threadsShareKeysWithoutSharingContexts()
    {
        const std::vector<Page> all = pages(77, 3, 4000, -1);
        std::vector<Result> expected;
        for (const Page& page : all)
            expected.push_back(run(PageCipherProvider::Functions::Stock, page));

        constexpr int threads = 4;
        std::vector<int> mismatches(threads, 0);
        std::vector<std::thread> running;
        for (int thread = 0; thread < threads; ++thread) {
            running.emplace_back([&, thread] {
                for (int round = 0; round < 3; ++round) {
                    for (size_t index = static_cast<size_t>(thread); index < all.size(); index += 2) {
                        if (!(run(PageCipherProvider::Functions::KeyedOnce, all[index]) == expected[index]))
                            ++mismatches[static_cast<size_t>(thread)];
                    }
                }
            });
        }
        for (std::thread& thread : running)
            thread.join();
        QCOMPARE(mismatches, std::vector<int>(threads, 0));
    }

    // The engine's own check reads every page and tests its MAC.
    void aFileOfTheStockFunctionsReadsAndGrowsAfterInstalling()
    {
        sqlite3* handle = SqlCipherDriver::open(QString::fromUtf8(path()), fileKey,
                                                SqlCipherDriver::OpenMode::ExistingFile, SqlCipherDriver::Options{});
        QVERIFY(handle != nullptr);
        const auto single = [&handle](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            QByteArray value;
            if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            sqlite3_finalize(statement);
            return value;
        };
        QCOMPARE(single("PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(single("SELECT count(*) FROM note WHERE text LIKE 'note %'"), QByteArray("20000"));
        exec(handle, "INSERT INTO note SELECT note_id + 20000, text || ' again' FROM note");
        SqlCipherDriver::close(handle);

        handle = SqlCipherDriver::open(QString::fromUtf8(path()), fileKey, SqlCipherDriver::OpenMode::ExistingFile,
                                       SqlCipherDriver::Options{});
        QCOMPARE(single("PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(single("SELECT count(*) FROM note"), QByteArray("40000"));
        SqlCipherDriver::close(handle);
    }

private:
    QByteArray path() const { return m_folder.filePath(QStringLiteral("notes")).toUtf8(); }

    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestPageCipherProvider)
#include "tst_page_cipher_provider.moc"
