#include "database/SchemaShape.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"

namespace {

QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The rows of a pragma over one object, each row's columns joined.
QStringList pragmaRows(DatabaseConnection& connection, const QString& pragma, const QString& object,
                       const QList<int>& columns, bool sorted)
{
    DatabaseStatement statement(connection, QStringLiteral("PRAGMA main.%1(%2)").arg(pragma, quoted(object)));
    QStringList rows;
    while (statement.step()) {
        QStringList values;
        for (int column : columns)
            values.append(statement.isNull(column) ? QStringLiteral("null") : statement.columnText(column).toLower());
        rows.append(values.join(QLatin1Char(' ')));
    }
    if (sorted)
        rows.sort();
    return rows;
}

void compare(const QString& kind, const QMap<QString, QString>& expected, const QMap<QString, QString>& actual,
             QStringList& differences)
{
    for (auto object = expected.cbegin(); object != expected.cend(); ++object) {
        const auto found = actual.constFind(object.key());
        if (found == actual.cend())
            differences.append(QStringLiteral("missing %1 %2").arg(kind, object.key()));
        else if (found.value() != object.value())
            differences.append(QStringLiteral("different %1 %2").arg(kind, object.key()));
    }
    for (auto object = actual.cbegin(); object != actual.cend(); ++object) {
        if (!expected.contains(object.key()))
            differences.append(QStringLiteral("unknown %1 %2").arg(kind, object.key()));
    }
}

} // namespace

SchemaShape SchemaShape::of(DatabaseConnection& connection)
{
    struct Object {
        QString type;
        QString name;
        QString table;
        QString sql;
    };
    QList<Object> objects;
    {
        DatabaseStatement statement(connection,
                                    QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master "
                                                   "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (statement.step())
            objects.append(Object{statement.columnText(0), statement.columnText(1), statement.columnText(2),
                                  statement.isNull(3) ? QString() : statement.columnText(3)});
    }
    SchemaShape shape;
    for (const Object& object : objects) {
        const QString key = object.name.toLower();
        if (object.type == QLatin1String("table")) {
            // cid name type notnull dflt_value pk; columns by name, in any order.
            const QStringList columns = pragmaRows(connection, QStringLiteral("table_info"), object.name, {1, 2, 3, 5}, true);
            // id seq table from to on_update on_delete match
            const QStringList foreignKeys =
                pragmaRows(connection, QStringLiteral("foreign_key_list"), object.name, {2, 3, 4, 5, 6}, true);
            shape.m_tables.insert(key, columns.join(QLatin1Char(',')) + QLatin1Char('|') + foreignKeys.join(QLatin1Char(',')));
        } else if (object.type == QLatin1String("index")) {
            bool unique = false;
            {
                DatabaseStatement list(connection,
                                       QStringLiteral("PRAGMA main.index_list(%1)").arg(quoted(object.table)));
                while (list.step()) {
                    if (list.columnText(1).compare(object.name, Qt::CaseInsensitive) == 0)
                        unique = list.columnInt64(2) != 0;
                }
            }
            // seqno cid name, in the index's order.
            const QStringList columns = pragmaRows(connection, QStringLiteral("index_info"), object.name, {0, 2}, false);
            shape.m_indexes.insert(key, QStringLiteral("%1|%2|%3").arg(object.table.toLower(),
                                                                       unique ? QStringLiteral("unique") : QString(),
                                                                       columns.join(QLatin1Char(','))));
        } else {
            shape.m_triggersAndViews.insert(key, object.type + QLatin1Char('|') + object.sql.simplified());
        }
    }
    return shape;
}

QStringList SchemaShape::differences(const SchemaShape& other) const
{
    QStringList differences;
    compare(QStringLiteral("table"), m_tables, other.m_tables, differences);
    compare(QStringLiteral("index"), m_indexes, other.m_indexes, differences);
    compare(QStringLiteral("trigger or view"), m_triggersAndViews, other.m_triggersAndViews, differences);
    return differences;
}
