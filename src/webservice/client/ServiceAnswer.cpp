/*
 * Sends an envelope as JSON and turns the body of a success answer into records, id lists, a count
 * or a time. Each reader takes the operation text only to name the request if the body cannot be
 * used, and every such case ends in unreadable(). Records go straight through the codec; bare
 * values are first wrapped as the one member of a small JSON object so that the same codec can
 * read them. The functions share no changing state.
 */
#include "webservice/client/ServiceAnswer.h"

#include "database/serialization/JsonCodec.h"
#include "database/serialization/JsonReader.h"
#include "webservice/client/WebServiceException.h"

namespace ServiceAnswer {

namespace {

// The answers that are bare values: read through the codec, which keeps
// 64-bit whole numbers exact (Qt's own reader rounds them through a double).
struct ValueAnswer : public Reflectable {
    // One read fills at most one of these members, since readValue wraps the body under a single
    // name; the others stay unset. The names given to makeField must equal the strings passed to
    // readValue.
    std::optional<QList<qint64>> ids;
    std::optional<qint64> count;
    std::optional<QDateTime> time;

    static const RecordDescriptor& staticDescriptor()
    {
        // Built once, on the first use; the language makes that first build exclusive when several
        // threads arrive together.
        static const RecordDescriptor descriptor = [] {
            RecordDescriptor built;
            built.typeName = QStringLiteral("ValueAnswer");
            built.create = [] { return std::make_shared<ValueAnswer>(); };
            built.fields = {
                makeField("ids", nullptr, &ValueAnswer::ids),
                makeField("count", nullptr, &ValueAnswer::count),
                makeField("time", nullptr, &ValueAnswer::time),
            };
            return built;
        }();
        return descriptor;
    }
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

// The answer's body as the value of the member, or none when the body is
// not one JSON value of the member's form.
std::shared_ptr<ValueAnswer> readValue(const char* member, JsonCodec::JsonNode::Type expected, const QByteArray& body)
{
    // The body is parsed alone first, so that its type is known before it is put inside another
    // object. With member "count" and body 42, the text decoded is {"count":42}; a body of "42" in
    // quotes is a String, not a Number, and gives none.
    try {
        if (JsonCodec::parse(body).type != expected)
            return nullptr;
        return JsonCodec::decode<ValueAnswer>("{\"" + QByteArray(member) + "\":" + body + "}");
    } catch (const JsonCodec::JsonFormatException&) {
        return nullptr;
    }
}

} // namespace

QString operationText(const QByteArray& verb, const QString& path)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + path;
}

HttpAnswer send(const RestClient& client, const QByteArray& verb, const QString& path, const Payload& payload,
                RestClient::Effect effect, const QByteArray& accept)
{
    RestClient::Request request;
    request.verb = verb;
    request.path = path;
    request.body = JsonCodec::encode(payload);
    request.accept = accept;
    request.effect = effect;
    return client.call(request);
}

// Status 200 together with ProtocolFailure is a ConnectionFailure for classifyServiceAnswer,
// although the answer itself arrived. The body is left out of the exception. It never returns, so
// the readers need no return value after calling it.
void unreadable(const QString& operation, const HttpAnswer& answer)
{
    throw WebServiceException(operation, answer.status, answer.headers, QNetworkReply::ProtocolFailure, QByteArray());
}

bool isEmptyBody(const QByteArray& body)
{
    // " null\n" counts as empty; "[]" and "{}" do not, and go on to the decoder.
    const QByteArray trimmed = body.trimmed();
    return trimmed.isEmpty() || trimmed == "null";
}

ReflectablePointer record(const QString& operation, const HttpAnswer& answer, const RecordDescriptor& type)
{
    if (isEmptyBody(answer.body))
        return nullptr;
    try {
        ReflectablePointer decoded = JsonCodec::decode(answer.body, type);
        // The empty forms have already returned above, so a null pointer here means a body that
        // yielded no record, not a missing record.
        if (!decoded)
            unreadable(operation, answer);
        return decoded;
    } catch (const JsonCodec::JsonFormatException&) {
        unreadable(operation, answer);
    }
}

ReflectableList records(const QString& operation, const HttpAnswer& answer, const RecordDescriptor& type)
{
    if (isEmptyBody(answer.body))
        return {};
    try {
        ReflectableList decoded = JsonCodec::decodeList(answer.body, type);
        // One null element rejects the whole list, so a caller may use each pointer without
        // testing it.
        for (const ReflectablePointer& item : decoded) {
            if (!item)
                unreadable(operation, answer);
        }
        return decoded;
    } catch (const JsonCodec::JsonFormatException&) {
        unreadable(operation, answer);
    }
}

QList<qint64> ids(const QString& operation, const HttpAnswer& answer)
{
    if (isEmptyBody(answer.body))
        return {};
    // Reading through the codec matters for large ids: 9007199254740993 would become
    // 9007199254740992 in a double.
    const std::shared_ptr<ValueAnswer> read = readValue("ids", JsonCodec::JsonNode::Type::Array, answer.body);
    if (!read || !read->ids)
        unreadable(operation, answer);
    return *read->ids;
}

qint64 count(const QString& operation, const HttpAnswer& answer)
{
    // There is no empty-body case here, unlike in the other readers: JSON null is not a Number and
    // therefore throws instead of counting as 0.
    const std::shared_ptr<ValueAnswer> read = readValue("count", JsonCodec::JsonNode::Type::Number, answer.body);
    if (!read || !read->count)
        unreadable(operation, answer);
    return *read->count;
}

std::optional<QDateTime> time(const QString& operation, const HttpAnswer& answer)
{
    // No value means that the main computer has no time to give; a body of the wrong form throws
    // instead, so the two cannot be confused.
    if (isEmptyBody(answer.body))
        return std::nullopt;
    const std::shared_ptr<ValueAnswer> read = readValue("time", JsonCodec::JsonNode::Type::Number, answer.body);
    if (!read || !read->time)
        unreadable(operation, answer);
    return read->time;
}

} // namespace ServiceAnswer
