#pragma once

#include <QByteArray>
#include <QString>

// The secrets the database layer needs, read in one place. Each is a setting
// of the program's configuration with a built-in default, the same on every
// computer sharing a database file; none is ever logged or shown.
// Safe from any thread.
class DatabaseCredentials {
public:
    DatabaseCredentials() = delete;

    // The configuration keys of the built-in administrator.
    static QString administratorUsernameKey();        // "administrator/username"
    static QString administratorInitialPasswordKey(); // "administrator/initialPassword"

    // The SQLCipher pass phrase of the database file: the configuration's
    // database key. A file created under one key opens only under the same key.
    static QByteArray databaseKey();

    // The built-in administrator seeded into a new database, and the
    // password it starts with (stored only in its hashed form).
    static QString administratorUsername();
    static QString administratorInitialPassword();
};
