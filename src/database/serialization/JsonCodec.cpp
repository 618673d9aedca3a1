#include "database/serialization/JsonCodec.h"

#include "database/serialization/JsonReader.h"
#include "database/serialization/UtilitiesProperty.h"
#include "utility/Utilities.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using JsonCodec::JsonFormatException;

// ---- writing -----------------------------------------------------------------

void writeString(QByteArray& out, const QString& text)
{
    static const char hexDigits[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        const auto code = static_cast<unsigned char>(byte);
        switch (code) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (code < 0x20) {
                out.append("\\u00");
                out.append(hexDigits[code >> 4]);
                out.append(hexDigits[code & 0x0f]);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

void writeDouble(QByteArray& out, double value)
{
    if (std::isfinite(value))
        out.append(Utilities::decimalText(value).toLatin1());
    else
        writeString(out, Utilities::decimalText(value));
}

void writeObject(QByteArray& out, const Reflectable& object);

void writeRecord(QByteArray& out, const ReflectablePointer& record)
{
    if (record)
        writeObject(out, *record);
    else
        out.append("null");
}

// value is valid: the caller has dealt with none.
void writeValue(QByteArray& out, const FieldDescriptor& field, const QVariant& value)
{
    switch (field.kind) {
    case FieldKind::Text:
        writeString(out, value.toString());
        return;
    case FieldKind::Long:
    case FieldKind::Integer:
        out.append(QByteArray::number(value.toLongLong()));
        return;
    case FieldKind::Double:
        writeDouble(out, value.toDouble());
        return;
    case FieldKind::Boolean:
        out.append(value.toBool() ? "true" : "false");
        return;
    case FieldKind::DateTime:
        out.append(QByteArray::number(Utilities::toEpochMilliseconds(value.toDateTime())));
        return;
    case FieldKind::Bytes:
        out.append('"');
        out.append(value.toByteArray().toBase64());
        out.append('"');
        return;
    case FieldKind::LongList: {
        out.append('[');
        bool first = true;
        for (const qint64 item : value.value<QList<qint64>>()) {
            if (!first)
                out.append(',');
            first = false;
            out.append(QByteArray::number(item));
        }
        out.append(']');
        return;
    }
    case FieldKind::TextList: {
        out.append('[');
        bool first = true;
        for (const QString& item : value.value<QList<QString>>()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, item);
        }
        out.append(']');
        return;
    }
    case FieldKind::Record:
        writeRecord(out, value.value<ReflectablePointer>());
        return;
    case FieldKind::RecordList: {
        out.append('[');
        bool first = true;
        for (const ReflectablePointer& item : value.value<ReflectableList>()) {
            if (!first)
                out.append(',');
            first = false;
            writeRecord(out, item);
        }
        out.append(']');
        return;
    }
    }
}

bool isNone(const FieldDescriptor& field, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // An unset date cannot be written as an instant.
    if (field.kind == FieldKind::DateTime && !value.toDateTime().isValid())
        return true;
    if (field.kind == FieldKind::Record && !value.value<ReflectablePointer>())
        return true;
    return false;
}

void writeObject(QByteArray& out, const Reflectable& object)
{
    const RecordDescriptor& type = object.descriptor();
    const bool leaveOut = JsonCodec::leavesOutNone(type);
    out.append('{');
    bool first = true;
    for (const FieldDescriptor& field : type.fields) {
        if (!field.inJson())
            continue;
        const QVariant value = field.get(object);
        const bool none = isNone(field, value);
        if (none && leaveOut)
            continue;
        if (!first)
            out.append(',');
        first = false;
        writeString(out, field.name);
        out.append(':');
        if (none)
            out.append("null");
        else
            writeValue(out, field, value);
    }
    out.append('}');
}

// ---- reading -----------------------------------------------------------------

using JsonCodec::JsonNode;

QString memberPath(const QString& parent, const QString& name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('.') + name;
}

QString elementPath(const QString& parent, qsizetype index)
{
    return QStringLiteral("%1[%2]").arg(parent).arg(index);
}

[[noreturn]] void refuse(const QString& path, const QString& expected)
{
    throw JsonFormatException(
        QStringLiteral("Malformed JSON: \"%1\" must be %2").arg(path.isEmpty() ? QStringLiteral("the text") : path, expected),
        path);
}

// The exact value of a number token when it is a whole number that fits 64
// bits: "12", "-0", "1.0", "1e3", "9007199254740993.0". Worked out on the
// digits, never through a double.
std::optional<qint64> exactInteger(const QString& token)
{
    if (!token.contains(QLatin1Char('.')) && !token.contains(QLatin1Char('e')) && !token.contains(QLatin1Char('E'))) {
        bool converted = false;
        const qint64 number = token.toLongLong(&converted);
        return converted ? std::optional<qint64>(number) : std::nullopt;
    }
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]+))?(?:[eE]([+-]?[0-9]+))?$"));
    const QRegularExpressionMatch match = form.match(token);
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(3);
    QString digits = match.captured(2) + fraction;
    bool exponentRead = true;
    const qint64 exponent = match.captured(4).isEmpty() ? 0 : match.captured(4).toLongLong(&exponentRead);
    if (!exponentRead)
        return std::nullopt;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits == QLatin1String("0"))
        return 0;
    // No exact 64-bit value needs an exponent this large, and bounding it
    // keeps the scale arithmetic below from overflowing.
    constexpr qint64 exponentLimit = 100000;
    if (exponent > exponentLimit || exponent < -exponentLimit)
        return std::nullopt;
    qint64 scale = exponent - fraction.size();
    if (scale < 0) {
        // The digits that the scale puts behind the point must all be zero.
        if (-scale >= digits.size())
            return std::nullopt;
        const QString dropped = digits.right(-scale);
        if (dropped.count(QLatin1Char('0')) != dropped.size())
            return std::nullopt;
        digits.chop(-scale);
        scale = 0;
    }
    if (digits.size() + scale > 19)
        return std::nullopt;
    digits += QString(static_cast<qsizetype>(scale), QLatin1Char('0'));
    bool converted = false;
    const qint64 number = (match.captured(1) + digits).toLongLong(&converted);
    if (!converted)
        return std::nullopt;
    return number;
}

