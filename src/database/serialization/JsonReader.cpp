/*
 * Reads JSON text strictly in one forward pass over its bytes. The reading functions share one
 * position that only moves ahead: peek() looks at the first character of the next value, a read
 * function consumes it, and a container is entered with beginObject() or beginArray() and then
 * walked with nextMember() or nextElement() until that returns false. readNode() builds a tree
 * from these steps and skipValue() takes the same steps without keeping a result, so both accept
 * the same texts. Faults leave through fail(), which throws, so no check needs a return after it.
 */
#include "database/serialization/JsonReader.h"

#include "database/serialization/JsonCodec.h"

namespace {

using JsonCodec::JsonNode;

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no encoded
// surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype index = 0;
    while (index < size) {
        const unsigned char lead = bytes[index];
        if (lead < 0x80) {
            ++index;
            continue;
        }
        // The lead byte fixes the length and, for a few leads, narrows the range of the second
        // byte. E0 80 would be an overlong form, so after E0 the second byte starts at A0; ED A0
        // would begin a surrogate, so after ED it ends at 9F.
        int length = 0;
        unsigned char lowest = 0x80;
        unsigned char highest = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0)
                lowest = 0xa0;
            else if (lead == 0xed)
                highest = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0)
                lowest = 0x90;
            else if (lead == 0xf4)
                highest = 0x8f;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is refused here, before the bytes after the
        // lead are touched.
        if (index + length > size)
            return false;
        if (bytes[index + 1] < lowest || bytes[index + 1] > highest)
            return false;
        for (int continuation = 2; continuation < length; ++continuation) {
            if (bytes[index + continuation] < 0x80 || bytes[index + continuation] > 0xbf)
                return false;
        }
        index += length;
    }
    return true;
}

} // namespace

