/*
 * Checks the desktop helpers of Utilities: system names, opening an address in the browser,
 * probing a web site, and reading process names and ids out of command output. Nothing here starts
 * a real browser: the tests put in a handler through setDesktopBrowser, which is global state, and
 * take it out again with an empty one. Logged failures are seen through an ErrorRecorder that
 * hangs on the shared logger for one test, and the network tests talk to a WebSite on the loopback
 * address. Logging is initialized in initTestCase, before any recorder asks for the logger.
 */
#include "operation/UtilitiesDesktop.h"
#include "utility/Logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <optional>

namespace {

// The messages of the error entries that the shared logger "log" writes while it lives.
class ErrorRecorder {
public:
    // The sink must exist before it is added: the body runs after the initializer of m_sink,
    // though that member is declared last.
    ErrorRecorder() : m_logger(Logging::logger(Logging::sharedLoggerName)) { m_logger->sinks().push_back(m_sink); }
    // Takes off the last sink, whichever it is, so recorders must end in reverse order of their
    // creation and no other code may add a sink while one lives.
    ~ErrorRecorder() { m_logger->sinks().pop_back(); }

    QStringList errorMessages() const
    {
        QStringList messages;
        // The buffer holds the latest 16 entries of all levels, oldest first, so a test that logs
        // more than that loses its earliest errors.
        for (const spdlog::details::log_msg_buffer& message : m_sink->last_raw()) {
            // Only the level err counts; warnings and critical entries are left out.
            if (message.level != spdlog::level::err)
                continue;
            // The message; the failure's lines follow it.
            const QString text = QString::fromUtf8(message.payload.data(), static_cast<qsizetype>(message.payload.size()));
            // Section 0 to 0 is the text before the first line break: "a\nb" gives "a", and "\nb"
            // gives an empty string, which still counts as one message.
            messages << text.section(QLatin1Char('\n'), 0, 0);
        }
        return messages;
    }

private:
    Logging::Logger m_logger;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

// A loopback web site that answers every request with the given response
// text, or never answers when it is empty.
class WebSite : public QObject {
public:
    // Port 0 lets the system pick a free port, so address() is meaningful only after listen() has
    // succeeded. The class is a QObject just to serve as context for the connection; with no
    // signals or slots of its own it needs no Q_OBJECT.
    explicit WebSite(QByteArray response) : m_response(std::move(response))
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections; the loop ends when
            // nextPendingConnection() returns null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_requests += socket->readAll();
                    // A request can arrive in pieces, so the answer waits for the blank line that
                    // ends the headers. The buffer is shared by the connections and not cleared
                    // between them, which suits one request per site.
                    if (!m_response.isEmpty() && m_requests.contains("\r\n\r\n")) {
                        socket->write(m_response);
                        // Closes only after the pending bytes of the response have been written.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }

    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    const QByteArray& requests() const { return m_requests; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_requests;
};

// The body "ok" is two bytes long, matching Content-Length: 2. Extra headers must bring their own
// closing "\r\n", or they would run into the next header.
QByteArray answer(const QByteArray& statusLine, const QByteArray& extraHeaders = QByteArray())
{
    return "HTTP/1.1 " + statusLine + "\r\n" + extraHeaders + "Content-Length: 2\r\nConnection: close\r\n\r\nok";
}

using OptionalCommand = std::optional<Utilities::ExternalCommand>;

} // namespace

// Lets a test data column hold the type. The macro specializes a Qt template and so has to stand
// at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(OptionalCommand)

class TestDesktopHelpers : public QObject {
    Q_OBJECT

private:
    // A member, so that the folder with the log file outlives the single tests; it is removed with
    // the test object.
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        Logging::initialize(Logging::Options{m_folder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
    }

    void operatingSystems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("linux");
        QTest::newRow("Windows 7") << "Windows 7" << true << false;
        QTest::newRow("Windows 10") << "Windows 10" << true << false;
        QTest::newRow("Windows Server 2012") << "Windows Server 2012" << true << false;
        QTest::newRow("Linux") << "Linux" << false << true;
        // A system that is neither: both checks must say no, so isLinux() is not simply the
        // opposite of isWindows().
        QTest::newRow("Mac OS X") << "Mac OS X" << false << false;
    }