// A whole number within [minimum, maximum], exact.
qint64 wholeNumber(const JsonNode& node, const QString& path, qint64 minimum, qint64 maximum,
                   const QString& expected)
{
    if (node.type != JsonNode::Type::Number)
        refuse(path, expected);
    const std::optional<qint64> number = exactInteger(node.text);
    if (!number || *number < minimum || *number > maximum)
        refuse(path, expected);
    return *number;
}

bool isStandardBase64(const QByteArray& text)
{
    if (text.size() % 4 != 0)
        return false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text.at(i);
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/';
        if (alphabet)
            continue;
        // Padding: only the last one or two characters, and "=" never before a data character.
        if (c == '=' && (i == size - 1 || (i == size - 2 && text.at(size - 1) == '=')))
            continue;
        return false;
    }
    return true;
}

std::shared_ptr<Reflectable> readObject(const JsonNode& node, const RecordDescriptor& type, const QString& path);

ReflectablePointer readRecord(const JsonNode& node, const FieldDescriptor& field, const QString& path)
{
    if (!field.child)
        refuse(path, QStringLiteral("a member this program can read"));
    return readObject(node, *field.child(), path);
}

QVariant readValue(const JsonNode& node, const FieldDescriptor& field, const QString& path)
{
    if (node.isNull())
        return QVariant();
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    switch (field.kind) {
    case FieldKind::Text:
        if (node.type != JsonNode::Type::String)
            refuse(path, QStringLiteral("a text"));
        return node.text;
    case FieldKind::Long:
        return wholeNumber(node, path, lowest, highest, QStringLiteral("a whole number of 64 bits"));
    case FieldKind::Integer:
        return static_cast<int>(wholeNumber(node, path, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), QStringLiteral("a whole number of 32 bits")));
    case FieldKind::Double: {
        if (node.type == JsonNode::Type::Number) {
            bool converted = false;
            const double value = node.text.toDouble(&converted);
            if (converted && std::isfinite(value))
                return value;
        } else if (node.type == JsonNode::Type::String) {
            if (node.text == QLatin1String("NaN"))
                return std::numeric_limits<double>::quiet_NaN();
            if (node.text == QLatin1String("Infinity"))
                return std::numeric_limits<double>::infinity();
            if (node.text == QLatin1String("-Infinity"))
                return -std::numeric_limits<double>::infinity();
        }
        refuse(path, QStringLiteral("a number"));
    }
    case FieldKind::Boolean:
        if (node.type != JsonNode::Type::Boolean)
            refuse(path, QStringLiteral("true or false"));
        return node.boolean;
    case FieldKind::DateTime: {
        const QString expected = QStringLiteral("a whole number of milliseconds since 1970");
        const QDateTime date = Utilities::fromEpochMilliseconds(wholeNumber(node, path, lowest, highest, expected));
        if (!date.isValid())
            refuse(path, expected);
        return date;
    }
    case FieldKind::Bytes: {
        if (node.type != JsonNode::Type::String)
            refuse(path, QStringLiteral("a Base64 text"));
        const QByteArray encoded = node.text.toLatin1();
        if (encoded.size() != node.text.size() || !isStandardBase64(encoded))
            refuse(path, QStringLiteral("a Base64 text"));
        return QByteArray::fromBase64(encoded);
    }
    case FieldKind::LongList: {
        if (node.type != JsonNode::Type::Array)
            refuse(path, QStringLiteral("an array of whole numbers"));
        QList<qint64> list;
        list.reserve(node.elements.size());
        for (qsizetype i = 0; i < node.elements.size(); ++i)
            list.append(wholeNumber(node.elements.at(i), elementPath(path, i), lowest, highest,
                                    QStringLiteral("a whole number of 64 bits")));
        return QVariant::fromValue(list);
    }
    case FieldKind::TextList: {
        if (node.type != JsonNode::Type::Array)
            refuse(path, QStringLiteral("an array of texts"));
        QList<QString> list;
        list.reserve(node.elements.size());
        for (qsizetype i = 0; i < node.elements.size(); ++i) {
            if (node.elements.at(i).type != JsonNode::Type::String)
                refuse(elementPath(path, i), QStringLiteral("a text"));
            list.append(node.elements.at(i).text);
        }
        return QVariant::fromValue(list);
    }
    case FieldKind::Record:
        return QVariant::fromValue(readRecord(node, field, path));
    case FieldKind::RecordList: {
        if (node.type != JsonNode::Type::Array)
            refuse(path, QStringLiteral("an array of objects"));
        ReflectableList list;
        list.reserve(node.elements.size());
        for (qsizetype i = 0; i < node.elements.size(); ++i)
            list.append(readRecord(node.elements.at(i), field, elementPath(path, i)));
        return QVariant::fromValue(list);
    }
    }
    refuse(path, QStringLiteral("a member this program can read"));
}