namespace JsonCodec {

// Searches from the back, which is what lets a later duplicate win: for {"a":1,"a":2} the node
// holding 2 is found first. The pointer leads into members, so it must not be kept past a change
// to that list.
const JsonNode* JsonNode::member(const QString& name) const
{
    for (qsizetype i = members.size() - 1; i >= 0; --i) {
        if (members.at(i).first == name)
            return &members.at(i).second;
    }
    return nullptr;
}

// finish() is what refuses a text such as "1 2", since readNode() stops right after the first
// value.
JsonNode parse(const QByteArray& json)
{
    JsonReader reader(json);
    JsonNode root = reader.readNode();
    reader.finish();
    return root;
}

// Only a reference to the text is kept. Skipping the byte-order mark moves the position and leaves
// the text alone, so reported offsets still count its three bytes.
JsonReader::JsonReader(const QByteArray& text)
    : m_text(text)
{
    if (m_text.startsWith("\xef\xbb\xbf"))
        m_position = 3;
}

// The offset is where the reader stands when the check fails, which may lie past the start of the
// faulty value.
void JsonReader::fail(const char* what) const
{
    throw JsonFormatException(
        QStringLiteral("Malformed JSON at offset %1: %2").arg(m_position).arg(QLatin1String(what)), QString());
}

void JsonReader::skipBlanks()
{
    while (!atEnd()) {
        const char c = m_text.at(m_position);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_position;
    }
}

// The position moves with each matching letter, so "nul1" is reported at the digit. What follows
// the word is not looked at here: in "nullx" the x is refused by the next nextEntry() or finish().
void JsonReader::expectWord(const char* word)
{
    skipBlanks();
    for (const char* c = word; *c; ++c) {
        if (current() != *c)
            fail("an unknown word");
        ++m_position;
    }
}

// Consumes blanks but nothing of the value, so it can be called repeatedly. The first character
// alone decides: "tru" is announced as a Boolean and refused only when it is read.
JsonNode::Type JsonReader::peek()
{
    skipBlanks();
    if (atEnd())
        fail("the text ends where a value belongs");
    switch (current()) {
    case '{':
        return JsonNode::Type::Object;
    case '[':
        return JsonNode::Type::Array;
    case '"':
        return JsonNode::Type::String;
    case 't':
    case 'f':
        return JsonNode::Type::Boolean;
    case 'n':
        return JsonNode::Type::Null;
    default:
        return JsonNode::Type::Number;
    }
}

void JsonReader::readNull()
{
    expectWord("null");
}

bool JsonReader::readBoolean()
{
    skipBlanks();
    if (current() == 't') {
        expectWord("true");
        return true;
    }
    expectWord("false");
    return false;
}

// Recurses once per nesting level; enter() bounds the depth and with it the use of the stack.
JsonNode JsonReader::readNode()
{
    JsonNode node;
    node.type = peek();
    switch (node.type) {
    case JsonNode::Type::Object: {
        beginObject();
        QString name;
        while (nextMember(&name)) {
            JsonNode value = readNode();
            // name is moved from here and used again in the next round, which works because
            // string() clears it before appending. Duplicate names are all kept, in order.
            node.members.append({std::move(name), std::move(value)});
        }
        break;
    }
    case JsonNode::Type::Array:
        beginArray();
        while (nextElement())
            node.elements.append(readNode());
        break;
    case JsonNode::Type::String:
        node.text = readString();
        break;
    case JsonNode::Type::Boolean:
        node.boolean = readBoolean();
        break;
    case JsonNode::Type::Null:
        readNull();
        break;
    case JsonNode::Type::Number:
        node.text = readNumber();
        break;
    }
    return node;
}

void JsonReader::skipValue()
{
    switch (peek()) {
    case JsonNode::Type::Object:
        beginObject();
        while (nextMember(nullptr))
            skipValue();
        return;
    case JsonNode::Type::Array:
        beginArray();
        while (nextElement())
            skipValue();
        return;
    case JsonNode::Type::String:
        string(nullptr);
        return;
    case JsonNode::Type::Boolean:
        readBoolean();
        return;
    case JsonNode::Type::Null:
        readNull();
        return;
    case JsonNode::Type::Number:
        readNumber();
        return;
    }
}

// Expects the position on the opening bracket, where the peek() of the caller left it. The 512th
// level is still accepted and the 513th fails.
void JsonReader::enter()
{
    if (++m_depth > maximumDepth)
        fail("nesting too deep");
    ++m_position;
    m_atFirstEntry = true;
}

void JsonReader::beginObject()
{
    if (peek() != JsonNode::Type::Object)
        fail("'{' expected");
    enter();
}

void JsonReader::beginArray()
{
    if (peek() != JsonNode::Type::Array)
        fail("'[' expected");
    enter();
}

bool JsonReader::nextEntry(char closing)
{
    skipBlanks();
    // One flag serves all levels because it is cleared on the first call after entering. In [[],1]
    // the inner array sets it and its first call clears it, so the outer array, on its next turn,
    // rightly asks for a comma. This holds only if each inner container is walked until false is
    // returned.
    const bool first = m_atFirstEntry;
    m_atFirstEntry = false;
    if (current() == closing && first) {
        ++m_position;
        --m_depth;
        return false;
    }
    if (!first) {
        if (current() == closing) {
            ++m_position;
            --m_depth;
            return false;
        }
        if (current() != ',')
            fail(closing == '}' ? "',' or '}' expected" : "',' or ']' expected");
        // A closing bracket is not accepted after the comma. For "[1,]" this returns true, and the
        // read that follows fails on the bracket.
        ++m_position;
        skipBlanks();
    }
    return true;
}

bool JsonReader::nextMember(QString* name)
{
    if (!nextEntry('}'))
        return false;
    if (current() != '"')
        fail("a member name must be a string");
    // string() steps over the opening quote without looking at it, hence the check before. A null
    // name is passed on, and the name is then checked but not stored.
    string(name);
    skipBlanks();
    if (current() != ':')
        fail("':' expected after a member name");
    ++m_position;
    return true;
}

bool JsonReader::nextElement()
{
    return nextEntry(']');
}

// Also fails when a container was left half read, since its remaining text still follows.
void JsonReader::finish()
{
    skipBlanks();
    if (m_position != m_text.size())
        fail("text after the value");
}

// Checks the bound first, so it may be asked about the position just past the end.
bool JsonReader::digitAt(qsizetype position) const
{
    return position < m_text.size() && m_text.at(position) >= '0' && m_text.at(position) <= '9';
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
QString JsonReader::readNumber()
{
    skipBlanks();
    const qsizetype start = m_position;
    if (current() == '-')
        ++m_position;
    // Whatever peek() took for a number without knowing it, such as "+1" or "x", ends here, as
    // does a lone minus sign.
    if (!digitAt(m_position))
        fail("a value expected");
    if (current() == '0') {
        ++m_position;
        // After a leading 0 only a point, an exponent or the end of the number may come: "0.5"
        // passes and "01" does not.
        if (digitAt(m_position))
            fail("a number with a leading zero");
    } else {
        while (digitAt(m_position))
            ++m_position;
    }
    if (current() == '.') {
        ++m_position;
        if (!digitAt(m_position))
            fail("digits expected after the decimal point");
        while (digitAt(m_position))
            ++m_position;
    }
    if (current() == 'e' || current() == 'E') {
        ++m_position;
        if (current() == '+' || current() == '-')
            ++m_position;
        if (!digitAt(m_position))
            fail("digits expected in the exponent");
        while (digitAt(m_position))
            ++m_position;
    }
    // Only ASCII characters get this far, so the Latin-1 conversion returns the token unchanged,
    // "1.50" with its last zero included.
    return QString::fromLatin1(m_text.constData() + start, m_position - start);
}

int JsonReader::hexDigit(char c) const
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    fail("a bad \\u escape");
}

// Reads four hex digits into one UTF-16 unit: for "u00e9" code runs 0, 0, 14, 14 * 16 + 9 = 233.
// The position moves only once all four are good, and then stands behind the last digit.
char16_t JsonReader::unicodeEscape()
{
    // At the "u" of "\uXXXX".
    if (m_position + 5 > m_text.size())
        fail("a bad \\u escape");
    int code = 0;
    for (int i = 1; i <= 4; ++i)
        code = code * 16 + hexDigit(m_text.at(m_position + i));
    m_position += 5;
    return static_cast<char16_t>(code);
}

QString JsonReader::readString()
{
    skipBlanks();
    if (current() != '"')
        fail("a string expected");
    QString result;
    string(&result);
    return result;
}

void JsonReader::string(QString* result)
{
    ++m_position; // opening quote
    if (result)
        result->clear();
    // Characters between escapes form a run that is checked and copied in one piece. Runs end only
    // at a quote or backslash, ASCII bytes that cannot occur inside a multi-byte sequence, so no
    // valid character is ever split between two runs.
    qsizetype runStart = m_position;
    const auto flushRun = [&]() {
        if (m_position > runStart) {
            const char* run = m_text.constData() + runStart;
            const qsizetype length = m_position - runStart;
            if (!isValidUtf8(run, length))
                fail("invalid UTF-8 in a string");
            if (result)
                result->append(QString::fromUtf8(run, length));
        }
    };
    const auto append = [result](QChar character) {
        if (result)
            result->append(character);
    };
    for (;;) {
        if (atEnd())
            fail("the text ends inside a string");
        // Unsigned, because a signed char would make bytes from 0x80 up negative and the test for
        // control characters would refuse them.
        const auto c = static_cast<unsigned char>(m_text.at(m_position));
        if (c == '"') {
            flushRun();
            ++m_position;
            return;
        }
        if (c < 0x20)
            fail("a control character in a string");
        if (c != '\\') {
            ++m_position;
            continue;
        }
        // Must come before the step over the backslash, since the run is measured up to the
        // current position.
        flushRun();
        ++m_position;
        if (atEnd())
            fail("the text ends inside a string");
        const char escape = m_text.at(m_position);
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            append(QLatin1Char(escape));
            ++m_position;
            break;
        case 'b':
            append(QLatin1Char('\b'));
            ++m_position;
            break;
        case 'f':
            append(QLatin1Char('\f'));
            ++m_position;
            break;
        case 'n':
            append(QLatin1Char('\n'));
            ++m_position;
            break;
        case 'r':
            append(QLatin1Char('\r'));
            ++m_position;
            break;
        case 't':
            append(QLatin1Char('\t'));
            ++m_position;
            break;
        case 'u': {
            const char16_t unit = unicodeEscape();
            if (QChar::isLowSurrogate(unit))
                fail("an unpaired surrogate");
            if (QChar::isHighSurrogate(unit)) {
                if (current() != '\\' || m_position + 1 >= m_text.size() || m_text.at(m_position + 1) != 'u')
                    fail("an unpaired surrogate");
                // Steps from the backslash onto the "u", where unicodeEscape() has to start.
                ++m_position;
                const char16_t low = unicodeEscape();
                if (!QChar::isLowSurrogate(low))
                    fail("an unpaired surrogate");
                append(QChar(unit));
                append(QChar(low));
            } else {
                append(QChar(unit));
            }
            break;
        }
        default:
            fail("an unknown escape in a string");
        }
        // The position is now behind the escape, so its raw characters never become part of the
        // next run.
        runStart = m_position;
    }
}

} // namespace JsonCodec