    void operatingSystems()
    {
        QFETCH(QString, name);
        QFETCH(bool, windows);
        QFETCH(bool, linux);
        QCOMPARE(Utilities::isWindows(name), windows);
        QCOMPARE(Utilities::isLinux(name), linux);
    }

    // Ties the suite to Linux: on another system this test fails.
    void thisSystemIsLinux()
    {
        QCOMPARE(Utilities::operatingSystemName(), QStringLiteral("Linux"));
        QVERIFY(Utilities::isLinux());
        QVERIFY(!Utilities::isWindows());
    }

    // The address is one argument whatever it holds: no shell reads it.
    void browserFallbackCommand_data()
    {
        const QString address = QStringLiteral("https://www.cliniveron.example/feedback?a=1&b=2");
        const QString hostile = QStringLiteral("https://x.example/a b;rm -rf ~ `id` $(id) \"q\"");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("address");
        QTest::addColumn<OptionalCommand>("expected");
        QTest::newRow("windows") << "Windows 10" << address
                                 << OptionalCommand(Utilities::ExternalCommand{
                                        QStringLiteral("rundll32"), {QStringLiteral("url.dll,FileProtocolHandler"), address}});
        QTest::newRow("linux") << "Linux" << address
                               << OptionalCommand(Utilities::ExternalCommand{QStringLiteral("xdg-open"), {address}});
        QTest::newRow("linux, shell characters") << "Linux" << hostile
                                                 << OptionalCommand(Utilities::ExternalCommand{QStringLiteral("xdg-open"), {hostile}});
        QTest::newRow("windows, blanks") << "Windows 8.1" << hostile
                                         << OptionalCommand(Utilities::ExternalCommand{
                                                QStringLiteral("rundll32"), {QStringLiteral("url.dll,FileProtocolHandler"), hostile}});
        // No command is known for this system, so the expected value is an empty optional rather
        // than a command with an empty program.
        QTest::newRow("other system") << "Mac OS X" << address << OptionalCommand();
    }

    void browserFallbackCommand()
    {
        QFETCH(QString, system);
        QFETCH(QString, address);
        QFETCH(OptionalCommand, expected);
        const OptionalCommand command = Utilities::browserFallbackCommand(system, address);
        // A mismatch returns from the test here, so below this line a command that is set means
        // expected is set as well.
        QCOMPARE(command.has_value(), expected.has_value());
        if (command) {
            QCOMPARE(command->program, expected->program);
            QCOMPARE(command->arguments, expected->arguments);
        }
    }