std::shared_ptr<Reflectable> readObject(const JsonNode& node, const RecordDescriptor& type, const QString& path)
{
    if (node.type != JsonNode::Type::Object)
        refuse(path, QStringLiteral("an object"));
    std::shared_ptr<Reflectable> object = type.create();
    // In the table's order, so that a preset name follows its preset id.
    for (const FieldDescriptor& field : type.fields) {
        if (!field.inJson())
            continue;
        if (const JsonNode* member = node.member(field.name))
            field.set(*object, readValue(*member, field, memberPath(path, field.name)));
    }
    return object;
}

} // namespace

namespace JsonCodec {

JsonFormatException::JsonFormatException(const QString& message, QString path)
    : std::runtime_error(message.toStdString()), m_path(std::move(path))
{
}

bool leavesOutNone(const RecordDescriptor& type)
{
    return type.leavesOutNone;
}

QByteArray encode(const Reflectable& object)
{
    QByteArray out;
    writeObject(out, object);
    return out;
}

QByteArray encodeList(const ReflectableList& objects)
{
    QByteArray out;
    out.append('[');
    bool first = true;
    for (const ReflectablePointer& object : objects) {
        if (!first)
            out.append(',');
        first = false;
        writeRecord(out, object);
    }
    out.append(']');
    return out;
}

QJsonObject toJsonObject(const Reflectable& object)
{
    return QJsonDocument::fromJson(encode(object)).object();
}

std::shared_ptr<Reflectable> decode(const QByteArray& json, const RecordDescriptor& type)
{
    return readObject(parse(json), type, QString());
}

ReflectableList decodeList(const QByteArray& json, const RecordDescriptor& type)
{
    const JsonNode document = parse(json);
    if (document.type != JsonNode::Type::Array)
        refuse(QString(), QStringLiteral("an array of objects"));
    ReflectableList list;
    list.reserve(document.elements.size());
    for (qsizetype i = 0; i < document.elements.size(); ++i)
        list.append(readObject(document.elements.at(i), type, elementPath(QString(), i)));
    return list;
}

} // namespace JsonCodec
