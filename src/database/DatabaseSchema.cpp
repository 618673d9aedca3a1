/*
 * Creates a database file from the schema script and tells whether an open database has the
 * schema. The file is built under a temporary name, with the script and the administrator's row in
 * one transaction, and is renamed to its real path only after the connection has closed. A failure
 * on the way therefore never leaves a half-made file at that path.
 */
#include "database/DatabaseSchema.h"
#include "utility/Resources.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/TemporaryDatabaseFile.h"
#include "enumeration/Group.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("DatabaseSchema");
    return log;
}

// Runs after the script, which has to create system_user first, and inside the caller's
// transaction, so the tables and this row are stored together or not at all.
void insertAdministrator(DatabaseConnection& connection)
{
    DatabaseStatement statement(connection,
                                QStringLiteral("INSERT INTO system_user (system_user_id, name, username, password, "
                                               "system_group_id, last_update_date) VALUES (?, ?, ?, ?, ?, ?)"));
    statement.bindInt64(1, 1);
    statement.bindText(2, QStringLiteral("Administrator"));
    statement.bindText(3, DatabaseCredentials::administratorUsername());
    statement.bindText(4, Utilities::hashText(DatabaseCredentials::administratorInitialPassword()));
    statement.bindInt64(5, value(Group::ADMIN));
    statement.bindInt64(6, QDateTime::currentMSecsSinceEpoch());
    statement.execute();
}

} // namespace

QString DatabaseSchema::schemaResource()
{
    return QStringLiteral(":/database/schema.sql");
}

QString DatabaseSchema::schemaScript()
{
    // Comes before the open, because the ":/" path names a resource built into the program.
    Resources::initialize();
    QFile file(schemaResource());
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseException(QStringLiteral("The database schema resource is missing"), SQLITE_ERROR);
    return QString::fromUtf8(file.readAll());
}

void DatabaseSchema::create(const QString& path, const QByteArray& key, const SqlCipherDriver::Options& options)
{
    create(path, key, options, schemaScript());
}

void DatabaseSchema::create(const QString& path, const QByteArray& key, const SqlCipherDriver::Options& options,
                            const QString& script)
{
    // Held while it is made, so that the next start removes it only when a
    // crash left it (TemporaryDatabaseFile::removeLeftovers()).
    TemporaryDatabaseFile newFile(path, TemporaryDatabaseFile::newPurpose);
    const QString& newPath = newFile.path();
    {
        // The block ends the transaction and then the connection, in reverse order of their
        // making, so the handle is released before the file is renamed.
        DatabaseConnection connection(newPath, key, SqlCipherDriver::OpenMode::NewFile, options);
        DatabaseTransaction transaction(connection);
        connection.executeScript(script);
        insertAdministrator(connection);
        transaction.commit();
    }
    // QFile::rename does not overwrite: it also fails when a file has appeared at path, and that
    // file then stays as it is.
    if (!QFile::rename(newPath, path)) {
        if (QFileInfo::exists(path)) {
            logger()->warn("The database file {} appeared while a new one was made; the new one is dropped",
                           path.toStdString());
            // Counts as success for the caller, since a file is at path; newFile ends without
            // keep().
            return;
        }
        throw DatabaseException(QStringLiteral("The new database file could not be moved into place"),
                                SQLITE_CANTOPEN);
    }
    // Reached only once the file has its final name; every other way out, exceptions included,
    // skips it.
    newFile.keep();
    logger()->info("Created the database file {}", path.toStdString());
}

bool DatabaseSchema::hasSchema(DatabaseConnection& connection)
{
    DatabaseStatement statement(
        connection, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    statement.bindText(1, QStringLiteral("application_information"));
    // A count gives one row even when nothing matches, so the number decides: 1 if the table
    // exists, else 0. Only this one table is looked for; the others are not checked. Columns count
    // from 0, parameters from 1.
    return statement.step() && statement.columnInt64(0) > 0;
}