    void browseHandsTheAddressToTheDesktop()
    {
        QList<QUrl> opened;
        const Utilities::DesktopBrowser previous = Utilities::setDesktopBrowser([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        // The handler replaced here must be empty, which also shows that no test run earlier left
        // its own behind.
        QVERIFY(!previous);
        const ErrorRecorder recorder;
        Utilities::browse(QStringLiteral("https://www.cliniveron.example/feedback?from=1.08"));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.cliniveron.example/feedback?from=1.08"))});
        QCOMPARE(recorder.errorMessages(), QStringList());
        // The returned handler is the one set above. It has to go before the test ends because it
        // holds a reference to the local list.
        QVERIFY(Utilities::setDesktopBrowser(Utilities::DesktopBrowser()));
    }

    void desktopRefusalIsLoggedWithoutFallback()
    {
        int calls = 0;
        Utilities::setDesktopBrowser([&calls](const QUrl&) {
            ++calls;
            return false;
        });
        const ErrorRecorder recorder;
        Utilities::browse(QStringLiteral("http://www.cliniveron.example/"));
        // Taken out before the comparisons: a failing QCOMPARE returns at once and would leave a
        // handler that refers to the dead counter.
        Utilities::setDesktopBrowser(Utilities::DesktopBrowser());
        QCOMPARE(calls, 1);
        // A list with one empty string, not an empty list: exactly one error was logged and its
        // first line is empty.
        QCOMPARE(recorder.errorMessages(), QStringList{QString()});
    }

    // Refused before the desktop or a command sees them: each logs one error
    // with an empty message and opens nothing.
    void browseRefusesWhatIsNoWebAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("blank inside") << "https://www.cliniveron.example/feed back";
        QTest::newRow("option-like") << "--help";
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("relative") << "feedback";
        QTest::newRow("empty") << "";
    }

    void browseRefusesWhatIsNoWebAddress()
    {
        QFETCH(QString, address);
        int calls = 0;
        Utilities::setDesktopBrowser([&calls](const QUrl&) {
            ++calls;
            return true;
        });
        const ErrorRecorder recorder;
        Utilities::browse(address);
        Utilities::setDesktopBrowser(Utilities::DesktopBrowser());
        QCOMPARE(calls, 0);
        QCOMPARE(recorder.errorMessages(), QStringList{QString()});
    }

    // Checks the shape of the address, not its text: a host must be there and the path must be
    // just "/".
    void makerWebSiteIsTheFeedbackPagesRoot()
    {
        const QUrl root(Utilities::makerWebSiteAddress());
        QVERIFY(root.isValid());
        QCOMPARE(root.path(), QStringLiteral("/"));
        QVERIFY(!root.host().isEmpty());
    }

    void internetIsAvailable_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("available");
        QTest::newRow("200") << answer("200 OK") << true;
        // Following the redirect would lead to port 1 of this machine, where no test site listens;
        // the expected true comes from the 302 itself.
        QTest::newRow("redirection to https, not followed")
            << answer("302 Found", "Location: https://127.0.0.1:1/\r\n") << true;
        QTest::newRow("404") << answer("404 Not Found") << false;
        QTest::newRow("500") << answer("500 Internal Server Error") << false;
    }

    void internetIsAvailable()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, available);
        WebSite site(response);
        // The site lives in this same thread, so it can answer only while the call processes
        // events as it waits.
        QCOMPARE(Utilities::internetIsAvailable(site.address(), 5000), available);
        // Pins the method and path: a plain GET of the root.
        QVERIFY(site.requests().startsWith("GET / HTTP/1.1\r\n"));
    }

    void closedPortIsNotAvailable()
    {
        quint16 port = 0;
        {
            // The inner block destroys the server, which leaves a port number that was free a
            // moment ago and that nobody should be listening on.
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            port = server.serverPort();
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!Utilities::internetIsAvailable(QStringLiteral("http://127.0.0.1:%1/").arg(port), 1000));
        // The bound is far above the 1000 ms timeout, so a slow machine passes while a call that
        // ignores its timeout is still noticed.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }

    // A site that takes the connection and never answers must not hang the caller.
    void silentSiteTimesOut()
    {
        WebSite site{QByteArray()};
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!Utilities::internetIsAvailable(site.address(), 300));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }

    void processCommands()
    {
        const Utilities::ExternalCommand linuxName = Utilities::ProcessIds::linuxNameCommand(42);
        QCOMPARE(linuxName.program, QStringLiteral("ps"));
        // The "=" with nothing after it drops the column title, so the output holds only values;
        // "/nh" does the same for tasklist below.
        QCOMPARE(linuxName.arguments, (QStringList{"-p", "42", "-o", "comm="}));
        // The name comes from another program's output: one argument, never shell text.
        const Utilities::ExternalCommand linuxIds = Utilities::ProcessIds::linuxIdsCommand(QStringLiteral("a;b $(c)"));
        QCOMPARE(linuxIds.arguments, (QStringList{"-C", "a;b $(c)", "-o", "pid="}));
        const Utilities::ExternalCommand windowsName = Utilities::ProcessIds::windowsNameCommand(42);
        QCOMPARE(windowsName.program, QStringLiteral("tasklist"));
        // The whole filter, blanks included, is a single argument.
        QCOMPARE(windowsName.arguments, (QStringList{"/nh", "/fi", "PID eq 42"}));
        const Utilities::ExternalCommand windowsIds =
            Utilities::ProcessIds::windowsIdsCommand(QStringLiteral("cliniveron.exe"));
        QCOMPARE(windowsIds.arguments, (QStringList{"/nh", "/fi", "ImageName eq cliniveron.exe"}));
    }

