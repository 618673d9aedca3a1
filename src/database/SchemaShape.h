#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class DatabaseConnection;

// The shape of a database's schema, as the engine reports it: every table
// with its columns (name, declared type, NOT NULL, place in the primary key)
// and its foreign keys, every index with its table, uniqueness and columns,
// and the whole statement of every table, index, trigger and view, so that
// a collation, a CHECK, a DEFAULT, WITHOUT ROWID or an index's WHERE count
// too (comments and blanks folded, names and keywords in any case, string
// literals exact). The engine's own objects ("sqlite_..." names) are left
// out. Names compare without regard to case, as the engine's do.
//
// A restore compares the database it made from a backup with the shape of
// our own schema at the version that the backup claims, so that a file that
// lacks a table, a column, an index or a foreign key, or brings one of its
// own, is refused before it replaces anything.
class SchemaShape {
public:
    // The main database of the connection; throws DatabaseException.
    static SchemaShape of(DatabaseConnection& connection);

    // How the other shape departs from this one, one line for each table,
    // index, trigger or view that is missing, different or extra; empty when
    // the two are the same. The lines name objects, never rows.
    QStringList differences(const SchemaShape& other) const;

private:
    // Object name (lower case) to its description.
    QMap<QString, QString> m_tables;
    QMap<QString, QString> m_indexes;
    QMap<QString, QString> m_triggersAndViews;
};
