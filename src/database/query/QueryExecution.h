#pragma once

// Running built statements (SqlQuery.h) on a connection: binding their
// values by position and reading rows back into records through the record
// descriptors. The data-access objects use the same binding and reading for
// their inserts and updates (columnValue / fieldValue, ColumnValue.h).
//
// Everything runs on the calling thread, on a connection of that thread.
// Failures of the engine throw DatabaseException.

#include "database/DatabaseStatement.h"
#include "database/model/RecordDescriptor.h"
#include "database/query/SqlQuery.h"

#include <QList>
#include <QVariant>

#include <memory>

class DatabaseConnection;

namespace Query {

// Binds a value in column form (ColumnValue.h) at index (from 1): null,
// qint64 (or int, bool), double, QString, QByteArray. Any other type throws
// std::invalid_argument.
void bindValue(DatabaseStatement& statement, int index, const QVariant& value);
// Binds values at 1, 2, ...
void bindValues(DatabaseStatement& statement, const QVariantList& values);
// The statement prepared on connection with its values bound.
DatabaseStatement prepare(DatabaseConnection& connection, const SqlStatement& statement);

// The current row's column in column form: null, qint64, double, QString or
// QByteArray, as the engine holds it.
QVariant readColumn(const DatabaseStatement& statement, int column);

// A new record of descriptor's type filled from the current row, whose
// columns hold fields in order (SqlStatement::fields).
std::shared_ptr<Reflectable> readRecord(const DatabaseStatement& statement, const RecordDescriptor& descriptor,
                                        const QList<const FieldDescriptor*>& fields);

// The records of a selectRecords() statement, in the order of the rows.
QList<std::shared_ptr<Reflectable>> fetchRecords(DatabaseConnection& connection, const SqlStatement& statement);
template <class R>
QList<std::shared_ptr<R>> fetch(DatabaseConnection& connection, const SqlStatement& statement)
{
    QList<std::shared_ptr<R>> records;
    for (const std::shared_ptr<Reflectable>& record : fetchRecords(connection, statement))
        records.append(std::static_pointer_cast<R>(record));
    return records;
}
// The first column of every row as a 64-bit integer (selectIds()); rows
// holding NULL are left out.
QList<qint64> fetchIds(DatabaseConnection& connection, const SqlStatement& statement);
// The single number of a selectCount() statement.
qint64 fetchCount(DatabaseConnection& connection, const SqlStatement& statement);

} // namespace Query
