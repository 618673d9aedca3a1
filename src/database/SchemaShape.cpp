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
        // NULL is spelled out as "null", so a foreign key that names no parent column still gives
        // a row of full width.
        QStringList values;
        for (int column : columns)
            values.append(statement.isNull(column) ? QStringLiteral("null") : statement.columnText(column).toLower());
        rows.append(values.join(QLatin1Char(' ')));
    }
    if (sorted)
        rows.sort();
    return rows;
}

// Blanks beside these characters carry no meaning. Operators are not among them, so "a = 1" and
// "a=1" stay different texts.
bool isPunctuation(QChar character)
{
    return character == QLatin1Char('(') || character == QLatin1Char(')') || character == QLatin1Char(',')
        || character == QLatin1Char(';') || character == QLatin1Char('.');
}

// The statement as the engine reads it, written one way: comments become
// blanks, every run of blanks becomes one space and none is kept beside a
// bracket, comma or dot, and everything outside a string literal is lower
// case (the engine reads keywords and names without regard to case). What
// stands inside quotes (string literals, quoted names) is kept as it is.
QString normalised(const QString& sql)
{
    QString result;
    result.reserve(sql.size());
    // A blank is only remembered here and written when the next character arrives, so leading and
    // trailing blanks vanish and a run counts once. "CREATE  TABLE a ( b )" becomes "create table
    // a(b)".
    bool blank = false;
    const auto appendBlank = [&] { blank = true; };
    const auto append = [&](QChar character) {
        if (blank && !result.isEmpty() && !isPunctuation(result.back()) && !isPunctuation(character))
            result.append(QLatin1Char(' '));
        // Cleared even when no space was written, or a blank dropped beside a bracket would turn
        // up before a later character.
        blank = false;
        result.append(character);
    };
    const qsizetype size = sql.size();
    for (qsizetype index = 0; index < size; ++index) {
        const QChar character = sql.at(index);
        if (character == QLatin1Char('-') && index + 1 < size && sql.at(index + 1) == QLatin1Char('-')) {
            // Stops on the line feed or at the end of the text; the outer loop's increment then
            // steps past it.
            while (index < size && sql.at(index) != QLatin1Char('\n'))
                ++index;
            appendBlank();
        } else if (character == QLatin1Char('/') && index + 1 < size && sql.at(index + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), index + 2);
            index = end < 0 ? size : end + 1;
            appendBlank();
        } else if (character.isSpace()) {
            appendBlank();
        } else if (character == QLatin1Char('\'') || character == QLatin1Char('"') || character == QLatin1Char('`')
                   || character == QLatin1Char('[')) {
            // A quoted text up to its closing quote; a doubled quote stays inside.
            const QChar closing = character == QLatin1Char('[') ? QLatin1Char(']') : character;
            // Only single-quoted text keeps its case. Names in double quotes, backticks or square
            // brackets are lowered, since the engine matches names in any case.
            const bool literal = character == QLatin1Char('\'');
            append(character);
            for (++index; index < size; ++index) {
                const QChar inside = sql.at(index);
                // Added directly and not through append(), so blanks and punctuation inside quotes
                // stay as written.
                result.append(literal ? inside : inside.toLower());
                if (inside == closing) {
                    // In 'it''s' the first inner quote is already added; the second is added here
                    // and skipped, so that it does not end the text. A square bracket has no
                    // doubled form.
                    if (closing != QLatin1Char(']') && index + 1 < size && sql.at(index + 1) == closing) {
                        result.append(closing);
                        ++index;
                        continue;
                    }
                    break;
                }
            }
        } else {
            append(character.toLower());
        }
    }
    return result;
}

// The first pass finds what is missing or different, the second what only the actual side has.
// Lines come in the order of the lower-case names within each pass.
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
        // An underscore is a wildcard in LIKE, so it is escaped; otherwise a table named "sqlitex"
        // would be left out too. The filter also drops automatic indexes, whose PRIMARY KEY or
        // UNIQUE still shows in the table's statement.
        DatabaseStatement statement(connection,
                                    QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master "
                                                   "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (statement.step())
            objects.append(Object{statement.columnText(0), statement.columnText(1), statement.columnText(2),
                                  statement.isNull(3) ? QString() : statement.columnText(3)});
    }
    SchemaShape shape;
    for (const Object& object : objects) {
        // Lower case here lets "Patient" in one file meet "patient" in the other.
        const QString key = object.name.toLower();
        if (object.type == QLatin1String("table")) {
            // cid name type notnull dflt_value pk; columns by name, in any order.
            const QStringList columns = pragmaRows(connection, QStringLiteral("table_info"), object.name, {1, 2, 3, 5}, true);
            // id seq table from to on_update on_delete match
            const QStringList foreignKeys =
                pragmaRows(connection, QStringLiteral("foreign_key_list"), object.name, {2, 3, 4, 5, 6}, true);
            // The whole statement too: a collation, a CHECK, a DEFAULT or
            // WITHOUT ROWID shows in no pragma above.
            shape.m_tables.insert(key, columns.join(QLatin1Char(',')) + QLatin1Char('|') + foreignKeys.join(QLatin1Char(','))
                                           + QLatin1Char('|') + normalised(object.sql));
        } else if (object.type == QLatin1String("index")) {
            // index_info does not tell uniqueness, so it is looked up in the list of all indexes
            // of the table, and stays false if the name is not found there.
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
            // CREATE UNIQUE INDEX I ON Patient(Name) gives "patient|unique|0 name|create unique
            // index i on patient(name)". One arg() call with four texts replaces in a single pass,
            // so a "%1" inside the SQL is not taken for a placeholder.
            shape.m_indexes.insert(key, QStringLiteral("%1|%2|%3|%4").arg(object.table.toLower(),
                                                                          unique ? QStringLiteral("unique") : QString(),
                                                                          columns.join(QLatin1Char(',')),
                                                                          normalised(object.sql)));
        } else {
            // The type leads the text because triggers and views share a map: a view in place of a
            // trigger of the same name counts as different.
            shape.m_triggersAndViews.insert(key, object.type + QLatin1Char('|') + normalised(object.sql));
        }
    }
    return shape;
}

// This shape is the expected one. Called the other way round, "missing" and "unknown" change
// places.
QStringList SchemaShape::differences(const SchemaShape& other) const
{
    QStringList differences;
    compare(QStringLiteral("table"), m_tables, other.m_tables, differences);
    compare(QStringLiteral("index"), m_indexes, other.m_indexes, differences);
    compare(QStringLiteral("trigger or view"), m_triggersAndViews, other.m_triggersAndViews, differences);
    return differences;
}
