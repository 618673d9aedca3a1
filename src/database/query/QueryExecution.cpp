/*
 * Runs built statements and turns their rows into records, ids or a count. Each fetch function
 * goes through prepare(), which compiles the text and binds the values, and then steps the
 * statement. Columns are read from the row the statement currently stands on, so a row must be
 * read out before the next step().
 */
#include "database/query/QueryExecution.h"

#include "database/DatabaseConnection.h"
#include "database/query/ColumnValue.h"

#include <sqlite3.h>

#include <stdexcept>

namespace Query {

void bindValue(DatabaseStatement& statement, int index, const QVariant& value)
{
    // Tested before the type, because a variant can have a type and still be null; a null integer
    // would otherwise be bound as 0.
    if (!value.isValid() || value.isNull()) {
        statement.bindNull(index);
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    // Integers and booleans share one 64-bit binding, so true is bound as 1.
    case QMetaType::Int:
    case QMetaType::Bool:
        statement.bindInt64(index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        statement.bindDouble(index, value.toDouble());
        return;
    case QMetaType::QString:
        statement.bindText(index, value.toString());
        return;
    case QMetaType::QByteArray:
        statement.bindBlob(index, value.toByteArray());
        return;
    // A QDateTime, for instance, ends here unless it was converted first, instead of being stored
    // in some implicit form.
    default:
        throw std::invalid_argument("A value of this type cannot be bound; convert it with columnValue()");
    }
}

void bindValues(DatabaseStatement& statement, const QVariantList& values)
{
    // SQLite numbers parameters from 1 and the list counts from 0, so values.at(0) goes to
    // parameter 1.
    for (qsizetype index = 0; index < values.size(); ++index)
        bindValue(statement, static_cast<int>(index) + 1, values.at(index));
}

DatabaseStatement prepare(DatabaseConnection& connection, const SqlStatement& statement)
{
    DatabaseStatement prepared(connection, statement.sql);
    bindValues(prepared, statement.values);
    return prepared;
}

QVariant readColumn(const DatabaseStatement& statement, int column)
{
    // SQLite types each value, not the column, so the same column can take different branches from
    // row to row.
    switch (statement.columnType(column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(statement.columnInt64(column));
    case SQLITE_FLOAT:
        return QVariant(statement.columnDouble(column));
    case SQLITE_TEXT:
        return QVariant(statement.columnText(column));
    case SQLITE_BLOB:
        return QVariant(statement.columnBlob(column));
    // NULL arrives here and becomes an invalid variant, which bindValue() would bind as NULL
    // again.
    default:
        return QVariant();
    }
}

std::shared_ptr<Reflectable> readRecord(const DatabaseStatement& statement, const RecordDescriptor& descriptor,
                                        const QList<const FieldDescriptor*>& fields)
{
    std::shared_ptr<Reflectable> record = descriptor.create();
    for (qsizetype index = 0; index < fields.size(); ++index) {
        const FieldDescriptor& field = *fields.at(index);
        // Fields are matched by position alone: fields.at(2) takes column 2, so the select list
        // must keep the order of fields.
        field.set(*record, fieldValue(field.kind, readColumn(statement, static_cast<int>(index))));
    }
    return record;
}

QList<std::shared_ptr<Reflectable>> fetchRecords(DatabaseConnection& connection, const SqlStatement& statement)
{
    // Checked before anything is prepared, since readRecord() needs the descriptor to create its
    // objects.
    if (statement.descriptor == nullptr)
        throw std::invalid_argument("Only a record selection can be read as records");
    DatabaseStatement prepared = prepare(connection, statement);
    QList<std::shared_ptr<Reflectable>> records;
    while (prepared.step())
        records.append(readRecord(prepared, *statement.descriptor, statement.fields));
    return records;
}

QList<qint64> fetchIds(DatabaseConnection& connection, const SqlStatement& statement)
{
    DatabaseStatement prepared = prepare(connection, statement);
    QList<qint64> ids;
    while (prepared.step()) {
        // SQLite reads NULL as integer 0, which would look like a real id; rows 5, NULL, 7 give 5
        // and 7.
        if (!prepared.isNull(0))
            ids.append(prepared.columnInt64(0));
    }
    return ids;
}

qint64 fetchCount(DatabaseConnection& connection, const SqlStatement& statement)
{
    DatabaseStatement prepared = prepare(connection, statement);
    // Only the first row is read, and a statement without rows counts as 0.
    return prepared.step() ? prepared.columnInt64(0) : 0;
}

} // namespace Query
