#pragma once

#include "database/model/RecordDescriptor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

// The one JSON form of the records, the search criteria, the report
// descriptors, the request envelope Payload and CrashReport, in both
// directions, driven by the field tables alone:
//   - an object per record; its members are the fields marked InJson, under
//     their names, in the table's order;
//   - a field that is none is written as null, except in the types that
//     leave such members out (Payload, CrashReport, Investigation);
//   - texts are strings; integers are integers, 64-bit values exact both
//     ways; floating-point values are numbers in their shortest form
//     ("36.6", "1.0E7"; NaN and the infinities as the strings "NaN",
//     "Infinity", "-Infinity"); truth values true/false;
//   - dates are integers: milliseconds since 1970-01-01 00:00 UTC (an
//     invalid QDateTime counts as none); read back as local date-times;
//   - bytes are strings in standard Base64 with padding, no line breaks;
//   - id sets and text lists are arrays; a nested record is an object of its
//     own type's form; record lists are arrays of such objects (a null
//     element is refused when read: no list holds a missing record).
// Reading (JsonReader) keeps number tokens as written, accepts members in
// any order (a later duplicate wins), skips members the type lacks (the
// peer may be newer) without building anything of them, refuses nesting
// deeper than maximumDepth and anything else that does not fit the table
// (JsonFormatException). It decodes each record as its text comes, never
// through a tree of the whole text, so that reading costs the records it
// yields and little more; it hands them out only when the whole text has
// been read.
//
// No state: every function may run on any thread. The texts may carry
// passwords (Payload): never log them.
namespace JsonCodec {

class JsonFormatException : public std::runtime_error {
public:
    // path: where in the text the fault lies ("patientVisit.complaints[1].notes"),
    // empty for the text as a whole. The message never quotes the value.
    JsonFormatException(const QString& message, QString path);

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// Whether the type leaves out its members that are none instead of writing null.
bool leavesOutNone(const RecordDescriptor& type);

// UTF-8 JSON text, without blanks between the tokens.
QByteArray encode(const Reflectable& object);
// An array of the objects' forms; a null pointer is written as null.
QByteArray encodeList(const ReflectableList& objects);
// The same form as an object (member order is not kept by QJsonObject).
QJsonObject toJsonObject(const Reflectable& object);

// A new object of the type read from the text; throws JsonFormatException.
std::shared_ptr<Reflectable> decode(const QByteArray& json, const RecordDescriptor& type);
// A new object of the type read from a JSON array of such objects; a null
// element is refused.
ReflectableList decodeList(const QByteArray& json, const RecordDescriptor& type);

template <typename T>
std::shared_ptr<T> decode(const QByteArray& json)
{
    return std::dynamic_pointer_cast<T>(decode(json, T::staticDescriptor()));
}

template <typename T>
QList<std::shared_ptr<T>> decodeList(const QByteArray& json)
{
    QList<std::shared_ptr<T>> result;
    for (const ReflectablePointer& item : decodeList(json, T::staticDescriptor()))
        result.append(std::dynamic_pointer_cast<T>(item));
    return result;
}

} // namespace JsonCodec
