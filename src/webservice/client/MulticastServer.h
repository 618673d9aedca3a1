#pragma once

#include "webservice/client/ApplicationUtilitiesDiscovery.h"

#include <QHostAddress>

#include <atomic>
#include <chrono>

// The answering side of discovery, for the main computer: it joins the
// multicast group on port 10465 and answers every datagram that begins with
// the request text (judged on its first 1,024 bytes) by a TCP connection to
// the sender's address at port 10465 that carries the reply text. Connecting
// and writing are bounded (2 seconds each), so that a sender that does not
// listen cannot hold up the next datagram; repeated socket failures pause
// the loop (FailureBackoff).
//
// No entry of the program starts it (Main::initializeMulticastServer would).
// run() blocks its thread until stop(), Discovery::endAll() or a socket
// that cannot be opened or a group that cannot be joined.
class MulticastServer {
public:
    struct Options {
        quint16 port = Discovery::port;
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(2);
        std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200);
    };

    MulticastServer();
    explicit MulticastServer(Options options);

    void run();
    // Any thread.
    void stop();
    bool isListening() const { return m_listening.load(); }

    static constexpr int receiveBufferBytes = Discovery::requestBytes;

private:
    bool stopped() const;
    void reply(const QHostAddress& to);

    Options m_options;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{false};
};
