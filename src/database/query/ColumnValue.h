#pragma once

// The form in which a value is stored in a column and bound to a statement:
// null (an invalid QVariant), qint64, double, QString or QByteArray. Dates
// are milliseconds since 1970-01-01 UTC, yes/no values 0 or 1, 32-bit floats
// the double of their shortest text (FloatField::widen), so that a bound
// float compares equal to the stored one.
//
// Pure functions: safe on any thread.

#include "database/model/RecordDescriptor.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace Query {

// Values for comparisons. A null QString is bound as the empty text and an
// invalid QDateTime is refused (std::invalid_argument): a comparison with
// NULL would silently match nothing.
QVariant columnValue(const QString& value);
QVariant columnValue(qint64 value);
QVariant columnValue(int value);
QVariant columnValue(float value);
QVariant columnValue(double value);
QVariant columnValue(bool value);
QVariant columnValue(const QDateTime& value);
QVariant columnValue(const QByteArray& value);

// A field value as the record descriptors carry it (FieldDescriptor::get) in
// its column form; none stays null. Throws std::invalid_argument for kinds
// that have no column (lists, records).
QVariant columnValue(FieldKind kind, const QVariant& fieldValue);

// A value read from a column back in the form FieldDescriptor::set takes.
QVariant fieldValue(FieldKind kind, const QVariant& columnValue);

} // namespace Query
