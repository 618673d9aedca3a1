// The engine's page functions with algorithms fetched once: the same bytes
// as the stock ones for any mix of keys and directions on any thread, no
// key left behind in memory that may be swapped out, by the functions or by
// a connection of the program through the engine, a failed page that
// ends the process instead of reaching the file, and a file written before
// they were installed still reads, whole, after.

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/EngineMemory.h"
#include "database/PageCipherProvider.h"
#include "database/SqlCipherDriver.h"
#include "utility/Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <sqlite3.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Memory of its own mapping, kept off the swap and wiped when it goes: it
// holds the keys a test looks for, and what it reads while looking.
class LockedMemory {
public:
    explicit LockedMemory(size_t size)
        : m_size(size)
        , m_bytes(static_cast<unsigned char*>(
              mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    {
        if (m_bytes == MAP_FAILED || mlock(m_bytes, m_size) != 0)
            qFatal("No locked memory");
    }
    ~LockedMemory()
    {
        std::memset(m_bytes, 0, m_size);
        munmap(m_bytes, m_size);
    }
    LockedMemory(const LockedMemory&) = delete;
    LockedMemory& operator=(const LockedMemory&) = delete;

    unsigned char* bytes() const { return m_bytes; }
    size_t size() const { return m_size; }

private:
    size_t m_size;
    unsigned char* m_bytes;
};

struct Needle {
    const unsigned char* bytes;
    size_t size;
};

// How many times any of the needles stands in memory of this process that
// is writable and not locked (its mapping's flags lack "lo"), read through
// /proc/self/mem into locked memory so that looking makes no copy.
int unlockedCopies(const std::vector<Needle>& needles)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    struct Range {
        quint64 start;
        quint64 end;
        bool writable;
    };
    std::vector<Range> unlocked;
    Range current{0, 0, false};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.startsWith("VmFlags")) {
            bool startRead = false;
            bool endRead = false;
            const quint64 start = line.left(dash).toULongLong(&startRead, 16);
            const quint64 end = line.mid(dash + 1, space - dash - 1).toULongLong(&endRead, 16);
            if (startRead && endRead) {
                current = Range{start, end, line.mid(space + 1, 4).contains('w')};
                continue;
            }
        }
        if (line.startsWith("VmFlags:") && current.writable && !line.split(' ').contains("lo"))
            unlocked.push_back(current);
    }

    size_t longest = 0;
    for (const Needle& needle : needles)
        longest = std::max(longest, needle.size);
    const int memory = open("/proc/self/mem", O_RDONLY);
    if (memory < 0)
        return -1;
    LockedMemory buffer(1 << 16);
    int found = 0;
    for (const Range& range : unlocked) {
        for (quint64 at = range.start; at < range.end;) {
            const size_t wanted = static_cast<size_t>(std::min<quint64>(buffer.size(), range.end - at));
            const ssize_t read = pread(memory, buffer.bytes(), wanted, static_cast<off_t>(at));
            if (read <= 0)
                break;
            const unsigned char* end = buffer.bytes() + read;
            // Overlapping, so that a copy across two reads is seen; counted
            // in the read where it starts before the overlap.
            const bool last = static_cast<size_t>(read) < wanted || at + static_cast<quint64>(read) >= range.end;
            const size_t step = !last && static_cast<size_t>(read) > longest ? static_cast<size_t>(read) - (longest - 1)
                                                                             : static_cast<size_t>(read);
            const unsigned char* counted = buffer.bytes() + step;
            for (const Needle& needle : needles) {
                for (const unsigned char* hit = buffer.bytes();
                     (hit = std::search(hit, end, needle.bytes, needle.bytes + needle.size)) != end; ++hit)
                    found += hit < counted ? 1 : 0;
            }
            at += step;
            if (last)
                break;
        }
    }
    close(memory);
    return found;
}


