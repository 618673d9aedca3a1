#pragma once

#include "webservice/Payload.h"
#include "database/model/RecordDescriptor.h"
#include "webservice/client/RestClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What the clients of the main computer's services (WebServiceClient,
// SynchronizationWebServiceClient) share: sending an envelope and reading
// the answer in the form that the operation declares.
//
// operation names the request for a failure's log, verb and path as sent
// ("POST rest/presets"). An answer that came whole but is not of the
// declared form throws the same WebServiceException as an answer that could
// not be read at all (a connection failure to the user). No state: any
// thread.
namespace ServiceAnswer {

// "POST rest/presets".
QString operationText(const QByteArray& verb, const QString& path);

// The envelope as the JSON body of verb to path (under the base address),
// sent as the operation's effect asks; the success answer read whole, else
// WebServiceException (RestClient::call).
HttpAnswer send(const RestClient& client, const QByteArray& verb, const QString& path, const Payload& payload,
                RestClient::Effect effect, const QByteArray& accept = QByteArrayLiteral("application/json"));

[[noreturn]] void unreadable(const QString& operation, const HttpAnswer& answer);

// An empty body, blanks only, or JSON null.
bool isEmptyBody(const QByteArray& body);

// One record of the type, as one JSON object; none for an empty body.
ReflectablePointer record(const QString& operation, const HttpAnswer& answer, const RecordDescriptor& type);
// A JSON array of records of the type (no null element); an empty body
// gives an empty list.
ReflectableList records(const QString& operation, const HttpAnswer& answer, const RecordDescriptor& type);
// A JSON array of 64-bit whole numbers, read exactly; an empty body gives
// an empty list.
QList<qint64> ids(const QString& operation, const HttpAnswer& answer);
// One JSON whole number.
qint64 count(const QString& operation, const HttpAnswer& answer);
// One JSON whole number of milliseconds since 1970-01-01 UTC as a local
// date and time; none for an empty body.
std::optional<QDateTime> time(const QString& operation, const HttpAnswer& answer);

template <typename T>
std::shared_ptr<T> record(const QString& operation, const HttpAnswer& answer)
{
    return std::static_pointer_cast<T>(record(operation, answer, T::staticDescriptor()));
}

template <typename T>
QList<std::shared_ptr<T>> records(const QString& operation, const HttpAnswer& answer)
{
    QList<std::shared_ptr<T>> result;
    const ReflectableList read = records(operation, answer, T::staticDescriptor());
    result.reserve(read.size());
    for (const ReflectablePointer& item : read)
        result.append(std::static_pointer_cast<T>(item));
    return result;
}

} // namespace ServiceAnswer
