/*
 * Tests that login details survive being saved to an encrypted properties file and loaded back,
 * and that failures end in a log entry instead of an exception. Before a test runs, a new
 * temporary folder is made and a ring buffer sink is attached to the shared logger; afterwards
 * both are taken away. The tests save or plant a file at one path, load it or decrypt it directly,
 * then compare the text, the returned details and the captured log entries. The last test
 * exchanges files with the openssl command to show that the format doesn't depend on the project's
 * own cipher code.
 */
#include "database/serialization/UtilitiesProperty.h"
#include "operation/ApplicationUtilitiesLoginDetails.h"
#include "operation/LoginDetails.h"
#include "operation/SendingToServerAppender.h"
#include "utility/Configuration.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <optional>

namespace {

LoginDetails details(const std::optional<QString>& username, const std::optional<QString>& password)
{
    LoginDetails result;
    result.username = username;
    result.password = password;
    return result;
}

// A file that can't be opened gives the same empty array as an empty file, so callers compare the
// result with content they expect.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the Qt Test macros leave the function with a plain return on failure. The
// parent folder must already exist, since opening a file for writing doesn't create it.
void writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The plain text inside a written file: "#", the date line, the two entries.
void verifyLayout(const QString& plain, const QString& usernameLine, const QString& passwordLine)
{
    static const QRegularExpression dateLine(
        QStringLiteral("^#(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \\S+ [0-9]{4}$"));
    QVERIFY(plain.endsWith(QLatin1Char('\n')));
    QVERIFY(!plain.contains(QLatin1Char('\r')));
    // The final newline is cut off first; otherwise split would add an empty fifth element and the
    // count of 4 would not hold.
    const QStringList lines = plain.left(plain.size() - 1).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("#"));
    QVERIFY2(dateLine.match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    // Compared as a set because the two entries may come in either order. The extra parentheses
    // keep the macro from splitting its arguments at the comma inside the braces.
    QCOMPARE(QSet<QString>(lines.begin() + 2, lines.end()), (QSet<QString>{usernameLine, passwordLine}));
    for (const QChar character : plain)
        QVERIFY(character.unicode() < 128);
}

} // namespace

