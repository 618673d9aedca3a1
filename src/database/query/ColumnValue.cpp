/*
 * Converts values to the few types a column holds, and back again. The overloads for a single type
 * serve comparisons, so they replace or refuse a null value; the one that takes a FieldKind serves
 * stored fields and lets null through. fieldValue() reverses that last one, choosing the result
 * type by the same kind.
 */
#include "database/query/ColumnValue.h"

#include "database/model/FloatField.h"

#include <stdexcept>

namespace Query {

QVariant columnValue(const QString& value)
{
    // The literal gives a text that is empty but not null, which QString() would not be.
    return QVariant(value.isNull() ? QString(QLatin1String("")) : value);
}

QVariant columnValue(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

QVariant columnValue(int value)
{
    return QVariant::fromValue<qint64>(value);
}

QVariant columnValue(float value)
{
    // By its shortest text, 0.1f becomes 0.1; a plain cast would give about 0.100000001490116 and
    // miss the stored value.
    return QVariant(FloatField::widen(value));
}

QVariant columnValue(double value)
{
    return QVariant(value);
}

QVariant columnValue(bool value)
{
    return QVariant::fromValue<qint64>(value ? 1 : 0);
}

QVariant columnValue(const QDateTime& value)
{
    if (!value.isValid())
        throw std::invalid_argument("A date compared in a query must be valid");
    // One second after the start of 1970 in UTC gives 1000.
    return QVariant::fromValue<qint64>(value.toMSecsSinceEpoch());
}

QVariant columnValue(const QByteArray& value)
{
    return QVariant(value.isNull() ? QByteArray("", 0) : value);
}

QVariant columnValue(FieldKind kind, const QVariant& fieldValue)
{
    // Null returns before the kind is looked at, so even a list kind gives null here and no
    // exception.
    if (!fieldValue.isValid() || fieldValue.isNull())
        return QVariant();
    switch (kind) {
    case FieldKind::Text:
        return QVariant(fieldValue.toString());
    case FieldKind::Long:
    case FieldKind::Integer:
        return QVariant::fromValue<qint64>(fieldValue.toLongLong());
    case FieldKind::Double:
        return QVariant(fieldValue.toDouble());
    case FieldKind::Boolean:
        return QVariant::fromValue<qint64>(fieldValue.toBool() ? 1 : 0);
    case FieldKind::DateTime: {
        const QDateTime time = fieldValue.toDateTime();
        // An invalid time is stored as null, where the comparison overload throws.
        return time.isValid() ? QVariant::fromValue<qint64>(time.toMSecsSinceEpoch()) : QVariant();
    }
    case FieldKind::Bytes:
        // A present value is a blob even when empty: a null QByteArray()
        // would otherwise be bound as NULL and read back as none.
        return columnValue(fieldValue.toByteArray());
    case FieldKind::LongList:
    case FieldKind::TextList:
    case FieldKind::Record:
    case FieldKind::RecordList:
        break;
    }
    throw std::invalid_argument("A list or record field has no column value");
}

QVariant fieldValue(FieldKind kind, const QVariant& columnValue)
{
    if (!columnValue.isValid() || columnValue.isNull())
        return QVariant();
    switch (kind) {
    case FieldKind::Text:
        return QVariant(columnValue.toString());
    case FieldKind::Long:
        return QVariant::fromValue<qint64>(columnValue.toLongLong());
    case FieldKind::Integer:
        // Both integer kinds are stored as 64 bits; the kind alone tells that this one goes back
        // to int.
        return QVariant(static_cast<int>(columnValue.toLongLong()));
    case FieldKind::Double:
        return QVariant(columnValue.toDouble());
    case FieldKind::Boolean:
        // A number other than 0 reads as true, though 1 is the one written.
        return QVariant(columnValue.toLongLong() != 0);
    case FieldKind::DateTime:
        // The same instant as stored, expressed in local time.
        return QVariant(QDateTime::fromMSecsSinceEpoch(columnValue.toLongLong()));
    case FieldKind::Bytes:
        return QVariant(columnValue.toByteArray());
    case FieldKind::LongList:
    case FieldKind::TextList:
    case FieldKind::Record:
    case FieldKind::RecordList:
        break;
    }
    throw std::invalid_argument("A list or record field has no column value");
}

} // namespace Query
