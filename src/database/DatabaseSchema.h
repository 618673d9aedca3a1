#pragma once

#include "database/SqlCipherDriver.h"

#include <QByteArray>
#include <QString>

class DatabaseConnection;

// The schema of a new database (the resource ":/database/schema.sql") and the
// making of a new database file from it. Called by the container under its
// start-up lock; safe from any thread.
class DatabaseSchema {
public:
    DatabaseSchema() = delete;

    static QString schemaResource(); // ":/database/schema.sql"
    // The schema script; throws DatabaseException when the resource is missing.
    static QString schemaScript();

    // Creates the encrypted database file at path with the schema, its seed
    // rows and the built-in administrator, all in one transaction. The file
    // is built under a temporary name beside path and renamed into place
    // only when complete, so a failure leaves no file behind (the temporary
    // one is removed) and an existing file is never replaced: should another
    // process create path meanwhile, its file is kept and this one dropped.
    // Throws DatabaseException, or IOException when the folder cannot take
    // the temporary file.
    static void create(const QString& path, const QByteArray& key, const SqlCipherDriver::Options& options);
    // The same with the given schema script in place of the resource.
    static void create(const QString& path, const QByteArray& key, const SqlCipherDriver::Options& options,
                       const QString& script);

    // Whether the open database holds the schema (its version table exists).
    static bool hasSchema(DatabaseConnection& connection);
};
