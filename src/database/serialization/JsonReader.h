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

// Throws JsonFormatException (JsonCodec.h) with the byte offset of the fault.
JsonNode parse(const QByteArray& json);

} // namespace JsonCodec
