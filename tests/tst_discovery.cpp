// Discovery of the main computer over real sockets. Everything runs inside a
// network namespace of its own that the test makes (unshare -rn), with only
// the loopback interface, multicast switched on for it and a route for
// 239.0.0.0/8 through it: nothing reaches the real network. Where namespaces
// are not allowed, every case is skipped with the reason.
#include "StandInStart.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "enumeration/TextConstant.h"
#include "utility/Logging.h"
#include "webservice/client/ApplicationUtilitiesDiscovery.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"
#include "webservice/client/MulticastResponseService.h"
#include "webservice/client/MulticastServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkInterface>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Carries the state across the exec in main: empty means the first start, "1" means the program
// already runs inside the namespace, and "unconfigured" means the shell there failed to set up the
// loopback interface.
const char* const namespaceVariable = "CLINIVERON_NETWORK_NAMESPACE";

// Written by main before the tests run and read by initTestCase. An empty text means that nothing
// stands in the way of the run.
QString& skipReason()
{
    static QString reason;
    return reason;
}

// Whether the process sees nothing but the loopback interface.
bool onlyLoopback()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

// Runs a task on a thread of its own until stopped.
template <typename Service>
class Running {
public:
    // Starts run() on the new thread and waits up to 3 seconds for the service to listen. It
    // returns even if that never happens, so a case that depends on it checks isListening()
    // itself.
    explicit Running(typename Service::Options options = typename Service::Options())
        : m_service(std::move(options)), m_thread([this] { m_service.run(); })
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_service.isListening() && waited.elapsed() < 3000)
            QThread::msleep(10);
    }
    // The order matters: join() waits for run() to return, which stop() brings about. Without the
    // join, destroying a joinable std::thread would end the whole program.
    ~Running()
    {
        m_service.stop();
        m_thread.join();
    }
    Service& service() { return m_service; }

private:
    // Must stay declared before m_thread: members are built in this order, and the thread calls
    // run() on the service as soon as it starts.
    Service m_service;
    std::thread m_thread;
};

// The addresses a listener took up, in order.
class Adopted {
public:
    // Called from the listener's adopt callback while the test thread polls addresses(), hence the
    // lock on both sides.
    void add(const QString& address)
    {
        QMutexLocker lock(&m_mutex);
        m_addresses << address;
    }
    QStringList addresses()
    {
        QMutexLocker lock(&m_mutex);
        return m_addresses;
    }

private:
    QMutex m_mutex;
    QStringList m_addresses;
};