    void processNameFromOutput_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("linux") << QStringList{"cliniveron"} << false << std::optional<QString>("cliniveron");
        QTest::newRow("linux, nothing") << QStringList() << false << std::optional<QString>();
        QTest::newRow("windows") << QStringList{"", "cliniveron.exe              4242 Console    1     52,120 K"} << true
                                 << std::optional<QString>("cliniveron.exe");
        // The notice does not contain the id 4242, so it must not be taken for a process name.
        QTest::newRow("windows, no such process")
            << QStringList{"INFO: No tasks are running which match the specified criteria."} << true
            << std::optional<QString>();
    }

    void processNameFromOutput()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, windows);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Utilities::ProcessIds::processName(lines, windows, 4242), expected);
    }

    void otherProcessIdsFromOutput_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QList<qint32>>("expected");
        // The own id 4242 is dropped, blanks around the numbers are ignored and the order of the
        // output is kept: 977, then 12001.
        QTest::newRow("linux") << QStringList{" 4242", "  977", "12001 "} << false << QList<qint32>{977, 12001};
        QTest::newRow("linux, alone") << QStringList{" 4242"} << false << QList<qint32>();
        QTest::newRow("windows")
            << QStringList{"", "cliniveron.exe   977 Console  1  50,000 K", "cliniveron.exe  4242 Console  1  52,120 K"}
            << true << QList<qint32>{977};
        // A digit in the image name is not the id.
        QTest::newRow("windows, digit in the name")
            << QStringList{"app2.exe   977 Console  1  50,000 K", "INFO: nothing"} << true << QList<qint32>{977};
    }

    void otherProcessIdsFromOutput()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, windows);
        QFETCH(QList<qint32>, expected);
        QList<qint32> ids;
        Utilities::ProcessIds::collectOtherProcessIds(lines, windows, 4242, ids);
        QCOMPARE(ids, expected);
    }

    // Ids go straight into the caller's list, so 977 stays when "oops" throws, and 978 is not
    // reached.
    void unreadableLinuxLineKeepsTheIdsBeforeIt()
    {
        QList<qint32> ids;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Utilities::ProcessIds::collectOtherProcessIds({" 977", "oops", " 978"}, false, 4242, ids));
        QCOMPARE(ids, QList<qint32>{977});
    }

    void currentProcessId()
    {
        // QCOMPARE wants both sides of one type, and applicationPid() returns qint64.
        QCOMPARE(static_cast<qint64>(Utilities::currentApplicationProcessId()), QCoreApplication::applicationPid());
    }

    void previousInstancesOnThisSystem()
    {
        const ErrorRecorder recorder;
        const QList<qint32> ids = Utilities::previousApplicationProcessIds();
        // Other instances may really be running, so the test demands only that the own id is
        // missing, not that the list is empty.
        QVERIFY(!ids.contains(Utilities::currentApplicationProcessId()));
        QCOMPARE(recorder.errorMessages(), QStringList());
    }

    // An unsupported system yields an empty list and one logged error; no exception reaches the
    // caller.
    void previousInstancesOnAnotherSystem()
    {
        const ErrorRecorder recorder;
        QCOMPARE(Utilities::ProcessIds::previousApplicationProcessIds(QStringLiteral("Mac OS X")), QList<qint32>());
        QCOMPARE(recorder.errorMessages(),
                 QStringList{QStringLiteral("An error occurred while trying to get the application process ids")});
    }
};

// Creates a QCoreApplication without a GUI, which the sockets need for their events. The moc
// output is included after it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDesktopHelpers)
#include "tst_desktop_helpers.moc"