class TestLoginDetails : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // This source yields no address, so the appender gets none from it while the tests log
        // errors.
        SendingToServerAppender::addressSource([] { return std::optional<QString>(); });
        m_logger = Logging::logger(Logging::sharedLoggerName);
    }

    // Qt Test calls this before each test function and again for each data row, so no file or log
    // entry carries over from one row to the next.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // The "program" folder is deliberately not created here: saving has to create it, and
        // tests that plant a file themselves call mkpath first.
        m_file = m_folder->filePath(QStringLiteral("program/ldet"));
        m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
        // Added at the end of the list because cleanup removes the last sink. A test that adds a
        // sink of its own must remove it before it returns.
        m_logger->sinks().push_back(m_sink);
    }

    void cleanup()
    {
        m_logger->sinks().pop_back();
        m_sink.reset();
        // Destroying the QTemporaryDir deletes the folder with what the test left in it.
        m_folder.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("ASCII") << "admin" << "admin";
        QTest::newRow("Arabic") << QString::fromUtf8("سامي") << QString::fromUtf8("كلمة سر ١٢٣");
        QTest::newRow("accents and emoji") << QString::fromUtf8("José") << QString::fromUtf8("naïve 😀");
        // These characters are separators, comment marks and the escape character in properties
        // syntax, so unescaped they would end a key early or vanish.
        QTest::newRow("properties syntax") << "a=b:c#d!e\\f" << "#!=:\\";
        // A properties reader drops blanks before a value and ends it at a line break, so the
        // leading blank, \n and \r come back only if they were escaped.
        QTest::newRow("blanks and controls") << "Dr Sami" << " leading\ttab\nline\rreturn\fform trailing ";
    }

    // Whatever the characters, the same details come back, from a file whose
    // length is a whole number of cipher blocks.
    void roundTrip()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        ApplicationUtilities::saveLoginDetails(details(username, password), m_file);
        QVERIFY(QFileInfo(m_file).isFile());
        QCOMPARE(QFileInfo(m_file).size() % 16, 0);
        const std::optional<LoginDetails> read = ApplicationUtilities::loadLoginDetails(m_file);
        QVERIFY(read);
        QCOMPARE(read->username, std::optional<QString>(username));
        QCOMPARE(read->password, std::optional<QString>(password));
        QCOMPARE(m_sink->last_formatted().size(), size_t(0));
    }

    void writtenText()
    {
        ApplicationUtilities::saveLoginDetails(
            details(QStringLiteral("Dr Sami=1"), QString::fromUtf8(" س:x")), m_file);
        const QByteArray plain =
            Utilities::decrypt(readAll(m_file), Configuration::loginDetailsPassPhrase());
        verifyLayout(QString::fromUtf8(plain), QStringLiteral("username=Dr Sami\\=1"),
                     QStringLiteral("password=\\ \\u0633\\:x"));
    }

    // An absent password still gets its key with nothing after it, which keeps the file at four
    // lines.
    void absentFieldsAreWrittenEmpty()
    {
        ApplicationUtilities::saveLoginDetails(details(QStringLiteral("sami"), std::nullopt), m_file);
        const QByteArray plain =
            Utilities::decrypt(readAll(m_file), Configuration::loginDetailsPassPhrase());
        verifyLayout(QString::fromUtf8(plain), QStringLiteral("username=sami"), QStringLiteral("password="));
    }

    void blankPasswordComesBackAbsent_data()
    {
        QTest::addColumn<std::optional<QString>>("password");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("blanks") << std::optional<QString>(QStringLiteral("   "));
        QTest::newRow("tab") << std::optional<QString>(QStringLiteral("\t"));
    }

    // A password of nothing but white space counts as absent after loading, whereas roundTrip
    // shows that blanks around other text are kept.
    void blankPasswordComesBackAbsent()
    {
        QFETCH(std::optional<QString>, password);
        ApplicationUtilities::saveLoginDetails(details(QStringLiteral("sami"), password), m_file);
        const std::optional<LoginDetails> read = ApplicationUtilities::loadLoginDetails(m_file);
        QVERIFY(read);
        QCOMPARE(read->username, std::optional<QString>(QStringLiteral("sami")));
        QCOMPARE(read->password, std::nullopt);
    }

    // Having nothing saved yet is a normal state, so neither a missing file nor a folder at that
    // path may add a log entry.
    void noFileGivesNoneSilently()
    {
        QCOMPARE(ApplicationUtilities::loadLoginDetails(m_file), std::nullopt);
        QVERIFY(QDir().mkpath(m_file)); // a folder named ldet
        QCOMPARE(ApplicationUtilities::loadLoginDetails(m_file), std::nullopt);
        QCOMPARE(m_sink->last_formatted().size(), size_t(0));
    }

    void unreadableFilesGiveNoneAndOneError_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        QTest::newRow("not a multiple of 16") << QByteArray(17, 'x') << "Unable to decrypt";
        // Zero is a multiple of 16, but padded ciphertext has at least one block, so an empty file
        // is an error, unlike a missing one.
        QTest::newRow("empty") << QByteArray() << "Unable to decrypt";
        // 32 bytes make two whole blocks, so this row gets past a length check and fails in the
        // decryption itself.
        QTest::newRow("bad padding") << QByteArray(32, '\x5a') << "Unable to decrypt";
        QTest::newRow("malformed escape")
            << Utilities::encrypt(QStringLiteral("#\nusername=\\u12\n"), Configuration::loginDetailsPassPhrase())
            << "Malformed \\uxxxx encoding";
    }

    void unreadableFilesGiveNoneAndOneError()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
        writeAll(m_file, content);

        QCOMPARE(ApplicationUtilities::loadLoginDetails(m_file), std::nullopt);
        const std::vector<std::string> entries = m_sink->last_formatted();
        QCOMPARE(entries.size(), size_t(1));
        const QString entry = QString::fromStdString(entries.front());
        // The match is on the literal message, so rewording it in the loading code means changing
        // it here too.
        QVERIFY2(entry.contains(QLatin1String("An error occurred during the loading of the loading details")),
                 qPrintable(entry));
        QVERIFY2(entry.contains(cause), qPrintable(entry));
        QCOMPARE(readAll(m_file), content); // left as it was
    }

    // The text is well formed and just the key differs. The count of entries is checked, not the
    // cause.
    void fileUnderAnotherPassPhraseIsNotRead()
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_file).absolutePath()));
        writeAll(m_file, Utilities::encrypt(QStringLiteral("#\nusername=sami\npassword=secret-word\n"),
                                            QStringLiteral("another pass phrase")));
        QCOMPARE(ApplicationUtilities::loadLoginDetails(m_file), std::nullopt);
        QCOMPARE(m_sink->last_formatted().size(), size_t(1));
    }

    void savingOverAFolderIsLoggedNotThrown()
    {
        // A folder at the target path makes the save fail. The log entry must then report the
        // error without containing the password.
        QVERIFY(QDir().mkpath(m_file));
        ApplicationUtilities::saveLoginDetails(details(QStringLiteral("sami"), QStringLiteral("secret-word")), m_file);
        QVERIFY(QFileInfo(m_file).isDir());
        const std::vector<std::string> entries = m_sink->last_formatted();
        QCOMPARE(entries.size(), size_t(1));
        const QString entry = QString::fromStdString(entries.front());
        QVERIFY2(entry.contains(QLatin1String("Error during saving the login details")), qPrintable(entry));
        QVERIFY(!entry.contains(QLatin1String("secret-word")));
    }

    // Replaced whole through a temporary file; readable by the owner only.
    void savingReplacesTheFile()
    {
        ApplicationUtilities::saveLoginDetails(details(QStringLiteral("first"), QStringLiteral("one")), m_file);
        ApplicationUtilities::saveLoginDetails(details(QStringLiteral("second"), QStringLiteral("two")), m_file);
        QCOMPARE(ApplicationUtilities::loadLoginDetails(m_file)->username,
                 std::optional<QString>(QStringLiteral("second")));
        // Hidden and system files are listed as well, so a leftover temporary file would show up
        // beside "ldet".
        QCOMPARE(QDir(QFileInfo(m_file).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("ldet")});
        QCOMPARE(QFileInfo(m_file).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                                    | QFile::WriteOther),
                 QFile::Permissions());
    }

    // An absent field becomes an empty string under its key, and an empty string is read back as
    // absent. The key names are part of the file format, so renaming one would stop existing files
    // from being read.
    void propertyKeys()
    {
        const Utilities::PropertyTable table = Utilities::toProperties(details(QStringLiteral("sami"), std::nullopt));
        QCOMPARE(table, (Utilities::PropertyTable{{QStringLiteral("username"), QStringLiteral("sami")},
                                                  {QStringLiteral("password"), QString()}}));
        const auto read = Utilities::fromProperties<LoginDetails>(table);
        QCOMPARE(read->username, std::optional<QString>(QStringLiteral("sami")));
        QCOMPARE(read->password, std::nullopt);
    }

    // A standard AES-128-CBC implementation reads our file, and we read its.
    void standardCipherAgrees()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        // openssl takes the raw key and vector in hex through -K and -iv. It then derives nothing
        // from a password and expects no salt header, so the file has to be bare ciphertext.
        const QString key = QString::fromLatin1(Utilities::secretKey(Configuration::loginDetailsPassPhrase()).toHex());
        const QString vector = QString::fromLatin1(Utilities::iv().toHex());

        ApplicationUtilities::saveLoginDetails(details(QString::fromUtf8("سامي"), QStringLiteral("p=1")), m_file);
        QProcess decrypting;
        decrypting.start(openssl, {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-cbc"),
                                   QStringLiteral("-K"), key, QStringLiteral("-iv"), vector, QStringLiteral("-in"),
                                   m_file});
        QVERIFY(decrypting.waitForFinished(30000));
        QCOMPARE(decrypting.exitCode(), 0);
        verifyLayout(QString::fromUtf8(decrypting.readAllStandardOutput()),
                     QStringLiteral("username=\\u0633\\u0627\\u0645\\u064A"), QStringLiteral("password=p\\=1"));

        const QString plainFile = m_folder->filePath(QStringLiteral("plain.properties"));
        // Uses syntax that our writer doesn't produce: CRLF line ends, blanks around "=", ":" as
        // separator and a continued line. The backslash joins the next line without its leading
        // blanks, so " x" and "  y" become " xy" after the decoded letter.
        writeAll(plainFile, "#written elsewhere\r\nusername = omar\r\npassword:\\u0633 x\\\r\n  y\r\n");
        QProcess encrypting;
        // Overwrites the file saved above; that earlier save also created the folder openssl
        // writes into.
        encrypting.start(openssl, {QStringLiteral("enc"), QStringLiteral("-e"), QStringLiteral("-aes-128-cbc"),
                                   QStringLiteral("-K"), key, QStringLiteral("-iv"), vector, QStringLiteral("-in"),
                                   plainFile, QStringLiteral("-out"), m_file});
        QVERIFY(encrypting.waitForFinished(30000));
        QCOMPARE(encrypting.exitCode(), 0);
        const std::optional<LoginDetails> read = ApplicationUtilities::loadLoginDetails(m_file);
        QVERIFY(read);
        QCOMPARE(read->username, std::optional<QString>(QStringLiteral("omar")));
        QCOMPARE(read->password, std::optional<QString>(QString::fromUtf8("س xy")));
    }

private:
    // Fetched once and kept for the whole run, while the three members below are set anew by init.
    Logging::Logger m_logger;
    // Shared with the logger, so a test can read the captured entries while the logger still
    // writes to it.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_file;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLoginDetails)
#include "tst_login_details.moc"
