/*
 * Turns records into JSON text and back by walking their field tables. Writing goes from
 * writeObject through isNone and writeValue for each field, and nested records lead back to
 * writeObject. Reading runs the other way: readObject matches member names to fields, readValue
 * decodes by field kind, and readRecord leads back to readObject. A Place is handed down alongside
 * the reader, so that refuse can name the spot when it throws. The public functions at the end
 * start these recursions, and those that decode call finish on the reader before they return
 * anything.
 */
#include "database/serialization/JsonCodec.h"

#include "database/model/AbstractModel.h"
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
    // Works on UTF-8 bytes rather than characters: every byte of a multi-byte character is 0x80 or
    // above, so it matches no case below and is copied unchanged.
    static const char hexDigits[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        // Where char is signed, a byte such as 0xC3 would be negative, pass the test for control
        // characters and be escaped by mistake.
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
    // JSON has no number token for NaN or the infinities, so they go out as strings, which the
    // Double case of readValue accepts.
    if (std::isfinite(value))
        out.append(Utilities::decimalText(value).toLatin1());
    else
        writeString(out, Utilities::decimalText(value));
}

// Declared ahead because writeObject and writeRecord reach each other through nested records.
void writeObject(QByteArray& out, const Reflectable& object);

void writeRecord(QByteArray& out, const ReflectablePointer& record)
{
    // A null record field is caught earlier by isNone, so the null written here stands for a
    // missing list element. Such a text cannot be read back, since readObject refuses null.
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
        // The Base64 alphabet holds nothing that JSON must escape, so the quotes are added
        // directly without writeString.
        out.append('"');
        out.append(value.toByteArray().toBase64());
        out.append('"');
        return;
    case FieldKind::LongList: {
        out.append('[');
        // The comma goes before each item but the first, so an empty list comes out as [] and no
        // comma trails.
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
    // A variant can be valid and yet hold a null pointer. Without this test, a type that leaves
    // out none would get a null member instead of no member.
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
        // Cleared only once a member is really written; fields skipped above leave no stray comma
        // behind.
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
using JsonCodec::JsonReader;

// Where a value lies in the text, as a chain from the value up to the
// document; turned into text ("visit.complaints[1].notes") only for a
// refusal, so that reading builds no path for values that are fine.
struct Place {
    // Null only for the document itself, whose text is empty.
    const Place* parent = nullptr;
    const QString* member = nullptr; // null: an element of an array
    qsizetype index = 0;

    // Only addresses are kept, so this Place and the name must both outlive the result. The
    // readers satisfy this by passing each Place down the call stack and taking names from the
    // field table.
    Place memberNamed(const QString& name) const { return Place{this, &name, 0}; }
    Place element(qsizetype position) const { return Place{this, nullptr, position}; }

    QString text() const
    {
        if (parent == nullptr)
            return QString();
        // Recursion goes up to the document first, so the path is put together from the outside
        // in.
        const QString above = parent->text();
        if (member == nullptr)
            return QStringLiteral("%1[%2]").arg(above).arg(index);
        // A member at the top gets no leading dot. Below the array of decodeList, the notes of the
        // third object read "[2].notes".
        return above.isEmpty() ? *member : above + QLatin1Char('.') + *member;
    }
};

// Being noreturn, it can end a branch of readValue that has no value to return.
[[noreturn]] void refuse(const Place& place, const QString& expected)
{
    const QString path = place.text();
    // An empty path is shown as "the text" in the message but stays empty in the exception, which
    // is how callers recognize a fault of the whole document.
    throw JsonFormatException(
        QStringLiteral("Malformed JSON: \"%1\" must be %2").arg(path.isEmpty() ? QStringLiteral("the text") : path, expected),
        path);
}

// The exact value of a number token when it is a whole number that fits 64
// bits: "12", "-0", "1.0", "1e3", "9007199254740993.0". Worked out on the
// digits, never through a double.
std::optional<qint64> exactInteger(const QString& token)
{
    // Plain digits need no scaling, and toLongLong checks the range itself: "9223372036854775808"
    // is one too many and gives none.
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
    // The number is now digits times ten to the power of exponent minus the fraction's length.
    // "1.50e2" gives digits "150" and scale 2 - 2 = 0, so 150; "1e3" gives "1" and scale 3, so
    // 1000.
    QString digits = match.captured(2) + fraction;
    bool exponentRead = true;
    const qint64 exponent = match.captured(4).isEmpty() ? 0 : match.captured(4).toLongLong(&exponentRead);
    if (!exponentRead)
        return std::nullopt;
    // Leading zeros would spoil the length tests below. "0.5e1" gives "05", trimmed to "5" with
    // scale 0, so 5.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Zero has to leave here: "0.0" is trimmed to one digit with scale -1, which the test for
    // fractions below would refuse.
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
        // "1500e-2" drops "00" and becomes 15, whereas "1.5" would drop "5" and is therefore no
        // whole number.
        const QString dropped = digits.right(-scale);
        if (dropped.count(QLatin1Char('0')) != dropped.size())
            return std::nullopt;
        digits.chop(-scale);
        scale = 0;
    }
    // The largest 64-bit value has 19 digits. Testing the length first also avoids appending up to
    // 100000 zeros; a 19-digit number that is still too large, such as 9.3e18, fails in the
    // conversion below.
    if (digits.size() + scale > 19)
        return std::nullopt;
    digits += QString(static_cast<qsizetype>(scale), QLatin1Char('0'));
    bool converted = false;
    // The sign is joined on before converting because the lowest value, -9223372036854775808, has
    // a magnitude that does not fit on its own.
    const qint64 number = (match.captured(1) + digits).toLongLong(&converted);
    if (!converted)
        return std::nullopt;
    return number;
}

// A whole number within [minimum, maximum], exact.
qint64 wholeNumber(JsonReader& reader, const Place& place, qint64 minimum, qint64 maximum, const QString& expected)
{
    // The type is tested before the token is read, so a quoted number such as "12" is refused
    // rather than converted.
    if (reader.peek() != JsonNode::Type::Number)
        refuse(place, expected);
    const std::optional<qint64> number = exactInteger(reader.readNumber());
    if (!number || *number < minimum || *number > maximum)
        refuse(place, expected);
    return *number;
}

// Checked before decoding because QByteArray::fromBase64 by default skips characters it does not
// know instead of failing. "QQ==" passes; "QQ" fails on its length and "QQ=A" on its padding. An
// empty text passes and stands for no bytes.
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

// The fields of a type by their JSON names. Members mostly come in the
// table's order, so the field after the last one found is tried first.
class FieldFinder {
public:
    explicit FieldFinder(const RecordDescriptor& type) : m_fields(type.fields) {}

    // The index of the JSON field of that name, or -1.
    qsizetype find(const QString& name)
    {
        const qsizetype count = m_fields.size();
        for (qsizetype step = 0; step < count; ++step) {
            // After the last field was found, m_next equals count and the remainder wraps it to 0.
            // A name the type lacks costs one full pass and leaves m_next as it was.
            const qsizetype index = (m_next + step) % count;
            const FieldDescriptor& field = m_fields.at(index);
            if (field.inJson() && field.name == name) {
                m_next = index + 1;
                return index;
            }
        }
        return -1;
    }

private:
    // A reference into the descriptor, which must outlive the finder.
    const QList<FieldDescriptor>& m_fields;
    qsizetype m_next = 0;
};

std::shared_ptr<Reflectable> readObject(JsonReader& reader, const RecordDescriptor& type, const Place& place);

ReflectablePointer readRecord(JsonReader& reader, const FieldDescriptor& field, const Place& place)
{
    // Without a child function the table does not say which type to build.
    if (!field.child)
        refuse(place, QStringLiteral("a member this program can read"));
    return readObject(reader, *field.child(), place);
}

QVariant readValue(JsonReader& reader, const FieldDescriptor& field, const Place& place)
{
    const JsonNode::Type type = reader.peek();
    // Null is accepted for a member of any kind and must be consumed for the reader to move on.
    // Null elements of lists never get here; the list cases below refuse them.
    if (type == JsonNode::Type::Null) {
        reader.readNull();
        return QVariant();
    }
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    switch (field.kind) {
    case FieldKind::Text:
        if (type != JsonNode::Type::String)
            refuse(place, QStringLiteral("a text"));
        return reader.readString();
    case FieldKind::Long:
        return wholeNumber(reader, place, lowest, highest, QStringLiteral("a whole number of 64 bits"));
    case FieldKind::Integer:
        // The limits passed in guarantee that the cast loses nothing.
        return static_cast<int>(wholeNumber(reader, place, std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), QStringLiteral("a whole number of 32 bits")));
    case FieldKind::Double: {
        if (type == JsonNode::Type::Number) {
            bool converted = false;
            const double value = reader.readNumber().toDouble(&converted);
            // A number too large for a double, such as 1e999, falls through to the refusal, so an
            // infinity can enter only as one of the strings below.
            if (converted && std::isfinite(value))
                return value;
        } else if (type == JsonNode::Type::String) {
            const QString text = reader.readString();
            if (text == QLatin1String("NaN"))
                return std::numeric_limits<double>::quiet_NaN();
            if (text == QLatin1String("Infinity"))
                return std::numeric_limits<double>::infinity();
            if (text == QLatin1String("-Infinity"))
                return -std::numeric_limits<double>::infinity();
        }
        refuse(place, QStringLiteral("a number"));
    }
    case FieldKind::Boolean:
        if (type != JsonNode::Type::Boolean)
            refuse(place, QStringLiteral("true or false"));
        return reader.readBoolean();
    case FieldKind::DateTime: {
        const QString expected = QStringLiteral("a whole number of milliseconds since 1970");
        const QDateTime date = Utilities::fromEpochMilliseconds(wholeNumber(reader, place, lowest, highest, expected));
        // A number can fit 64 bits and still give no valid date, so this needs its own check.
        if (!date.isValid())
            refuse(place, expected);
        return date;
    }
    case FieldKind::Bytes: {
        if (type != JsonNode::Type::String)
            refuse(place, QStringLiteral("a Base64 text"));
        const QString text = reader.readString();
        const QByteArray encoded = text.toLatin1();
        if (encoded.size() != text.size() || !isStandardBase64(encoded))
            refuse(place, QStringLiteral("a Base64 text"));
        return QByteArray::fromBase64(encoded);
    }
    case FieldKind::LongList: {
        if (type != JsonNode::Type::Array)
            refuse(place, QStringLiteral("an array of whole numbers"));
        QList<qint64> list;
        reader.beginArray();
        // Until the append happens, list.size() is the index of the element being read, so a fault
        // in the third one is reported as [2].
        while (reader.nextElement())
            list.append(wholeNumber(reader, place.element(list.size()), lowest, highest,
                                    QStringLiteral("a whole number of 64 bits")));
        return QVariant::fromValue(list);
    }
    case FieldKind::TextList: {
        if (type != JsonNode::Type::Array)
            refuse(place, QStringLiteral("an array of texts"));
        QList<QString> list;
        reader.beginArray();
        while (reader.nextElement()) {
            if (reader.peek() != JsonNode::Type::String)
                refuse(place.element(list.size()), QStringLiteral("a text"));
            list.append(reader.readString());
        }
        return QVariant::fromValue(list);
    }
    case FieldKind::Record:
        return QVariant::fromValue(readRecord(reader, field, place));
    case FieldKind::RecordList: {
        if (type != JsonNode::Type::Array)
            refuse(place, QStringLiteral("an array of objects"));
        ReflectableList list;
        reader.beginArray();
        while (reader.nextElement())
            list.append(readRecord(reader, field, place.element(list.size())));
        return QVariant::fromValue(list);
    }
    }
    // Reached only when the field's kind matches none of the cases, since each of them returns or
    // refuses.
    refuse(place, QStringLiteral("a member this program can read"));
}

