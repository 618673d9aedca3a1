#pragma once

// Fields that hold a 32-bit floating-point value (a medicine's strength, a
// height). The field tables carry numbers as double; a float is widened
// through its shortest decimal text, so 0.1f travels as 0.1 and not as
// 0.10000000149011612, and narrowing the double back gives the same float.

#include "database/model/RecordDescriptor.h"

#include <QString>

#include <optional>

namespace FloatField {

// The double whose shortest text equals the float's shortest text.
double widen(float value);

// The shortest decimal text that reads back as the same float, with at
// least one digit after the point; plain from 0.001 up to (not including)
// 10,000,000, otherwise a mantissa, "E" and the exponent ("1.0E7",
// "1.0E-4"). Zero is "0.0". Digits are always 0 to 9.
QString text(float value);

} // namespace FloatField

template <typename R>
FieldDescriptor makeFloatField(const char* name, const char* column, std::optional<float> R::*member,
                               unsigned flags = InJson)
{
    FieldDescriptor field;
    field.name = QString::fromLatin1(name);
    field.column = column ? QString::fromLatin1(column) : QString();
    field.kind = FieldKind::Double;
    field.flags = flags;
    field.get = [member](const Reflectable& record) {
        const std::optional<float>& value = static_cast<const R&>(record).*member;
        return value ? QVariant(FloatField::widen(*value)) : QVariant();
    };
    field.set = [member](Reflectable& record, const QVariant& value) {
        std::optional<float>& target = static_cast<R&>(record).*member;
        if (value.isValid() && !value.isNull())
            target = static_cast<float>(value.toDouble());
        else
            target.reset();
    };
    return field;
}
