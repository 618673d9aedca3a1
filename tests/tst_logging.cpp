/*
 * Checks the log file, its formatting, masking and rolling, and the crash reports that are posted
 * when a failure is logged. All tests share one logging setup, opened in initTestCase() on a file
 * in a temporary current directory, so they look for texts of their own or compare counts before
 * and after. Reports go by HTTP to a Receiver on the loopback interface, which runs in the test's
 * own thread and needs its event loop. The address is set by each test and cleared again in
 * init(). The order of the slots matters at the end: one test stops the sender and the last one
 * closes the logging for good.
 */
#include "operation/SendingToServerAppender.h"
#include "utility/Logging.h"
#include "webservice/CrashReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <spdlog/spdlog.h>

#include <stdexcept>
#include <thread>

namespace {

// A failure whose what() is empty, for the case in which the report must leave out its message.
// The unnamed namespace becomes part of the class name that the report is expected to show.
struct SilentFailure : std::exception {
    const char* what() const noexcept override { return ""; }
};

// A loopback stand-in for the maker's service: records each request and
// answers with the given status (or never, when the status is 0).
class Receiver : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // Port 0 lets the system pick a free port, so parallel runs do not collide; baseAddress() then
    // asks the server for it. If listening fails, QVERIFY returns before the signal is connected.
    explicit Receiver(int status) : m_status(status)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, &Receiver::accept);
    }

    QString baseAddress() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

    // A request is added only once its body is complete, so a test that waits for the size can
    // read every part of it.
    QList<Request> requests;
    // Counted on connecting, before a byte is read. This lets nothingIsSent() notice even a
    // connection that never carried a request.
    int connections = 0;

private:
    void accept()
    {
        // Several connections may be waiting behind one signal, so the loop takes them until none
        // is left.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++connections;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // The socket deletes itself once the connection ends, on return to the event loop, so
            // that its signal handlers can finish first.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // TCP may deliver a request in pieces, so the bytes are gathered for each socket and parsing
    // starts over on each call. It returns early until the blank line after the headers and then
    // the whole body have arrived.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // The text was split at the line feed only; trimming removes the carriage return left at
        // the end.
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        // Starts at 1 to skip the request line. A line with no colon, or with nothing before it,
        // is ignored.
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const qsizetype colon = lines[index].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[index].left(colon).trimmed().toLower(), lines[index].mid(colon + 1).trimmed());
        }
        // Without this header the value is 0, and the request counts as complete right after the
        // headers.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // The 4 is the length of the blank-line separator. With the headers ending at 100 and a
        // body of 50 bytes, at least 154 bytes are needed.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // The reference named buffer refers into this hash and is invalid from here on; the body
        // was copied out before.
        m_buffers.remove(socket);
        requests.append(request);
        // Neither answers nor closes, which keeps the sender's post in flight for
        // stopAbandonsThePostInFlight().
        if (m_status == 0)
            return;
        const QByteArray answer = "{}";
        // Each status other than 200 gets the text of a server error, so a new status in a test
        // may need its own reason here.
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + (m_status == 200 ? " OK" : " Internal Server Error")
                      + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.size())
                      + "\r\nConnection: close\r\n\r\n" + answer);
        // Closes only after the pending bytes have been written, so the answer is not cut off.
        socket->disconnectFromHost();
    }

    int m_status;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A file that cannot be opened reads as empty text, so a missing log shows up as a count of 0.
QString fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Flushes first, so that lines still held by a sink are in the file before it is read. The
// relative name works because initTestCase() changed the current directory. As the file ends with
// a line break, the last entry is an empty string.
QStringList logLines()
{
    Logging::flush();
    return fileText(QStringLiteral("logs.log")).split(QLatin1Char('\n'));
}

// Counts lines, not occurrences, over the whole log since the start of the run. A test therefore
// needs a text that no other test writes, or a count taken beforehand.
int linesContaining(const QString& text)
{
    int count = 0;
    for (const QString& line : logLines()) {
        if (line.contains(text))
            ++count;
    }
    return count;
}

// Entry names and contents of a zip archive.
QHash<QString, QByteArray> unzipped(const QString& path)
{
    // An archive that cannot be opened gives no entries, and an entry that cannot be opened is
    // left out; either way the comparison with the expected names fails.
    QHash<QString, QByteArray> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile entry(&zip);
        if (entry.open(QIODevice::ReadOnly))
            entries.insert(zip.getCurrentFileName(), entry.readAll());
    }
    return entries;
}