// Each member is decoded as it comes; a member the type lacks is skipped
// unbuilt. The values are set in the table's order once the object is
// complete, so that a preset name follows its preset id whatever the order
// of the text, and a later duplicate wins.
std::shared_ptr<Reflectable> readObject(JsonReader& reader, const RecordDescriptor& type, const Place& place)
{
    if (reader.peek() != JsonNode::Type::Object)
        refuse(place, QStringLiteral("an object"));
    const QList<FieldDescriptor>& fields = type.fields;
    // Both lists run parallel to fields. The flags are needed because a member read as null holds
    // an invalid variant, just like one that never came.
    QList<QVariant> values(fields.size());
    QList<bool> present(fields.size(), false);
    FieldFinder finder(type);
    QString name;
    reader.beginObject();
    while (reader.nextMember(&name)) {
        const qsizetype index = finder.find(name);
        if (index < 0) {
            // The value must still be consumed, or the reader would not stand at the next member.
            reader.skipValue();
            continue;
        }
        const FieldDescriptor& field = fields.at(index);
        // A later duplicate overwrites this slot, even with null. The earlier one has been decoded
        // by then, so it must be well formed too.
        values[index] = readValue(reader, field, place.memberNamed(field.name));
        present[index] = true;
    }
    // Created only after all members were read, so a refusal leaves no half-filled object of this
    // type behind.
    std::shared_ptr<Reflectable> object = type.create();
    for (qsizetype index = 0; index < fields.size(); ++index) {
        // Members absent from the text are not set and keep what type.create gave them.
        if (present.at(index))
            fields.at(index).set(*object, values.at(index));
    }
    // In types that leave out none, a missing member may simply be none, so its absence says
    // nothing. For the other types, the model is told which names came, including those that came
    // as null, and can tell null from absent.
    if (!type.leavesOutNone) {
        if (auto* record = dynamic_cast<AbstractModel*>(object.get())) {
            QSet<QString> received;
            for (qsizetype index = 0; index < fields.size(); ++index) {
                if (present.at(index))
                    received.insert(fields.at(index).name);
            }
            record->receivedFields(std::move(received));
        }
    }
    return object;
}

} // namespace

namespace JsonCodec {

// The message reaches what() as UTF-8; the path is kept apart so that a caller need not parse it
// out.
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
    // Goes through the text made by encode, so the two forms cannot drift apart, at the price of
    // writing and parsing it.
    return QJsonDocument::fromJson(encode(object)).object();
}

std::shared_ptr<Reflectable> decode(const QByteArray& json, const RecordDescriptor& type)
{
    JsonReader reader(json);
    // The default Place has no parent, so a fault at this level carries an empty path.
    std::shared_ptr<Reflectable> object = readObject(reader, type, Place());
    // Has to come before the return, so that the object is handed out only once the end of the
    // text has been dealt with.
    reader.finish();
    return object;
}

ReflectableList decodeList(const QByteArray& json, const RecordDescriptor& type)
{
    JsonReader reader(json);
    const Place document;
    if (reader.peek() != JsonNode::Type::Array)
        refuse(document, QStringLiteral("an array of objects"));
    ReflectableList list;
    reader.beginArray();
    // One refused element throws away the whole list; the path in the exception starts with that
    // element's index.
    while (reader.nextElement())
        list.append(readObject(reader, type, document.element(list.size())));
    reader.finish();
    return list;
}

} // namespace JsonCodec
