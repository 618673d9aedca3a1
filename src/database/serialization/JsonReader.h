#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// A strict reader of JSON text (RFC 8259) that keeps every number as the
// token it was written as, so that 64-bit ids and millisecond dates beyond
// 2^53 are never rounded through a double and an integer that does not fit
// 64 bits can be told apart from one that does. Qt's own reader turns such
// integers into doubles without saying so.
//
// It refuses what is not JSON: leading zeros, "+1", "1.", ".5", control
// characters and unknown escapes in strings, unpaired surrogates, invalid
// UTF-8, anything after the value, and nesting deeper than maximumDepth. A
// leading UTF-8 byte-order mark is skipped. No state: any thread.
namespace JsonCodec {

struct JsonNode {
    enum class Type { Null, Boolean, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    QString text;                              // the string, or the number token as written
    QList<JsonNode> elements;                  // Array
    QList<QPair<QString, JsonNode>> members;   // Object, in the text's order

    // The last member of that name (a later duplicate wins), or null.
    const JsonNode* member(const QString& name) const;
    bool isNull() const { return type == Type::Null; }
};

inline constexpr int maximumDepth = 512;

// The whole text as a tree. Throws JsonFormatException (JsonCodec.h) with
// the byte offset of the fault. Meant for small texts; records are read
// with JsonReader, which builds nothing that the caller does not take.
JsonNode parse(const QByteArray& json);

// A pull reader over one JSON text: the caller asks for the next value of
// the kind it expects, walks into objects and arrays member by member, and
// skips what it does not want without anything of it being built (a
// skipped value is checked as strictly as a read one, and its nesting
// counts towards maximumDepth). The same refusals as parse(), as
// JsonFormatException with the byte offset. The text must outlive the
// reader. One reader belongs to one thread.
//
//   JsonReader reader(text);
//   reader.beginObject();
//   QString name;
//   while (reader.nextMember(&name))
//       name == "id" ? use(reader.readNumber()) : reader.skipValue();
//   reader.finish();
class JsonReader {
public:
    explicit JsonReader(const QByteArray& text);

    // The kind of the value that starts here (a number for anything that
    // is not one of the others, which readNumber() then refuses).
    JsonNode::Type peek();

    void readNull();
    bool readBoolean();
    // The number token as written ("-0", "1E+2").
    QString readNumber();
    QString readString();
    // The value here, whatever its kind, built as a tree.
    JsonNode readNode();
    // The value here, read and thrown away.
    void skipValue();

    // At "{" / "[": enters the object or array.
    void beginObject();
    void beginArray();
    // The next member of the object entered last: true with its name (when
    // name is not null) and the reader at its value; false at the end of
    // the object, which is then left.
    bool nextMember(QString* name);
    // The next element of the array entered last: true with the reader at
    // it; false at the end of the array, which is then left.
    bool nextElement();

    // Only blanks may follow the value read.
    void finish();

    qsizetype offset() const { return m_position; }
    // Throws JsonFormatException naming the offset and what went wrong.
    [[noreturn]] void fail(const char* what) const;

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    char current() const { return atEnd() ? '\0' : m_text.at(m_position); }
    void skipBlanks();
    void expectWord(const char* word);
    void enter();
    bool nextEntry(char closing);
    bool digitAt(qsizetype position) const;
    int hexDigit(char c) const;
    char16_t unicodeEscape();
    // The string here, into result (replacing what it held); with result
    // null its text is only checked.
    void string(QString* result);

    const QByteArray& m_text;
    qsizetype m_position = 0;
    int m_depth = 0;
    // Whether the container entered last has had no entry yet.
    bool m_atFirstEntry = false;
};

} // namespace JsonCodec
