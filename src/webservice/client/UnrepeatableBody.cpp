/*
 * Hands a byte array to Qt's HTTP layer through a forward-only cursor, m_position, which
 * readData() advances and nothing sets back.
 */
#include "webservice/client/UnrepeatableBody.h"

#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

UnrepeatableBody::UnrepeatableBody(QByteArray body)
    : m_body(std::move(body))
{
    open(QIODevice::ReadOnly);
}

void UnrepeatableBody::prepare(QNetworkRequest& request) const
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
}

qint64 UnrepeatableBody::bytesAvailable() const
{
    // Bytes the QIODevice base has already pulled into its own buffer are past m_position but
    // still unread, so both amounts are added.
    return m_body.size() - m_position + QIODevice::bytesAvailable();
}

qint64 UnrepeatableBody::readData(char* data, qint64 maximumSize)
{
    const qint64 size = std::min(maximumSize, m_body.size() - m_position);
    if (size <= 0)
        return m_position >= m_body.size() ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_position, static_cast<std::size_t>(size));
    m_position += size;
    return size;
}
