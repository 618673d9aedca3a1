#pragma once

#include "annotation/Property.h"
#include "database/model/RecordDescriptor.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Helpers that work on a record by the names and kinds of its fields (its
// descriptor) rather than by code written for each type: the property table
// of the remembered-login file, the "does this criteria record restrict
// anything" test, and the lookup of a field or a display operation by name
// or dotted path for the generic table model.
//
// They see only the fields that the object's own type declares: the common
// criteria that every search type inherits from AbstractSearch are not part
// of a search type here. No state is kept between calls except the table of
// named operations (guarded by a mutex), so every function may run on any
// thread; value() runs operations that read ApplicationState caches and may
// fill a record's preset name, which is for the window thread.
namespace Utilities {

// Key to text; no key or text is ever absent.
using PropertyTable = QHash<QString, QString>;

// toProperties/fromProperties: "Unsupported field type %s", or a text that
// does not convert to the field's kind (carrying what was wrong, never the text).
class PropertyConversionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The shortest decimal text that reads back as the same double, at least one
// digit after the point; plain from 0.001 up to (not including) 10,000,000,
// otherwise a mantissa, "E" and the exponent ("1.0E7", "1.0E-4"); "NaN",
// "Infinity", "-Infinity". A float widened by FloatField::widen gives the
// float's own shortest text.
QString decimalText(double value);

// The fields the property helpers see, in declaration order.
QList<const FieldDescriptor*> ownFields(const Reflectable& object);

namespace PropertySupport {
template <typename T, typename = void>
struct HasMarks : std::false_type {};
template <typename T>
struct HasMarks<T, std::void_t<decltype(T::propertyMarks())>> : std::true_type {};

template <typename T>
PropertyMarks marksOf()
{
    if constexpr (HasMarks<T>::value)
        return T::propertyMarks();
    else
        return PropertyMarks();
}
} // namespace PropertySupport

// One entry a field, under the field's mark or else its name; an absent
// value is the empty text. Texts as they are; truth values "true"/"false";
// integers in decimal; floating-point numbers by decimalText(); date-times
// as "d/M/yyyy HH:mm:ss.SSS" in local time. A present value of any other
// kind raises PropertyConversionException("Unsupported field type %s").
PropertyTable toProperties(const Reflectable& record, const PropertyMarks& marks);
template <typename T>
PropertyTable toProperties(const T& record)
{
    return toProperties(static_cast<const Reflectable&>(record), PropertySupport::marksOf<T>());
}

// A new object of the type with each field whose entry holds more than
// characters of code 32 or less converted from it (texts untrimmed; truth
// values true only for "true" in any case; integers decimal with an optional
// sign and nothing else, within the field's width; floating-point numbers
// in decimal or scientific notation, blanks around allowed; date-times in
// the pattern above, read leniently: a part beyond its range carries over).
// Other fields keep the value the constructor gave them. Throws
// PropertyConversionException; nothing is handed out half-filled.
std::shared_ptr<Reflectable> fromProperties(const PropertyTable& table, const RecordDescriptor& type,
                                            const PropertyMarks& marks);
template <typename T>
std::shared_ptr<T> fromProperties(const PropertyTable& table)
{
    return std::dynamic_pointer_cast<T>(
        fromProperties(table, T::staticDescriptor(), PropertySupport::marksOf<T>()));
}

// Whether a criteria record restricts anything: the first of its own fields
// that holds a value counts, except a text that is blank once trimmed and a
// flag that is false. None gives false.
bool hasProperty(const Reflectable* record);

// An operation without arguments that value() finds by name.
using RecordOperation = std::function<QVariant(const Reflectable&)>;

// The named operations of every record type (displayName, id and the display
// operations that tables name as columns) are known from the start; other
// types add theirs here. A later operation of the same name replaces the
// earlier one.
void addRecordOperation(const RecordDescriptor& type, const QString& name, RecordOperation operation);
std::optional<RecordOperation> recordOperation(const RecordDescriptor& type, const QString& name);

// The value of a field of the object's own type, or of its named operation
// when no field has that name. "a.b.c": the field "a" (it must be one; the
// whole path is otherwise taken as an operation name), then "b.c" on its
// value. A name found nowhere, or an operation that fails, is described on
// standard error with the call trace and gives none. Throws
// std::invalid_argument for a null record and for a none met on the path.
QVariant value(const Reflectable* record, const QString& path);
inline QVariant value(const Reflectable& record, const QString& path)
{
    return value(&record, path);
}

} // namespace Utilities