// Plays the computer that answers: connects to the discovery port on loopback and writes the text.
// With keep, the connection belongs to the caller and can outlast the call; the local socket is
// closed on return whatever close says. A failed QVERIFY leaves only this function, so the calling
// case runs on, already marked as failed.
void sendReply(const QByteArray& text, bool close = true, QTcpSocket* keep = nullptr)
{
    QTcpSocket local;
    QTcpSocket& socket = keep != nullptr ? *keep : local;
    socket.connectToHost(QHostAddress::LocalHost, Discovery::port);
    QVERIFY(socket.waitForConnected(2000));
    if (!text.isEmpty()) {
        socket.write(text);
        // A listener that drops the connection at once may reset it before
        // the bytes leave: what it took up tells whether they arrived.
        socket.waitForBytesWritten(2000);
    }
    if (close) {
        socket.disconnectFromHost();
        // With nothing left to send, disconnectFromHost() may finish at once, and then there is no
        // disconnection to wait for.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(2000);
    }
}

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<MainComputerStandIn> m_standIn;
    // Zero until initTestCase has found a port. Cases use it where nobody should answer: as the
    // target of a request, or as the service port when the check of the host has to fail.
    quint16 m_closedPort = 0;

    // Short limits keep the cases quick, and the 1500 ms window leaves the "late" row, at 2000 ms,
    // outside it. The callback keeps a reference, so the Adopted object must outlive the listener:
    // cases declare it first, and it is then destroyed last.
    static MulticastResponseService::Options listenerOptions(Adopted& adopted)
    {
        MulticastResponseService::Options options;
        options.readTimeout = std::chrono::milliseconds(300);
        options.replyWindow = std::chrono::milliseconds(1500);
        options.adopt = [&adopted](const QString& address) { adopted.add(address); };
        return options;
    }

    // Sleeps between checks without running an event loop, so it suits conditions that another
    // thread brings about. The condition is tested once more at the end, so that a change during
    // the last sleep still counts.
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < milliseconds)
            QThread::msleep(20);
        return condition();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase makes Qt Test pass over all the cases.
        if (!skipReason().isEmpty())
            QSKIP(qPrintable(skipReason()));
        // Looks at the interfaces themselves, because a variable set by hand before the start
        // would get past the branch in main.
        if (!onlyLoopback())
            QSKIP("The test does not run in a network namespace of its own; it sends nothing on a real network");
        // Has to come before the preferences are first used: the path applies only to QSettings
        // objects made after it, and the user's own preferences must stay untouched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        Logging::Options logging;
        logging.fileName = m_folder.filePath(QStringLiteral("logs.log"));
        logging.console = false;
        Logging::initialize(logging);
        ApplicationState::standaloneMode(false);
        m_standIn = startStandIn(m_folder.filePath(QStringLiteral("standin-data")));
        m_closedPort = closedLoopbackPort();
        QVERIFY(m_closedPort != 0);
    }
    void init()
    {
        // Qt Test calls init before each case and each data row. A row may have pointed the
        // service port at the closed port, and an address adopted earlier would make a later case
        // pass without any discovery.
        ApplicationUtilities::servicePort(m_standIn->port());
        ApplicationState::settings(std::make_shared<Settings>());
        ClientPreferences::storeMainComputerAddress(std::nullopt);
        Discovery::resumeAll();
    }
    void cleanupTestCase()
    {
        if (m_standIn)
            m_standIn->stop();
    }

    // Both halves run in this process: the MulticastServer answers the request, and the
    // MulticastResponseService, with its default options, takes the reply and changes the
    // settings.
    void aRequestIsAnsweredAndTheAddressAdoptedAfterTheCheck()
    {
        Running<MulticastServer> answering;
        QVERIFY(answering.service().isListening());
        Running<MulticastResponseService> listening;
        QVERIFY(listening.service().isListening());
        // Holding the old object keeps it alive, so its memory cannot be used again for the new
        // settings and the comparison of pointers below is meaningful.
        const std::shared_ptr<Settings> before = ApplicationState::settings();

        QElapsedTimer paused;
        paused.start();
        ApplicationUtilities::sendRequestForServerAddress();
        // The call itself has to block this long. No waitFor follows, so the address must already
        // be adopted when it returns.
        QVERIFY(paused.elapsed() >= 2590);

        QCOMPARE(ApplicationState::settings()->mainComputerAddress, std::optional<QString>(QStringLiteral("127.0.0.1")));
        QVERIFY(ApplicationState::settings() != before); // replaced whole, not changed in place
        QVERIFY(!before->mainComputerAddress);
        QCOMPARE(ApplicationUtilities::serviceClient()->baseAddress(), m_standIn->baseAddress());
        QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>(QStringLiteral("127.0.0.1")));
    }

    void aReplyIsTakenOnlyInTimeAndOnlyFromTheService_data()
    {
        // The delay runs from the request to the reply. The "x" row shows that the reply is
        // matched from its first byte, while a line end after it does no harm.
        QTest::addColumn<int>("delay");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("serviceAnswers");
        QTest::addColumn<bool>("adopted");
        const QByteArray reply = TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1();
        QTest::newRow("in time") << 0 << reply << true << true;
        QTest::newRow("with a line end after it") << 0 << reply + "\r\n" << true << true;
        QTest::newRow("late") << 2000 << reply << true << false;
        QTest::newRow("something before it") << 0 << "x" + reply << true << false;
        QTest::newRow("the host fails the check") << 0 << reply << false << false;
    }
    void aReplyIsTakenOnlyInTimeAndOnlyFromTheService()
    {
        QFETCH(int, delay);
        QFETCH(QByteArray, text);
        QFETCH(bool, serviceAnswers);
        QFETCH(bool, adopted);
        // The reply is right in this row, but the check of the host finds no service at the closed
        // port, so nothing may be adopted.
        if (!serviceAnswers)
            ApplicationUtilities::servicePort(m_closedPort);
        Adopted taken;
        Running<MulticastResponseService> listening(listenerOptions(taken));
        // A reply counts only for a while after a request. This one goes to the closed port, so
        // the only reply is the one the case writes itself.
        QVERIFY(Discovery::sendRequest(m_closedPort)); // nobody answers this one
        QThread::msleep(static_cast<unsigned long>(delay));
        sendReply(text);
        // An adoption can be waited for, but its absence shows only after a fixed time. The 600 ms
        // are twice the read time-out of 300 ms.
        if (adopted)
            QVERIFY(waitFor([&] { return !taken.addresses().isEmpty(); }));
        else
            QThread::msleep(600);
        // Comparing the whole list also catches an address that was adopted twice.
        QCOMPARE(taken.addresses(), adopted ? QStringList{QStringLiteral("127.0.0.1")} : QStringList());
    }

    void anUnaskedReplyIsIgnored()
    {
        Adopted taken;
        MulticastResponseService::Options options = listenerOptions(taken);
        // This case sends no request, and a window of zero leaves no time in which a request from
        // an earlier case could still count.
        options.replyWindow = std::chrono::milliseconds(0);
        Running<MulticastResponseService> listening(options);
        sendReply(TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1());
        QThread::msleep(400);
        QVERIFY(taken.addresses().isEmpty());
    }

    void aSilentPeerDoesNotHoldUpTheNextReply()
    {
        Adopted taken;
        Running<MulticastResponseService> listening(listenerOptions(taken));
        QVERIFY(Discovery::sendRequest(m_closedPort));
        QTcpSocket silent;
        // Connects, writes nothing and stays open. The socket is declared in the case because one
        // local to sendReply would close on return, and the peer would no longer be silent.
        sendReply(QByteArray(), false, &silent);
        QElapsedTimer waited;
        waited.start();
        sendReply(TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1());
        QVERIFY(waitFor([&] { return !taken.addresses().isEmpty(); }));
        QVERIFY(waited.elapsed() < 2900);
        // The listener dropped it after its read time-out.
        QVERIFY(silent.state() == QAbstractSocket::UnconnectedState || silent.waitForDisconnected(1000));
    }

    void aLongReplyIsReadOnlyUpToTheLimit()
    {
        Adopted taken;
        Running<MulticastResponseService> listening(listenerOptions(taken));
        QVERIFY(Discovery::sendRequest(m_closedPort));
        QTcpSocket flooding;
        flooding.connectToHost(QHostAddress::LocalHost, Discovery::port);
        QVERIFY(flooding.waitForConnected(2000));
        // The right reply followed by 65536 bytes of filler. The socket stays open until the case
        // ends, so the address cannot depend on the peer closing.
        flooding.write(TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1() + QByteArray(64 * 1024, 'z'));
        flooding.waitForBytesWritten(2000);
        // Taken after the first bytes, without waiting for the peer to close.
        QVERIFY(waitFor([&] { return !taken.addresses().isEmpty(); }, 2500));
    }

    void theAnsweringSideRepliesOnlyToTheRequest_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("answered");
        const QByteArray request = TextConstant::REQUEST_SERVER_ADDRESS.toUtf8();
        QTest::newRow("the request") << request << true;
        QTest::newRow("the request with more after it") << request + " and more" << true;
        QTest::newRow("anything else") << QByteArray("hello") << false;
        QTest::newRow("a long datagram, judged on its start") << request + QByteArray(2000, 'x') << true;
    }
    void theAnsweringSideRepliesOnlyToTheRequest()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, answered);
        QTcpServer client;
        // Takes the port on which a requester expects its reply, and must listen before the
        // datagram goes out, or the answering side would find nobody to connect to.
        QVERIFY(client.listen(QHostAddress::AnyIPv4, Discovery::port));
        Running<MulticastServer> answering;
        QVERIFY(answering.service().isListening());
        QUdpSocket sender;
        // Port 0 lets the system choose. The answer does not come back to this port but over TCP
        // to the discovery port.
        QVERIFY(sender.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress(Discovery::multicastGroup), Discovery::port),
                 qint64(datagram.size()));
        const bool connected = client.waitForNewConnection(answered ? 3000 : 600);
        QCOMPARE(connected, answered);
        if (!connected)
            return;
        // The socket is also a child of the server. Being declared later, it is deleted first and
        // leaves its parent, so it is not deleted twice.
        std::unique_ptr<QTcpSocket> connection(client.nextPendingConnection());
        QByteArray text;
        // Ends when the peer closes or stays quiet for a second. The read after the loop collects
        // what is still buffered.
        while (connection->waitForReadyRead(1000))
            text += connection->readAll();
        text += connection->readAll();
        QCOMPARE(text, TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1());
    }

    void aListenerWhosePortIsTakenEnds()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::AnyIPv4, Discovery::port));
        MulticastResponseService listener;
        QElapsedTimer ran;
        ran.start();
        // Runs on the test's own thread, so the case goes on only if run() returns by itself when
        // it cannot take the port.
        listener.run();
        QVERIFY(ran.elapsed() < 1000);
        QVERIFY(!listener.isListening());
    }

    void endingDiscoveryStopsTheRunningPieces()
    {
        Running<MulticastServer> answering;
        MulticastResponseService listener;
        // A plain thread instead of Running, whose destructor would call stop(): here the join
        // succeeds only if endAll() alone makes run() return.
        std::thread thread([&listener] { listener.run(); });
        QVERIFY(waitFor([&] { return listener.isListening(); }));
        QElapsedTimer stopping;
        stopping.start();
        Discovery::endAll();
        thread.join();
        QVERIFY(stopping.elapsed() < 1000);
        QVERIFY(waitFor([&] { return !answering.service().isListening(); }));
    }
};

