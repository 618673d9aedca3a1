/*
 * Sends the UDP request for the main computer's address and judges the bytes that reach either
 * side of the exchange. sendRequest() notes the time in a process-wide variable that
 * replyExpected() later compares with the clock, so a listener on another thread can tell an
 * asked-for reply from a stray one. A second shared flag, set by endAll() and cleared by
 * resumeAll(), is polled by the loops through ended(). Both are atomics, so the threads need no
 * lock.
 */
#include "webservice/client/ApplicationUtilitiesDiscovery.h"

#include "bean/ApplicationState.h"
#include "enumeration/TextConstant.h"
#include "utility/Logging.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QIODevice>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <limits>
#include <stdexcept>

namespace Discovery {

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

// Steady-clock milliseconds of the latest request; none yet: the minimum.
std::atomic<qint64> latestRequest{std::numeric_limits<qint64>::min()};
std::atomic<bool> endRequested{false};

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool sendRequest(quint16 toPort)
{
    try {
        QUdpSocket socket;
        // Port 0 lets the system pick a free source port. The reply comes as a TCP connection to
        // the discovery port, not to this socket, so the socket can go as soon as the datagram is
        // out.
        if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            throw std::runtime_error(socket.errorString().toStdString());
        // Noted first: a reply may come before writeDatagram returns.
        latestRequest.store(steadyNow());
        const QByteArray request = TextConstant::REQUEST_SERVER_ADDRESS.toUtf8();
        if (socket.writeDatagram(request, QHostAddress(multicastGroup), toPort) != request.size())
            throw std::runtime_error(socket.errorString().toStdString());
        if (ApplicationState::developmentStage())
            logger()->info("Request server address message sent");
        return true;
    } catch (...) {
        Logging::error(*logger(), QStringLiteral("An error occurred while requesting the network devices"),
                       std::current_exception());
        return false;
    }
}

bool replyExpected(std::chrono::milliseconds window)
{
    const qint64 sent = latestRequest.load();
    // Caught before the subtraction below: taking the minimum from a positive time would overflow
    // a signed 64-bit number.
    if (sent == std::numeric_limits<qint64>::min())
        return false;
    const qint64 age = steadyNow() - sent;
    // The window's end still counts: with 6,000 ms, an age of 6,000 passes and 6,001 does not.
    return age >= 0 && age <= window.count();
}

bool isAddressRequest(const QByteArray& datagram)
{
    static const QByteArray request = TextConstant::REQUEST_SERVER_ADDRESS.toLatin1();
    return datagram.left(requestBytes).startsWith(request);
}

QByteArray readReply(QIODevice& connection, int limit, std::chrono::milliseconds timeout)
{
    QByteArray text;
    QDeadlineTimer deadline(timeout.count());
    // One deadline covers the whole read: each wait gets only the time that is left, so a peer
    // sending byte by byte cannot stretch it. Each read asks only for the room left: with a limit
    // of 256 and 200 bytes held, at most 56 more.
    while (text.size() < limit) {
        if (connection.bytesAvailable() == 0) {
            if (deadline.hasExpired() || !connection.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        text += connection.read(limit - text.size());
    }
    return text;
}

bool isAddressReply(const QByteArray& text)
{
    static const QByteArray reply = TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1();
    return text.startsWith(reply);
}

void endAll()
{
    // The flag stays set until resumeAll(), so a loop started in between finds ended() true and
    // does not take its first turn.
    endRequested.store(true);
}

bool ended()
{
    return endRequested.load();
}

void resumeAll()
{
    endRequested.store(false);
}

} // namespace Discovery

namespace ApplicationUtilities {

void sendRequestForServerAddress()
{
    // The result is not looked at: the pause follows a failed request as well.
    Discovery::sendRequest();
    QThread::msleep(static_cast<unsigned long>(Discovery::senderPause.count()));
}

} // namespace ApplicationUtilities
