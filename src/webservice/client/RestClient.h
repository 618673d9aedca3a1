#pragma once

#include "webservice/client/ServiceFailure.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// What came back for a request.
struct HttpAnswer {
    int status = 0;
    HttpHeaderList headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& name) const { return findHeader(headers, name); }
};

// One service address and one time-out: the HTTP side of every client of
// the main computer's services. Building it contacts nobody.
//
// A call blocks its caller until the whole answer has come or the time-out
// has passed. It waits in a local event loop that leaves user input
// (keyboard, mouse) unhandled, so on the window thread the user cannot start
// a second action while one is under way; timers, paint and network events
// go on. The time-out bounds connecting and every wait for more of the
// answer: when nothing moves for that long the request is abandoned.
// Redirects are not followed and no proxy is used (the main computer is on
// the local network).
//
// Any thread may call, several at once: each thread sends its reads through
// a network access manager of its own, made on its first call and kept for
// the life of the thread (connections to the main computer are reused).
// A request that changes data goes on a connection of its own (Effect).
// The object itself never changes after it is built.
//
// Nothing here writes to the log: request bodies carry credentials.
class RestClient {
public:
    // What a request does on the main computer, which decides how it may
    // meet a kept connection that the main computer closes (a proxy, or a
    // server with a short idle time, closes one without saying so): the
    // client cannot tell whether a request written just as it closed was
    // read.
    enum class Effect {
        // It changes nothing: it may go on a kept connection, and Qt sends
        // it again by itself when that connection closes before its answer.
        ChangesNothing,
        // It may change what the main computer stores: it goes on a new
        // connection, which the main computer has just accepted, and is
        // never sent again (UnrepeatableBody), so an answer lost with its
        // connection is a connection failure, never a second save.
        ChangesData,
    };

    struct Request {
        QByteArray verb;                 // "GET", "POST", "PUT"
        QString path;                    // under the base address, such as "rest/presets"
        std::optional<QByteArray> body;  // sent as "application/json"; none: no body
        QByteArray accept = QByteArrayLiteral("application/json");
        Effect effect = Effect::ChangesData;
    };

    // baseAddress: "http://host:port/", ending in "/".
    RestClient(QString baseAddress, int timeoutInMilliseconds);

    const QString& baseAddress() const { return m_baseAddress; }
    int timeoutInMilliseconds() const { return m_timeoutInMilliseconds; }
    // The base address followed by the path.
    QUrl url(const QString& path) const;

    // The answer whatever its status; throws WebServiceException when no
    // answer came whole (classifyServiceAnswer gives ConnectionFailure).
    HttpAnswer exchange(const Request& request) const;

    // The answer of a success status read whole; throws WebServiceException
    // for every other outcome.
    HttpAnswer call(const Request& request) const;

private:
    QString m_baseAddress;
    int m_timeoutInMilliseconds;
};
