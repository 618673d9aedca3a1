#pragma once

#include "webservice/client/ServiceFailure.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

// A call to the main computer's service that did not end in a success
// answer read whole: an error status, no answer, a time-out or an answer
// that could not be read. It keeps what came back so that the action
// runner can pick the message (failure()) and log the answer's body where
// that is the rule.
//
// It never holds the request: neither its body nor the credentials in it.
class WebServiceException : public std::exception {
public:
    // operation: verb and path, for the log ("POST rest/presets").
    // answerBody: what was read of the answer's body (empty when none).
    WebServiceException(QString operation, std::optional<int> httpStatus, HttpHeaderList headers,
                        QNetworkReply::NetworkError networkError, QByteArray answerBody);

    const QString& operation() const { return m_operation; }
    std::optional<int> httpStatus() const { return m_httpStatus; }
    const HttpHeaderList& headers() const { return m_headers; }
    std::optional<QByteArray> header(const QByteArray& name) const { return findHeader(m_headers, name); }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    bool timedOut() const { return m_networkError == QNetworkReply::TimeoutError; }
    const QByteArray& answerBody() const { return m_answerBody; }

    // The answer's body as UTF-8 text; the empty text when the answer was
    // cut short by the network (its body could not be read).
    QString answerBodyText() const;

    // classifyServiceAnswer over what came back.
    ServiceFailure failure() const;

    // "POST rest/presets: HTTP 400", "GET rest/check: no answer (TimeoutError)".
    const char* what() const noexcept override;

    // Whether the network error stands for the transport breaking down
    // (connection, time-out, proxy, protocol) rather than for the status of
    // an answer that came whole.
    static bool isTransportError(QNetworkReply::NetworkError error);

private:
    QString m_operation;
    std::optional<int> m_httpStatus;
    HttpHeaderList m_headers;
    QNetworkReply::NetworkError m_networkError;
    QByteArray m_answerBody;
    QByteArray m_description;
};
