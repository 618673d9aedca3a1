/*
 * Carries one failed exchange as data: status, headers, Qt error and body are stored as given, and
 * the text for what() is put together once, in the constructor. isTransportError() separates a
 * broken exchange from an answer that arrived with an error status; the description and
 * answerBodyText() both depend on it.
 */
#include "webservice/client/WebServiceException.h"

#include <QMetaEnum>

namespace {

QByteArray networkErrorName(QNetworkReply::NetworkError error)
{
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    // A value without a key in Qt's enum is given as its number.
    return name ? QByteArray(name) : QByteArray::number(int(error));
}

} // namespace

WebServiceException::WebServiceException(QString operation, std::optional<int> httpStatus, HttpHeaderList headers,
                                         QNetworkReply::NetworkError networkError, QByteArray answerBody)
    : m_operation(std::move(operation)), m_httpStatus(httpStatus), m_headers(std::move(headers)),
      m_networkError(networkError), m_answerBody(std::move(answerBody))
{
    // For an operation X this gives "X: HTTP 404" with ContentNotFoundError, "X: HTTP 200
    // (RemoteHostClosedError)" when the connection broke during the answer, and "X: no answer
    // (TimeoutError)" without a status.
    m_description = m_operation.toUtf8() + ": ";
    if (m_httpStatus) {
        m_description += "HTTP " + QByteArray::number(*m_httpStatus);
        if (isTransportError(m_networkError))
            m_description += " (" + networkErrorName(m_networkError) + ")";
    } else {
        m_description += "no answer (" + networkErrorName(m_networkError) + ")";
    }
}

QString WebServiceException::answerBodyText() const
{
    // A broken exchange may have cut the body short, so its text is withheld.
    if (isTransportError(m_networkError))
        return QString();
    return QString::fromUtf8(m_answerBody);
}

ServiceFailure WebServiceException::failure() const
{
    return classifyServiceAnswer(m_httpStatus, m_headers, m_networkError);
}

const char* WebServiceException::what() const noexcept
{
    return m_description.constData();
}

bool WebServiceException::isTransportError(QNetworkReply::NetworkError error)
{
    // The network layer names an answer's status by errors of its own
    // (400 is ProtocolInvalidOperationError, 407 ProxyAuthenticationRequiredError,
    // above 600 ProtocolUnknownError ...); those leave the body whole. These
    // are the ones where the exchange itself broke down.
    switch (error) {
    // Listed singly because their codes lie outside 1 to 99, the range tested below;
    // ContentReSendError, for example, is 205.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        break;
    }
    const int code = int(error);
    return code >= 1 && code <= 99; // connection errors, the time-out included
}