int main(int argc, char* argv[])
{
    // Made again inside a namespace of its own, where the loopback interface
    // carries the multicast group.
    const QByteArray inside = qgetenv(namespaceVariable);
    if (inside.isEmpty()) {
        // A trial run, because a successful exec replaces this process and leaves no way back to
        // report the reason.
        if (std::system("unshare -rn true >/dev/null 2>&1") == 0) {
            setenv(namespaceVariable, "1", 1);
            // After sh -c, the argument following the script becomes $0 and the rest "$@", so the
            // last command starts this program again with its own arguments. If an ip command
            // fails, the variable is changed first, and the new run skips with that reason.
            std::string script = "(ip link set lo up && ip link set lo multicast on && ip route add 239.0.0.0/8 dev lo)"
                                 " >/dev/null 2>&1 || export " + std::string(namespaceVariable) + "=unconfigured; "
                                 "exec \"$0\" \"$@\"";
            // The list holds bare pointers into script, self and argv, which therefore have to
            // live until execvp. It must end with a null pointer.
            std::vector<char*> arguments{const_cast<char*>("unshare"), const_cast<char*>("-rn"),
                                         const_cast<char*>("sh"), const_cast<char*>("-c"), script.data()};
            // The working directory may have changed since the start: the
            // program is named by its own file.
            char self[4096] = {};
            // readlink adds no terminating zero: one byte is held back, and the zeroed array
            // supplies the end. If it fails, argv[0] is used.
            const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
            arguments.push_back(length > 0 ? self : argv[0]);
            for (int index = 1; index < argc; ++index)
                arguments.push_back(argv[index]);
            arguments.push_back(nullptr);
            execvp("unshare", arguments.data());
            // Reached only when execvp failed. The run then goes on in this process and skips with
            // the reason below.
            unsetenv(namespaceVariable);
        }
        skipReason() = QStringLiteral("Network namespaces are not allowed here (unshare -rn fails): the discovery "
                                      "tests run only inside one, so that nothing reaches the real network");
    } else if (inside == "unconfigured") {
        skipReason() = QStringLiteral("The loopback interface of the network namespace could not carry multicast "
                                      "(ip link / ip route failed; iproute2 is needed)");
    }
    QCoreApplication application(argc, argv);
    TestDiscovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_discovery.moc"