// The raw page keys of a file, derived from its pass phrase and salt as the
// engine derives them: PBKDF2-HMAC-SHA1, 64,000 rounds, then the MAC key
// from the cipher key under the salt masked with 0x3a, two rounds.
bool derivePageKeys(const QByteArray& firstPage, const QByteArray& passPhrase, unsigned char* key,
                    unsigned char* macKey)
{
    const QByteArray salt = firstPage.left(16);
    unsigned char macSalt[16];
    for (int index = 0; index < 16; ++index)
        macSalt[index] = static_cast<unsigned char>(salt[index]) ^ 0x3a;
    return PKCS5_PBKDF2_HMAC_SHA1(passPhrase.constData(), int(passPhrase.size()),
                                  reinterpret_cast<const unsigned char*>(salt.constData()), 16, 64000, 32, key)
        == 1
        && PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(key), 32, macSalt, 16, 2, 32, macKey) == 1;
}

// Whether the key decrypts the file's first page into the engine's header:
// a page of 1,024 bytes with 48 reserved for the IV and the MAC.
bool decryptsTheFirstPage(const QByteArray& first, const unsigned char* key)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(first.constData());
    unsigned char plain[960];
    return PageCipherProvider::cipher(PageCipherProvider::Functions::Stock, 0, key, 32, bytes + 976, bytes + 16,
                                      960, plain)
        == SQLITE_OK
        && plain[0] == 0x04 && plain[1] == 0x00 && plain[4] == 48;
}

// Whether the system lets this process lock more memory than the engine
// keeps for its small blocks (as root, or under a limit above it): below
// that, the system's limit decides where the blocks past it go.
bool locksMoreThanTheEnginesReserve()
{
    const size_t size = EngineMemory::reservedBytes + (1 << 20);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    const bool locked = mlock(memory, size) == 0;
    munmap(memory, size);
    return locked;
}

// A count of the notes whose number is among the given count of others,
// each its own value in the statement's text, as a search over a long list
// of numbers is written.
QString inList(int values)
{
    QString sql = QStringLiteral("SELECT count(*) FROM note WHERE note_id IN (");
    for (int value = 0; value < values; ++value) {
        if (value > 0)
            sql += QLatin1Char(',');
        sql += QString::number(1000000 + value);
    }
    return sql + QLatin1Char(')');
}

const char* const failingStepVariable = "CLINIVERON_FAILING_PAGE_STEP";
const char* const failingFileVariable = "CLINIVERON_FAILING_PAGE_FILE";
const QByteArray committedNote("Mona Salma 01001234567, seen on the first visit");
const QByteArray laterNote("a note written after the failure");

QByteArray single(sqlite3* handle, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

// The child: reads the committed note, so that the engine's page buffer
// holds it decrypted, then meets a failing page step while it reads or
// writes. It says so and leaves normally only if the step did not stop it.
int runIntoFailingStep(const QString& path, PageCipherProvider::Step step)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    PageCipherProvider::install();
    sqlite3* handle = SqlCipherDriver::open(path, fileKey, SqlCipherDriver::OpenMode::ExistingFile,
                                            SqlCipherDriver::Options{});
    if (step == PageCipherProvider::Step::Decryption) {
        PageCipherProvider::failNext(step);
        std::printf("read %s\n", single(handle, "SELECT count(*) FROM note").constData());
    } else {
        std::printf("read %s\n", single(handle, "SELECT text FROM note WHERE note_id = 1").constData());
        PageCipherProvider::failNext(step);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(handle, "INSERT INTO note (text) VALUES (?)", -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, laterNote.constData(), int(laterNote.size()), SQLITE_STATIC);
        std::printf("wrote %d\n", sqlite3_step(insert));
        sqlite3_finalize(insert);
    }
    SqlCipherDriver::close(handle);
    std::printf("went on\n");
    return 0;
}

// Candidates for the install check: the stock functions, wrong in one way.
enum class Fault { None, Decryption, SecondPageOfAKey, MacAfterTheFirst, FailingLater };
Fault candidateFault = Fault::None;
int candidateCalls = 0;

int candidateCipher(void*, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in,
                    int inSize, unsigned char* out)
{
    ++candidateCalls;
    const int resultCode =
        PageCipherProvider::cipher(PageCipherProvider::Functions::Stock, mode, key, keySize, iv, in, inSize, out);
    if ((candidateFault == Fault::Decryption && mode == 0)
        || (candidateFault == Fault::SecondPageOfAKey && candidateCalls > 8 && mode == 1))
        out[inSize / 2] ^= 1;
    if (candidateFault == Fault::FailingLater && candidateCalls > 5)
        return SQLITE_ERROR;
    return resultCode;
}

