#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

class QIODevice;

// The discovery of the main computer on the local network: a client sends
// one UDP datagram, the request text, to the multicast group; the main
// computer's answering side (MulticastServer) opens a TCP connection back to
// the sender's address at the same port and writes the reply text; the
// client's listener (MulticastResponseService) takes the connection's peer
// address as the main computer's address. The reply carries no address.
namespace Discovery {

inline const QString multicastGroup = QStringLiteral("239.192.1.16");
inline constexpr quint16 port = 10465;
// How long the sender waits after its request, so that the listener can
// take a reply before the caller tries the main computer again.
inline constexpr std::chrono::milliseconds senderPause{2590};
// Replies are taken only this long after this process's latest request.
inline constexpr std::chrono::milliseconds replyWindow{6000};

// Sends the request once to the group at the port, with no pause; true
// when the datagram went out. Failures are logged ("An error occurred while
// requesting the network devices"), never thrown. Any thread.
bool sendRequest(quint16 toPort = port);

// Whether this process sent a request at most `window` ago. Any thread.
bool replyExpected(std::chrono::milliseconds window = replyWindow);

// The readers of what arrives from the network. They take bytes from
// anyone on the local network, so they look at a bounded number of them and
// at nothing but their beginning.
//
// The answering side reads this much of a datagram; a longer one is judged
// on its beginning.
inline constexpr int requestBytes = 1024;
// Whether a datagram asks for the main computer's address.
bool isAddressRequest(const QByteArray& datagram);
// At most `limit` bytes of a connection, within `timeout`, ending early
// when the peer closes or sends nothing more in time.
QByteArray readReply(QIODevice& connection, int limit, std::chrono::milliseconds timeout);
// Whether what a connection carried is the main computer's reply.
bool isAddressReply(const QByteArray& text);

// Asks every running listener and answering side of the process to end;
// they stop within a fraction of a second. For the end of the process
// (the worker pool waits for its tasks) and for tests.
void endAll();
// Whether endAll() was called; cleared by resumeAll() (tests).
bool ended();
void resumeAll();

} // namespace Discovery

namespace ApplicationUtilities {

// The request of the login: Discovery::sendRequest(), then the pause of
// 2,590 ms on the calling thread whether or not a reply came. Raises
// nothing.
void sendRequestForServerAddress();

} // namespace ApplicationUtilities
