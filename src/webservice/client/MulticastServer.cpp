/*
 * Answers address requests on the main computer's side. run() receives the datagrams of the
 * multicast group and hands the sender of each request to reply(), which connects back over TCP
 * and writes the reply text. All of this happens on the calling thread, one datagram at a time, so
 * a slow reply delays the next. reply() reports a failed connection or write by throwing; run()
 * logs it, counts it in the backoff and goes on.
 */
#include "webservice/client/MulticastServer.h"

#include "bean/ApplicationState.h"
#include "enumeration/TextConstant.h"
#include "utility/Logging.h"
#include "webservice/client/FailureBackoff.h"

#include <QTcpSocket>
#include <QUdpSocket>

#include <stdexcept>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

} // namespace

MulticastServer::MulticastServer() : MulticastServer(Options()) {}

MulticastServer::MulticastServer(Options options) : m_options(options) {}

void MulticastServer::stop()
{
    m_stop.store(true);
}

bool MulticastServer::stopped() const
{
    return m_stop.load() || Discovery::ended();
}

void MulticastServer::run()
{
    QUdpSocket socket;
    // The socket must be bound before it can join a group, and bound to IPv4 because the group's
    // address is IPv4. Sharing the address lets other sockets on this computer use the same port.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), m_options.port,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
        || !socket.joinMulticastGroup(QHostAddress(Discovery::multicastGroup))) {
        Logging::error(*logger(), QStringLiteral("An error occurred during the initialization of the udp socket"),
                       std::runtime_error(socket.errorString().toStdString()));
        socket.close();
        return;
    }
    m_listening.store(true);
    FailureBackoff backoff([this] { return stopped(); });
    while (!stopped()) {
        // Datagrams already queued are taken without waiting, since one wake-up may stand for
        // several of them.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(m_options.pollInterval.count()))) {
            // A wait that ran out is a quiet turn. UnknownSocketError is passed over too, as Qt
            // also reports it while no error has been recorded.
            if (socket.error() == QAbstractSocket::SocketTimeoutError
                || socket.error() == QAbstractSocket::UnknownSocketError)
                continue;
            Logging::error(*logger(), QStringLiteral("An error occurred during reply to/receiving of the multicast message"),
                           std::runtime_error(socket.errorString().toStdString()));
            backoff.failed();
            continue;
        }
        try {
            QByteArray datagram(receiveBufferBytes, '\0');
            QHostAddress sender;
            const qint64 received = socket.readDatagram(datagram.data(), datagram.size(), &sender);
            // A negative count must be caught before truncate() uses it as a length.
            if (received < 0)
                throw std::runtime_error(socket.errorString().toStdString());
            // Cuts off the zero bytes that filled the buffer, leaving just what arrived.
            datagram.truncate(int(received));
            if (ApplicationState::developmentStage())
                logger()->info("Received UDP: {}", QString::fromLocal8Bit(datagram).toStdString());
            // Other traffic leaves the failure count as it stands: it is neither a success nor a
            // failure.
            if (!Discovery::isAddressRequest(datagram))
                continue;
            reply(sender);
            backoff.succeeded();
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("An error occurred during reply to/receiving of the multicast message"),
                           std::current_exception());
            backoff.failed();
        }
    }
    socket.close();
    m_listening.store(false);
}

void MulticastServer::reply(const QHostAddress& to)
{
    QTcpSocket connection;
    // The connection goes to the port this side listens on, not to the datagram's source port,
    // which the system picked. Both sides must therefore use the same port number.
    connection.connectToHost(to, m_options.port);
    if (!connection.waitForConnected(int(m_options.connectTimeout.count())))
        throw std::runtime_error(connection.errorString().toStdString());
    connection.write(TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1());
    // write() only queues the text; without this wait the socket could be closed before the reply
    // has left.
    if (!connection.waitForBytesWritten(int(m_options.connectTimeout.count())))
        throw std::runtime_error(connection.errorString().toStdString());
    if (ApplicationState::developmentStage())
        logger()->info("A reply to address request has been made");
    connection.disconnectFromHost();
    // The disconnect may already be complete, and waiting on an unconnected socket would report a
    // failure. A close that fails is only logged, because the reply has been written by then.
    if (connection.state() != QAbstractSocket::UnconnectedState
        && !connection.waitForDisconnected(int(m_options.connectTimeout.count())))
        Logging::error(*logger(), QStringLiteral("An error occurred while trying to close the tcp socket"),
                       std::runtime_error(connection.errorString().toStdString()));
}