// A line looks like "05 Mar 2016 14:07 - text", with neither a level nor a logger name. The second
// group is the message, which lineFormat() compares.
const QRegularExpression linePattern(QStringLiteral(
    R"(^\d{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d{2}:\d{2} - (.*)$)"));

} // namespace

class TestLogging : public QObject {
    Q_OBJECT

private:
    // Holds the log files of the whole run and is the current directory while the tests run.
    QTemporaryDir m_directory;
    QString m_previousDirectory;
    Logging::Logger m_log;
    std::shared_ptr<SendingToServerAppender> m_appender;

    static void noAddress() { SendingToServerAppender::addressSource([] { return std::optional<QString>(); }); }
    // The text is captured by value, because the source is asked later, when the caller's string
    // may be gone.
    static void address(const QString& base)
    {
        SendingToServerAppender::addressSource([base] { return std::optional<QString>(base); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_directory.isValid());
        m_previousDirectory = QDir::currentPath();
        // Must come before Logging::initialize(), which opens the log under a relative name;
        // otherwise the file would be created wherever the test was started.
        QVERIFY(QDir::setCurrent(m_directory.path()));
        Logging::initialize();
        m_log = Logging::logger("TestLogging");
        m_appender = Logging::sendingToServerAppender();
        QVERIFY(m_appender);
    }

    // Starts each test without an address, so a test that does not set one posts nothing, and none
    // inherits the port of a receiver that is gone.
    void init() { noAddress(); }

    void cleanupTestCase()
    {
        SendingToServerAppender::addressSource(nullptr);
        // The temporary directory is removed with the test object, which some systems refuse while
        // it is still the current directory.
        QDir::setCurrent(m_previousDirectory);
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("debug") << int(spdlog::level::debug);
        QTest::newRow("info") << int(spdlog::level::info);
        QTest::newRow("warning") << int(spdlog::level::warn);
        QTest::newRow("error") << int(spdlog::level::err);
    }

    // The marker contains the number of the level, so the rows do not find each other's lines.
    // Exactly one match is expected: two would mean that the message reached the file by two ways.
    void lineFormat()
    {
        QFETCH(int, level);
        const QString marker = QStringLiteral("format check at level %1").arg(level);
        // The text is passed as an argument to "{}" and not as the format itself, so braces in it
        // would not be interpreted.
        m_log->log(static_cast<spdlog::level::level_enum>(level), "{}", marker);
        QVERIFY(QFileInfo::exists(m_directory.filePath(QStringLiteral("logs.log"))));
        int found = 0;
        for (const QString& line : logLines()) {
            const QRegularExpressionMatch match = linePattern.match(line);
            if (match.hasMatch() && match.captured(2) == marker)
                ++found;
        }
        QCOMPARE(found, 1);
    }

    void oneSetupForEveryLogger()
    {
        QCOMPARE(Logging::logger("TestLogging").get(), m_log.get());
        QCOMPARE(Logging::logger(Logging::sharedLoggerName).get(), spdlog::default_logger().get());
        Logging::initialize();
        // Initializing again has no effect, even with other options. The checks below prove it:
        // each message appears once, so no second sink was added, and other.log does not exist.
        Logging::initialize(Logging::Options{QStringLiteral("other.log"), 10, false});
        Logging::logger("PatientDAO")->info("from a class logger");
        spdlog::info("from the default logger");
        m_log->info("{} is {}", QStringLiteral("Écrit"), 7);
        // SQL statements at debug level must stay out of the log, as the last check of this test
        // confirms.
        Logging::sqlLogger()->debug("select 1 from settings");
        QCOMPARE(Logging::sqlLogger().get(), Logging::logger(Logging::sqlLoggerName).get());
        QCOMPARE(linesContaining(QStringLiteral(" - from a class logger")), 1);
        QCOMPARE(linesContaining(QStringLiteral(" - from the default logger")), 1);
        QCOMPARE(linesContaining(QStringLiteral(" - Écrit is 7")), 1);
        QVERIFY(!QFileInfo::exists(QStringLiteral("other.log")));
        QCOMPARE(linesContaining(QStringLiteral("select 1 from settings")), 0);
    }

    void qtMessagesLand_data()
    {
        // The fatal type is left out, because Qt ends the process after such a message.
        QTest::addColumn<int>("type");
        QTest::newRow("debug") << int(QtDebugMsg);
        QTest::newRow("info") << int(QtInfoMsg);
        QTest::newRow("warning") << int(QtWarningMsg);
        QTest::newRow("critical") << int(QtCriticalMsg);
    }

    void qtMessagesLand()
    {
        QFETCH(int, type);
        const QString marker = QStringLiteral("qt message of type %1").arg(type);
        // Hands the message to Qt's output directly, as qDebug() and its relatives would do in the
        // end, so one call serves for every type.
        qt_message_output(static_cast<QtMsgType>(type), QMessageLogContext(), marker);
        QCOMPARE(linesContaining(QStringLiteral(" - ") + marker), 1);
    }

    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("written");
        // The password contains an escaped quote. Masking that stopped there would leave its
        // second half in the line, so the expected text has the closing quote and brace right
        // after the asterisks.
        QTest::newRow("JSON password")
            << "request {\"username\":\"amal\",\"password\":\"s3cr\\\"et-1\"}" << "s3cr"
            << "request {\"username\":\"amal\",\"password\":\"****\"}";
        QTest::newRow("JSON newPassword")
            << "{\"newPassword\" : \"s3cret-2\", \"x\": 1}" << "s3cret-2" << "{\"newPassword\" : \"****\", \"x\": 1}";
        // Without quotes the value ends at the blank, so the word after it must survive.
        QTest::newRow("key=value") << "login with password=s3cret-3 failed" << "s3cret-3"
                                   << "login with password=**** failed";
        QTest::newRow("marked secret") << "key 0123456789abcdef rejected" << "0123456789abcdef"
                                       << "key **** rejected";
    }

