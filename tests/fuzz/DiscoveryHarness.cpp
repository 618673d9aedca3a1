// The readers of discovery: a datagram that may ask for the main computer's
// address, and what a connection to the client's listener carries. The first
// byte of an input shapes the delivery, the rest is what arrives:
//   bits 0-3  how the bytes of the connection arrive (chunks of 1 to 16);
//   bit 4     whether the service at the peer answers its check;
//   bit 5     whether the peer's address is IPv4 or IPv4 mapped into IPv6.
// Whatever arrives, the listener reads no more than its limit, adopts the
// peer exactly when the reply text begins what it read and the service
// answers, and a datagram is judged on its first bytes only.

#include "enumeration/TextConstant.h"
#include "webservice/client/ApplicationUtilitiesDiscovery.h"
#include "webservice/client/MulticastResponseService.h"

#include <QHostAddress>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A connection whose bytes arrive in chunks, one chunk for each wait; once
// all have arrived a wait finds nothing more, as from a peer that has
// closed.
class ArrivingBytes : public QIODevice {
public:
    ArrivingBytes(const QByteArray& bytes, int largestChunk)
        : m_bytes(bytes)
        , m_largestChunk(largestChunk)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_arrived - m_read + QIODevice::bytesAvailable(); }

    bool waitForReadyRead(int) override
    {
        if (m_arrived == m_bytes.size())
            return false;
        // Chunks of varying size, the same for the same input.
        m_chunk = (m_chunk * 5 + 3) % m_largestChunk;
        m_arrived = std::min<qint64>(m_bytes.size(), m_arrived + m_chunk + 1);
        return true;
    }

    qint64 consumed() const { return m_read; }

protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        const qint64 count = std::min(maximum, m_arrived - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, static_cast<size_t>(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    int m_largestChunk;
    int m_chunk = 0;
    qint64 m_arrived = 0;
    qint64 m_read = 0;
};

void checkRequest(const QByteArray& datagram)
{
    static const QByteArray request = TextConstant::REQUEST_SERVER_ADDRESS.toLatin1();
    const bool asks = Discovery::isAddressRequest(datagram);
    if (asks != Discovery::isAddressRequest(datagram.left(Discovery::requestBytes)))
        std::abort();
    if (asks && !datagram.startsWith(request))
        std::abort();
}

void checkReply(const QByteArray& bytes, std::uint8_t shape)
{
    static const QByteArray reply = TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST.toLatin1();
    const int largestChunk = (shape & 0x0F) + 1;
    const bool answers = (shape & 0x10) != 0;
    const QHostAddress peer(shape & 0x20 ? QStringLiteral("::ffff:192.168.1.7") : QStringLiteral("192.168.1.7"));

    MulticastResponseService::Options options;
    options.maximumReplyBytes = 256;
    QString checked;
    QString adopted;
    options.check = [&](const QString& address) {
        checked = address;
        return answers;
    };
    options.adopt = [&](const QString& address) { adopted = address; };
    MulticastResponseService listener(options);
    ArrivingBytes connection(bytes, largestChunk);
    listener.takeReply(connection, peer);

    const QByteArray due = bytes.left(options.maximumReplyBytes);
    if (connection.consumed() != due.size())
        std::abort();
    const bool isReply = due.startsWith(reply);
    const QString expected = QStringLiteral("192.168.1.7");
    if (checked != (isReply ? expected : QString()))
        std::abort();
    if (adopted != (isReply && answers ? expected : QString()))
        std::abort();

    // The reading alone, under another limit: exactly the first bytes.
    const int limit = static_cast<int>(shape);
    ArrivingBytes again(bytes, largestChunk);
    if (Discovery::readReply(again, limit, std::chrono::seconds(2)) != bytes.left(limit))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkRequest(input);
    if (size == 0)
        return 0;
    checkRequest(input.mid(1));
    checkReply(input.mid(1), data[0]);
    return 0;
}
