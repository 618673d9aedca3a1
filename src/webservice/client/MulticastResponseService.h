#pragma once

#include "webservice/client/ApplicationUtilitiesDiscovery.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

class QHostAddress;
class QIODevice;
class QTcpSocket;

// The client's listener of discovery: a TCP server on port 10465 that
// takes each connection whose text begins with the reply "My address is in
// the packet, client" as an answer from the main computer at the
// connection's peer address. It trusts no one on its word:
//   - a reply counts only within a few seconds after this process's own
//     request (Discovery::replyExpected); any other connection is dropped;
//   - it reads at most a small number of bytes from a connection, for at
//     most 2 seconds, so that a silent peer cannot hold up later replies;
//   - the address is adopted only when the main computer's service at that
//     address answers its check;
//   - after repeated socket failures it pauses (FailureBackoff).
// Adopting puts the address into a copy of the held Settings record, which
// replaces the held one whole, and rebuilds the cached service client
// (which keeps the address in this computer's preferences).
//
// run() blocks its thread (a worker of the shared pool) until stop(),
// Discovery::endAll() or a listening socket that cannot be opened.
class MulticastResponseService {
public:
    struct Options {
        quint16 port = Discovery::port;
        std::chrono::milliseconds replyWindow = Discovery::replyWindow;
        std::chrono::milliseconds readTimeout = std::chrono::seconds(2);
        int maximumReplyBytes = 256;
        // How often the loop looks at its stop flags.
        std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200);
        // Whether the main computer's service answers at the address; by
        // default its check, through a client of its own.
        std::function<bool(const QString& address)> check;
        // Takes the address up; by default adoptAddress().
        std::function<void(const QString& address)> adopt;
    };

    MulticastResponseService();
    explicit MulticastResponseService(Options options);

    void run();
    // Any thread.
    void stop();
    // Whether run() has its socket open; any thread.
    bool isListening() const { return m_listening.load(); }

    // Reads what one asked-for connection from the peer carries and, when it
    // is the reply and the service at the peer answers, adopts the peer's
    // address. run() calls it for each connection within the reply window.
    void takeReply(QIODevice& connection, QHostAddress peer);

    // The default check and adoption.
    static bool serviceAnswers(const QString& address);
    static void adoptAddress(const QString& address);

private:
    bool stopped() const;
    void handle(QTcpSocket& connection);

    Options m_options;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_listening{false};
};