    void secretsAreMasked()
    {
        QFETCH(QString, logged);
        QFETCH(QString, secret);
        QFETCH(QString, written);
        Logging::addSecret(QStringLiteral("0123456789abcdef"));
        m_log->warn("{}", logged);
        // Ends the masking of this text, which the last line of the test checks: scrub() must then
        // return it unchanged. A text left marked would also be masked in later tests.
        Logging::removeSecret(QStringLiteral("0123456789abcdef"));
        QCOMPARE(linesContaining(secret), 0);
        QCOMPARE(linesContaining(QStringLiteral(" - ") + written), 1);
        QCOMPARE(Logging::scrub(QStringLiteral("key 0123456789abcdef")), QStringLiteral("key 0123456789abcdef"));
    }

    // Fills the log up to the threshold twice. The first roll creates the archive and the second
    // has to replace it, so there is never more than one predecessor. It uses loggers of its own
    // on a separate folder and leaves the shared log alone.
    void rollsIntoOneZippedPredecessor()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("logs.log"));
        const QString archive = directory.filePath(QStringLiteral("logs.1.log.zip"));
        const qint64 threshold = 2048;
        spdlog::logger roller("roller", Logging::createRollingFileSink(path, threshold));

        for (int round = 1; round <= 2; ++round) {
            int line = 0;
            // A new QFileInfo is made each time because one object keeps the size it has read. The
            // loop stops at 2048 bytes or just above, with the roll still to come.
            while (QFileInfo(path).size() < threshold)
                roller.info("round {} line {} of the log before it rolls", round, ++line);
            // In the first round no archive may exist yet: reaching the threshold does not roll
            // the file by itself, the next message does.
            QVERIFY(!QFileInfo::exists(archive) || round == 2);
            // Has to be read before the next message, since that one moves this content into the
            // archive.
            const QByteArray before = fileText(path).toUtf8();
            roller.info("first line of round {} after the roll", round);

            const QStringList current = fileText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(current.size(), 1);
            QVERIFY(linePattern.match(current.first()).hasMatch());
            QVERIFY(current.first().endsWith(QStringLiteral(" - first line of round %1 after the roll").arg(round)));
            const QHash<QString, QByteArray> entries = unzipped(archive);
            // The archive holds one entry, named like the archive without its ending, with the old
            // log byte for byte.
            QCOMPARE(entries.keys(), QStringList{QStringLiteral("logs.1.log")});
            QCOMPARE(entries.value(QStringLiteral("logs.1.log")), before);
        }
        // Hidden files are listed too, so a temporary file left over from packing would be
        // noticed.
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("logs.1.log.zip"), QStringLiteral("logs.log")}));

        // A new run appends to what the last one left.
        spdlog::logger restarted("restarted", Logging::createRollingFileSink(path, threshold));
        restarted.info("after a restart");
        // Two lines: the one written after the second roll and the new one. A sink that emptied
        // the file on opening would leave one.
        QCOMPARE(fileText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    }

    void crashReportIsPosted_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("errorMessage"); // null: no member
        // The message is logged with a real password and expected masked, so the report has to be
        // scrubbed as the log is.
        QTest::newRow("failure with a message")
            << 0 << "std::runtime_error" << "disk full, password=****";
        QTest::newRow("failure without a message") << 1 << "(anonymous namespace)::SilentFailure" << QString();
        QTest::newRow("not a standard exception") << 2 << "int" << QString();
    }

    // Logs one failure of each kind and follows it to both ends, the posted JSON and the log file.
    // The overloads of Logging::error() take an exception object or an exception pointer; the
    // pointer to an int shows that the type name does not depend on std::exception.
    void crashReportIsPosted()
    {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(QString, errorMessage);
        Receiver receiver(200);
        // The base has a path of its own, which must be kept in front of the report's path.
        address(receiver.baseAddress() + QStringLiteral("/maker"));
        const QString message = QStringLiteral("Saving failed in round %1").arg(kind);
        if (kind == 0)
            Logging::error(*m_log, message, std::runtime_error("disk full, password=hunter22"));
        else if (kind == 1)
            Logging::error(*m_log, message, SilentFailure());
        else
            Logging::error(*m_log, message, std::make_exception_ptr(42));

        // Waiting with QTRY runs the event loop, without which the receiver in this thread could
        // never accept the connection.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 1, 20000);
        // Waits until the sender has finished with the answer as well. The number of requests is
        // then checked again, so a repeated post would be caught.
        QTRY_COMPARE_WITH_TIMEOUT(m_appender->pendingReports(), 0, 20000);
        QCOMPARE(receiver.requests.size(), 1);
        const Receiver::Request& request = receiver.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/maker/program/crash-report"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));

        QJsonParseError parseError;
        const QJsonObject body = QJsonDocument::fromJson(request.body, &parseError).object();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QStringList expectedMembers{"appName", "appCode", "exceptionClassName", "stackTrace", "versionName",
                                    "operatingSystem", "stackTraceLineNumbers", "versionCode"};
        // Without a message the member must be missing altogether, not empty or null.
        if (!errorMessage.isNull())
            expectedMembers.append(QStringLiteral("errorMessage"));
        QStringList members = body.keys();
        members.sort();
        // Both lists are sorted because the comparison depends on the order, and the optional
        // member was added at the end.
        expectedMembers.sort();
        QCOMPARE(members, expectedMembers);
        QCOMPARE(body.value("appName").toString(), QStringLiteral("Cliniveron Desktop"));
        QCOMPARE(body.value("appCode").toInteger(), qint64(9));
        QCOMPARE(body.value("versionName").toString(), QStringLiteral("1.08"));
        QCOMPARE(body.value("versionCode").toInteger(), qint64(19));
        QCOMPARE(body.value("exceptionClassName").toString(), className);
        if (!errorMessage.isNull())
            QCOMPARE(body.value("errorMessage").toString(), errorMessage);
        QCOMPARE(body.value("operatingSystem").toString().split(QLatin1Char(' ')).size() >= 3, true);

        // The type, then one line per frame of this call's place, innermost first.
        const QString stackTrace = body.value("stackTrace").toString();
        QVERIFY(stackTrace.startsWith(className + QLatin1Char('\n')));
        QVERIFY(stackTrace.endsWith(QLatin1Char('\n')));
        // Drops the first line, which is the type, so that what remains is one entry for each
        // frame.
        const QStringList frames = stackTrace.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
        QVERIFY(!frames.isEmpty());
        QVERIFY(frames.size() <= 8);
        // The frames of the logging code itself must be cut off, so that the trace begins at the
        // place that reported the failure.
        QVERIFY2(!frames.first().startsWith(QStringLiteral("Logging.")), qPrintable(frames.first()));
        const QString numbers = body.value("stackTraceLineNumbers").toString();
        // The line numbers are one text such as "[12, -1]"; a negative number marks a frame
        // without a known line. The commas plus one must equal the number of frames.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\[-?\d+(, -?\d+)*\]$)")).match(numbers).hasMatch());
        QCOMPARE(numbers.count(QLatin1Char(',')) + 1, frames.size());

        // The log keeps the error and its failure, never the password.
        const QStringList lines = logLines();
        // The search with an expression has to match a whole line, hence the leading part for the
        // time. It returns -1 if there is none.
        const qsizetype messageLine = lines.indexOf(QRegularExpression(QStringLiteral(".* - ") + message));
        QVERIFY(messageLine >= 0);
        const QString failureLine = lines.value(messageLine + 1);
        // The line after the message has the type alone, or the type, a colon and the message. The
        // frames follow, each indented by a tab.
        QVERIFY2(failureLine == className || failureLine == className + QStringLiteral(": ") + errorMessage,
                 qPrintable(failureLine));
        QVERIFY(lines.value(messageLine + 2).startsWith(QStringLiteral("\tat ")));
        QCOMPARE(linesContaining(QStringLiteral("hunter22")), 0);
    }

    // Covers the two reasons to send nothing: an address that cannot be used, and a log call that
    // carries no failure. An error level alone is not enough.
    void nothingIsSent_data()
    {
        QTest::addColumn<QString>("base"); // "-": none, "@": the receiver's
        QTest::addColumn<bool>("withFailure");
        QTest::addColumn<int>("level");
        QTest::newRow("no address") << "-" << true << int(spdlog::level::err);
        QTest::newRow("blank address") << "   " << true << int(spdlog::level::err);
        QTest::newRow("not a web address") << "ftp://127.0.0.1/" << true << int(spdlog::level::err);
        QTest::newRow("error without failure") << "@" << false << int(spdlog::level::err);
        QTest::newRow("information") << "@" << false << int(spdlog::level::info);
    }

    void nothingIsSent()
    {
        QFETCH(QString, base);
        QFETCH(bool, withFailure);
        QFETCH(int, level);
        Receiver receiver(200);
        if (base == QLatin1String("-"))
            noAddress();
        else
            address(base == QLatin1String("@") ? receiver.baseAddress() : base);
        if (withFailure)
            Logging::error(*m_log, QStringLiteral("Nothing to send"), std::runtime_error("broken"));
        else
            m_log->log(static_cast<spdlog::level::level_enum>(level), "Nothing to send either");
        QTRY_COMPARE_WITH_TIMEOUT(m_appender->pendingReports(), 0, 20000);
        // Checks connections and not requests, so a connection that was opened and dropped would
        // fail too.
        QCOMPARE(receiver.connections, 0);
    }

    // A failed post writes its own line to the log. If that line were reported in turn, every
    // failure would cause another post, so exactly one new line and still one request are
    // expected.
    void failedPostIsLoggedOnceAndNotReported()
    {
        Receiver receiver(500);
        address(receiver.baseAddress());
        // Counted beforehand, as the log holds the lines of all earlier tests as well.
        const int before = linesContaining(QStringLiteral("The crash report could not be sent"));
        Logging::error(*m_log, QStringLiteral("Printing failed"), std::logic_error("no printer"));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.requests.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_appender->pendingReports(), 0, 20000);
        QCOMPARE(receiver.requests.first().path, QByteArray("/program/crash-report"));
        QCOMPARE(linesContaining(QStringLiteral(" - The crash report could not be sent: the service answered 500")), 1);
        QCOMPARE(linesContaining(QStringLiteral("The crash report could not be sent")), before + 1);
        QCOMPARE(receiver.requests.size(), 1);
    }

    // Waits until the request has arrived, so that the post is surely under way, and then stops
    // the sender. The pending count must be 0 straight after stop(), without running the event
    // loop, and the lost report is logged once. The sender stays stopped, so tests that post
    // reports belong before this one.
    void stopAbandonsThePostInFlight()
    {
        Receiver silent(0);
        address(silent.baseAddress());
        const int before = linesContaining(QStringLiteral(" - The crash report could not be sent: "));
        Logging::error(*m_log, QStringLiteral("Closing with a report in flight"), std::runtime_error("late"));
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests.size(), 1, 20000);
        m_appender->stop();
        QCOMPARE(m_appender->pendingReports(), 0);
        QCOMPARE(linesContaining(QStringLiteral(" - The crash report could not be sent: ")), before + 1);
    }

    // Blanks around the base are removed and a slash is added only where it is missing. Other
    // schemes, a missing host and plain words give an empty URL, which means that nothing can be
    // sent.
    void reportUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("host only") << "https://reports.example.org" << "https://reports.example.org/program/crash-report";
        QTest::newRow("path with slash") << "http://10.0.0.1:8080/api/" << "http://10.0.0.1:8080/api/program/crash-report";
        QTest::newRow("path without slash") << " http://10.0.0.1/api " << "http://10.0.0.1/api/program/crash-report";
        QTest::newRow("other scheme") << "file:///tmp/x" << "";
        QTest::newRow("no host") << "http://" << "";
        QTest::newRow("not an address") << "reports" << "";
    }

    void reportUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QCOMPARE(SendingToServerAppender::reportUrl(base).toString(), url);
    }

    // Four forms of a frame: file with line, file alone, unknown source and native. The line is -1
    // if unknown and -2 in the native row.
    void frameText_data()
    {
        QTest::addColumn<QString>("fileName"); // null: unknown
        QTest::addColumn<int>("lineNumber");
        QTest::addColumn<bool>("native");
        QTest::addColumn<QString>("text");
        QTest::newRow("file and line") << "PatientDAO.cpp" << 12 << false << "dao::PatientDAO.insert(PatientDAO.cpp:12)";
        QTest::newRow("file only") << "PatientDAO.cpp" << -1 << false << "dao::PatientDAO.insert(PatientDAO.cpp)";
        QTest::newRow("no file") << QString() << -1 << false << "dao::PatientDAO.insert(Unknown Source)";
        QTest::newRow("native") << QString() << -2 << true << "dao::PatientDAO.insert(Native Method)";
    }

    void frameText()
    {
        QFETCH(QString, fileName);
        QFETCH(int, lineNumber);
        QFETCH(bool, native);
        QFETCH(QString, text);
        Logging::StackFrame frame;
        frame.className = QStringLiteral("dao::PatientDAO");
        frame.methodName = QStringLiteral("insert");
        // Leaves the file name unset for a null string, as a frame without a known file has it.
        if (!fileName.isNull())
            frame.fileName = fileName;
        frame.lineNumber = lineNumber;
        frame.native = native;
        QCOMPARE(frame.text(), text);

        Logging::LoggedFailure failure;
        failure.className = QStringLiteral("std::bad_alloc");
        // Using the frame twice shows how entries are joined: a line break after each in the
        // trace, and a comma and a blank between the numbers, as in "[12, 12]".
        failure.frames = {frame, frame};
        const CrashReport report = SendingToServerAppender::crashReport(failure);
        QCOMPARE(*report.stackTrace, QStringLiteral("std::bad_alloc\n") + text + '\n' + text + '\n');
        QCOMPARE(*report.stackTraceLineNumbers, QStringLiteral("[%1, %1]").arg(lineNumber));
        // The failure was given no message, and the report must not invent one.
        QVERIFY(!report.errorMessage);
    }

    // Without frames the trace is the type alone and the numbers are an empty pair of brackets, so
    // both members are still sent. A report in which nothing is set gives an empty object, since
    // unset members are left out.
    void reportWithoutFramesHasEmptyList()
    {
        Logging::LoggedFailure failure;
        failure.className = QStringLiteral("X");
        const QJsonObject json = SendingToServerAppender::crashReport(failure).toJson();
        QCOMPARE(json.value("stackTraceLineNumbers").toString(), QStringLiteral("[]"));
        QCOMPARE(json.value("stackTrace").toString(), QStringLiteral("X\n"));
        QCOMPARE(CrashReport().toJson(), QJsonObject());
    }

    // Last: nothing opens the logging again. A thread that ends after the
    // end of the logging (its last warning raised while the process's
    // static objects go) reaches no sink.
    void afterTheEndNoMessageReachesASink()
    {
        // Qt Test runs the slots in the order of their declaration, so a test added below this one
        // would find the logging closed.
        Logging::close();
        QVERIFY(Logging::closed());
        // Uses both ways into the log, a Qt message and a named logger, from a thread other than
        // the one that closed it. Neither call may crash or write.
        std::thread late([] {
            qWarning("a late warning of a worker thread");
            Logging::logger("TestLogging")->error("a late error of a worker thread");
        });
        // The thread has to end before the file is read, or a line written late could be missed.
        late.join();
        QCOMPARE(linesContaining(QStringLiteral("a late warning of a worker thread")), 0);
        QCOMPARE(linesContaining(QStringLiteral("a late error of a worker thread")), 0);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