int candidateMac(void*, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2,
                 int in2Size, unsigned char* out)
{
    static int calls = 0;
    const int resultCode =
        PageCipherProvider::hmac(PageCipherProvider::Functions::Stock, key, keySize, in, inSize, in2, in2Size, out);
    if (candidateFault == Fault::MacAfterTheFirst && ++calls > 1)
        out[0] ^= 1;
    return resultCode;
}

} // namespace

class TestPageCipherProvider : public QObject {
    Q_OBJECT

private slots:
    // Before anything installs the provider: a file of the stock functions,
    // large enough that its pages do not fit the cache.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // As the program gives it, before the engine's first use.
        QVERIFY(EngineMemory::install());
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
            QVERIFY2(run(PageCipherProvider::Functions::FetchedOnce, page) == stock,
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
                        if (!(run(PageCipherProvider::Functions::FetchedOnce, all[index]) == expected[index]))
                            ++mismatches[static_cast<size_t>(thread)];
                    }
                }
            });
        }
        for (std::thread& thread : running)
            thread.join();
        QCOMPARE(mismatches, std::vector<int>(threads, 0));
    }

    // No copy of either key, nor of half of one (a key schedule for
    // decryption holds half of the key as it is), after pages went through
    // the functions in both directions; only the engine's own copies, in
    // memory it locks, and the test's are left.
    void noCopyOfTheKeysStaysInUnlockedMemory()
    {
        LockedMemory keys(4096);
        unsigned char* key = keys.bytes();
        unsigned char* macKey = key + 32;
        unsigned char* iv = key + 64;
        QVERIFY(RAND_bytes(key, 80) == 1);
        QByteArray page(pageBytes, 'p');
        QByteArray cipherText(pageBytes, '\0');
        QByteArray mac(20, '\0');
        const auto bytes = [](QByteArray& array) { return reinterpret_cast<unsigned char*>(array.data()); };
        for (int number = 0; number < 50; ++number) {
            for (const int mode : {1, 0}) {
                QCOMPARE(PageCipherProvider::cipher(PageCipherProvider::Functions::FetchedOnce, mode, key, 32, iv,
                                                    bytes(page), pageBytes, bytes(cipherText)),
                         SQLITE_OK);
                QCOMPARE(PageCipherProvider::hmac(PageCipherProvider::Functions::FetchedOnce, macKey, 32, bytes(page),
                                                  pageBytes, reinterpret_cast<const unsigned char*>(&number),
                                                  sizeof(number), bytes(mac)),
                         SQLITE_OK);
            }
        }
        std::vector<Needle> needles;
        for (const unsigned char* part : {key, key + 16, macKey, macKey + 16})
            needles.push_back(Needle{part, 16});
        QCOMPARE(unlockedCopies(needles), 0);
    }


    // The same of a connection of the program: after it wrote a few hundred
    // rows, committed and read them again from the file, neither page key
    // (nor half of one, nor its text in hexadecimal) stands in unlocked
    // memory, while the connection is open and after it closed; also when
    // one statement before it held more small blocks than the locked memory
    // has, and many connections stand beside it, one a thread of a busy
    // main computer's service.
    void aConnectionLeavesNoCopyOfItsPageKeysInUnlockedMemory_data()
    {
        QTest::addColumn<int>("valuesBefore");
        QTest::addColumn<int>("connectionsBeside");
        QTest::newRow("beside one connection") << 0 << 1;
        QTest::newRow("after a statement of 200,000 values, beside 32") << 200000 << 32;
    }

    void aConnectionLeavesNoCopyOfItsPageKeysInUnlockedMemory()
    {
        QFETCH(int, valuesBefore);
        QFETCH(int, connectionsBeside);
        if (valuesBefore > 0 && !locksMoreThanTheEnginesReserve())
            QSKIP("The system locks less memory than the engine keeps for its small blocks");
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("data"));
        LockedMemory keys(4096);
        unsigned char* key = keys.bytes();
        unsigned char* macKey = key + 32;
        auto* hexadecimal = reinterpret_cast<char*>(key + 64);
        std::vector<Needle> needles;
        {
            DatabaseConnection created(file, fileKey, SqlCipherDriver::OpenMode::NewFile);
            created.execute(QStringLiteral("CREATE TABLE note (note_id INTEGER PRIMARY KEY, text TEXT NOT NULL)"));
            QFile database(file);
            QVERIFY(database.open(QIODevice::ReadOnly));
            const QByteArray firstPage = database.read(1024);
            QCOMPARE(firstPage.size(), 1024);
            QVERIFY(derivePageKeys(firstPage, fileKey, key, macKey));
            QVERIFY(decryptsTheFirstPage(firstPage, key));
            const char* const digits[] = {"0123456789ABCDEF", "0123456789abcdef"};
            for (int form = 0; form < 2; ++form) {
                char* text = hexadecimal + form * 128;
                for (int index = 0; index < 64; ++index) {
                    text[2 * index] = digits[form][key[index] >> 4];
                    text[2 * index + 1] = digits[form][key[index] & 15];
                }
            }
            for (const unsigned char* part : {key, key + 16, macKey, macKey + 16})
                needles.push_back(Needle{part, 16});
            for (int form = 0; form < 2; ++form) {
                for (int half = 0; half < 4; ++half)
                    needles.push_back(
                        Needle{reinterpret_cast<const unsigned char*>(hexadecimal + form * 128 + half * 32), 32});
            }
            // The search sees a copy where one stands.
            std::vector<unsigned char> plain(key, key + 32);
            QVERIFY(unlockedCopies(needles) > 0);
            OPENSSL_cleanse(plain.data(), plain.size());
        }
        {
            DatabaseConnection connection(file, fileKey);
            {
                DatabaseTransaction transaction(connection);
                DatabaseStatement insert(connection, QStringLiteral("INSERT INTO note (text) VALUES (?)"));
                for (int row = 0; row < 400; ++row) {
                    insert.bindText(1, QStringLiteral("note %1 %2").arg(row).arg(QString(100, QLatin1Char('n'))));
                    insert.execute();
                    insert.reset();
                }
                transaction.commit();
            }
            connection.close();
        }
        // Beside other connections on the file, as the program's threads
        // keep theirs; the long statement runs twice, and the first block
        // that the locked memory could not serve is told of once.
        auto memoryLog = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
        const Logging::Logger logger = Logging::logger("EngineMemory");
        logger->sinks().push_back(memoryLog);
        std::vector<std::unique_ptr<DatabaseConnection>> others;
        for (int opened = 0; opened < connectionsBeside; ++opened) {
            others.push_back(std::make_unique<DatabaseConnection>(file, fileKey));
            others.back()->execute(opened < 2 && valuesBefore > 0 ? inList(valuesBefore)
                                                                   : QStringLiteral("SELECT count(*) FROM note"));
        }
        logger->sinks().pop_back();
        QCOMPARE(memoryLog->last_formatted().size(), size_t(valuesBefore > 0 ? 1 : 0));
        DatabaseConnection connection(file, fileKey);
        {
            DatabaseStatement count(connection, QStringLiteral("SELECT count(*), sum(length(text)) FROM note"));
            QVERIFY(count.step());
            QCOMPARE(count.columnInt64(0), qint64(400));
        }
        connection.execute(QStringLiteral("UPDATE note SET text = text || ' seen' WHERE note_id % 3 = 0"));
        connection.execute(QStringLiteral("SELECT * FROM note ORDER BY text"));
        QCOMPARE(unlockedCopies(needles), 0);
        connection.close();
        for (const auto& other : others)
            other->close();
        QCOMPARE(unlockedCopies(needles), 0);
    }

    // The install check takes nothing on one page's word: a candidate wrong
    // only when decrypting, or from the second page under a key on, or
    // failing later, is refused.
    void theInstallCheckRefusesFunctionsWrongInAnyStep_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("agrees");
        QTest::newRow("the stock functions") << int(Fault::None) << true;
        QTest::newRow("wrong when decrypting") << int(Fault::Decryption) << false;
        QTest::newRow("wrong from the second page of a key") << int(Fault::SecondPageOfAKey) << false;
        QTest::newRow("MAC wrong after its first message") << int(Fault::MacAfterTheFirst) << false;
        QTest::newRow("failing after a few pages") << int(Fault::FailingLater) << false;
    }

    void theInstallCheckRefusesFunctionsWrongInAnyStep()
    {
        QFETCH(int, fault);
        QFETCH(bool, agrees);
        candidateFault = static_cast<Fault>(fault);
        candidateCalls = 0;
        QCOMPARE(PageCipherProvider::agreesWithStock(&candidateCipher, &candidateMac), agrees);
        candidateFault = Fault::None;
    }

    // A page whose step fails ends the process before the page is written:
    // the decrypted page the engine's buffer held never reaches the file,
    // and the file opens afterwards as its last commit left it.
    void aFailedPageStepEndsTheProcessBeforeTheFile_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("encryption of a page written") << int(PageCipherProvider::Step::Encryption);
        QTest::newRow("MAC of a page written") << int(PageCipherProvider::Step::Mac);
        QTest::newRow("decryption of a page read") << int(PageCipherProvider::Step::Decryption);
    }

    void aFailedPageStepEndsTheProcessBeforeTheFile()
    {
        QFETCH(int, step);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("data"));
        sqlite3* handle = SqlCipherDriver::open(file, fileKey, SqlCipherDriver::OpenMode::NewFile, {});
        exec(handle, "CREATE TABLE note (note_id INTEGER PRIMARY KEY, text TEXT NOT NULL)");
        exec(handle, ("INSERT INTO note (text) VALUES ('" + committedNote + "')").constData());
        SqlCipherDriver::close(handle);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(failingStepVariable), QString::number(step));
        environment.insert(QString::fromLatin1(failingFileVariable), file);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
            QFile written(file + suffix);
            if (written.open(QIODevice::ReadOnly))
                QVERIFY2(!written.readAll().contains("Mona Salma"), qPrintable(suffix));
        }
        handle = SqlCipherDriver::open(file, fileKey, SqlCipherDriver::OpenMode::ExistingFile, {});
        QCOMPARE(single(handle, "PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(single(handle, "SELECT group_concat(text, '|') FROM note"), committedNote);
        SqlCipherDriver::close(handle);
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(!output.contains("went on"), output.constData());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    // The engine's own check reads every page and tests its MAC.
    void aFileOfTheStockFunctionsReadsAndGrowsAfterInstalling()
    {
        sqlite3* handle = SqlCipherDriver::open(QString::fromUtf8(path()), fileKey,
                                                SqlCipherDriver::OpenMode::ExistingFile, SqlCipherDriver::Options{});
        QVERIFY(handle != nullptr);
        QCOMPARE(single(handle, "PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(single(handle, "SELECT count(*) FROM note WHERE text LIKE 'note %'"), QByteArray("20000"));
        exec(handle, "INSERT INTO note SELECT note_id + 20000, text || ' again' FROM note");
        SqlCipherDriver::close(handle);

        handle = SqlCipherDriver::open(QString::fromUtf8(path()), fileKey, SqlCipherDriver::OpenMode::ExistingFile,
                                       SqlCipherDriver::Options{});
        QCOMPARE(single(handle, "PRAGMA integrity_check"), QByteArray("ok"));
        QCOMPARE(single(handle, "SELECT count(*) FROM note"), QByteArray("40000"));
        SqlCipherDriver::close(handle);
    }

private:
    QByteArray path() const { return m_folder.filePath(QStringLiteral("notes")).toUtf8(); }

    QTemporaryDir m_folder;
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(failingStepVariable)) {
        QCoreApplication application(argc, argv);
        return runIntoFailingStep(qEnvironmentVariable(failingFileVariable),
                                  static_cast<PageCipherProvider::Step>(qEnvironmentVariableIntValue(failingStepVariable)));
    }
    QCoreApplication application(argc, argv);
    TestPageCipherProvider test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_page_cipher_provider.moc"
