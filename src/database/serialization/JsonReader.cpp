#include "database/serialization/JsonReader.h"

#include "database/serialization/JsonCodec.h"

#include <QStringDecoder>

namespace {

using JsonCodec::JsonNode;

class Reader {
public:
    explicit Reader(const QByteArray& text) : m_text(text) {}

    JsonNode document()
    {
        if (m_text.startsWith("\xef\xbb\xbf"))
            m_position = 3;
        skipBlanks();
        JsonNode root = value(0);
        skipBlanks();
        if (m_position != m_text.size())
            fail("text after the value");
        return root;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw JsonCodec::JsonFormatException(
            QStringLiteral("Malformed JSON at offset %1: %2").arg(m_position).arg(QLatin1String(what)), QString());
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text.at(m_position); }

    void skipBlanks()
    {
        while (!atEnd()) {
            const char c = m_text.at(m_position);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_position;
        }
    }

    void expectWord(const char* word)
    {
        for (const char* c = word; *c; ++c) {
            if (peek() != *c)
                fail("an unknown word");
            ++m_position;
        }
    }

    JsonNode value(int depth)
    {
        if (atEnd())
            fail("the text ends where a value belongs");
        JsonNode node;
        switch (peek()) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            node.type = JsonNode::Type::String;
            node.text = string();
            return node;
        case 't':
            expectWord("true");
            node.type = JsonNode::Type::Boolean;
            node.boolean = true;
            return node;
        case 'f':
            expectWord("false");
            node.type = JsonNode::Type::Boolean;
            return node;
        case 'n':
            expectWord("null");
            return node;
        default:
            node.type = JsonNode::Type::Number;
            node.text = number();
            return node;
        }
    }

    JsonNode object(int depth)
    {
        if (depth > JsonCodec::maximumDepth)
            fail("nesting too deep");
        JsonNode node;
        node.type = JsonNode::Type::Object;
        ++m_position; // {
        skipBlanks();
        if (peek() == '}') {
            ++m_position;
            return node;
        }
        for (;;) {
            skipBlanks();
            if (peek() != '"')
                fail("a member name must be a string");
            QString name = string();
            skipBlanks();
            if (peek() != ':')
                fail("':' expected after a member name");
            ++m_position;
            skipBlanks();
            node.members.append({std::move(name), value(depth)});
            skipBlanks();
            if (peek() == ',') {
                ++m_position;
                continue;
            }
            if (peek() == '}') {
                ++m_position;
                return node;
            }
            fail("',' or '}' expected");
        }
    }

    JsonNode array(int depth)
    {
        if (depth > JsonCodec::maximumDepth)
            fail("nesting too deep");
        JsonNode node;
        node.type = JsonNode::Type::Array;
        ++m_position; // [
        skipBlanks();
        if (peek() == ']') {
            ++m_position;
            return node;
        }
        for (;;) {
            skipBlanks();
            node.elements.append(value(depth));
            skipBlanks();
            if (peek() == ',') {
                ++m_position;
                continue;
            }
            if (peek() == ']') {
                ++m_position;
                return node;
            }
            fail("',' or ']' expected");
        }
    }

    bool digitAt(qsizetype position) const
    {
        return position < m_text.size() && m_text.at(position) >= '0' && m_text.at(position) <= '9';
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    QString number()
    {
        const qsizetype start = m_position;
        if (peek() == '-')
            ++m_position;
        if (!digitAt(m_position))
            fail("a value expected");
        if (peek() == '0') {
            ++m_position;
            if (digitAt(m_position))
                fail("a number with a leading zero");
        } else {
            while (digitAt(m_position))
                ++m_position;
        }
        if (peek() == '.') {
            ++m_position;
            if (!digitAt(m_position))
                fail("digits expected after the decimal point");
            while (digitAt(m_position))
                ++m_position;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_position;
            if (peek() == '+' || peek() == '-')
                ++m_position;
            if (!digitAt(m_position))
                fail("digits expected in the exponent");
            while (digitAt(m_position))
                ++m_position;
        }
        return QString::fromLatin1(m_text.constData() + start, m_position - start);
    }

    int hexDigit(char c) const
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        fail("a bad \\u escape");
    }

    char16_t unicodeEscape()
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

    QString string()
    {
        ++m_position; // opening quote
        QString result;
        qsizetype runStart = m_position;
        const auto flushRun = [&]() {
            if (m_position > runStart) {
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                result += decoder.decode(QByteArrayView(m_text.constData() + runStart, m_position - runStart));
                if (decoder.hasError())
                    fail("invalid UTF-8 in a string");
            }
        };
        for (;;) {
            if (atEnd())
                fail("the text ends inside a string");
            const auto c = static_cast<unsigned char>(m_text.at(m_position));
            if (c == '"') {
                flushRun();
                ++m_position;
                return result;
            }
            if (c < 0x20)
                fail("a control character in a string");
            if (c != '\\') {
                ++m_position;
                continue;
            }
            flushRun();
            ++m_position;
            if (atEnd())
                fail("the text ends inside a string");
            const char escape = m_text.at(m_position);
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                result += QLatin1Char(escape);
                ++m_position;
                break;
            case 'b':
                result += QLatin1Char('\b');
                ++m_position;
                break;
            case 'f':
                result += QLatin1Char('\f');
                ++m_position;
                break;
            case 'n':
                result += QLatin1Char('\n');
                ++m_position;
                break;
            case 'r':
                result += QLatin1Char('\r');
                ++m_position;
                break;
            case 't':
                result += QLatin1Char('\t');
                ++m_position;
                break;
            case 'u': {
                const char16_t unit = unicodeEscape();
                if (QChar::isLowSurrogate(unit))
                    fail("an unpaired surrogate");
                if (QChar::isHighSurrogate(unit)) {
                    if (peek() != '\\' || m_position + 1 >= m_text.size() || m_text.at(m_position + 1) != 'u')
                        fail("an unpaired surrogate");
                    ++m_position;
                    const char16_t low = unicodeEscape();
                    if (!QChar::isLowSurrogate(low))
                        fail("an unpaired surrogate");
                    result += QChar(unit);
                    result += QChar(low);
                } else {
                    result += QChar(unit);
                }
                break;
            }
            default:
                fail("an unknown escape in a string");
            }
            runStart = m_position;
        }
    }

    const QByteArray& m_text;
    qsizetype m_position = 0;
};

} // namespace

namespace JsonCodec {

const JsonNode* JsonNode::member(const QString& name) const
{
    for (qsizetype i = members.size() - 1; i >= 0; --i) {
        if (members.at(i).first == name)
            return &members.at(i).second;
    }
    return nullptr;
}

JsonNode parse(const QByteArray& json)
{
    return Reader(json).document();
}

} // namespace JsonCodec
