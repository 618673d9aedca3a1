#pragma once

#include <QString>

// The program's configuration: the built-in secrets (database key and
// passwords, backup password, remembered-login pass phrase) and any other
// value that an installation may need to change without a new build.
//
// Values come from the optional INI file "configuration.ini" in the program's
// folder (QCoreApplication::applicationDirPath()); a key that the file does
// not set, sets empty or sets to a list (an unquoted comma), and a missing
// file, give the built-in default. The file is read once, on
// the first lookup after the application object exists; until then every
// lookup gives the built-in default. Every value of a computer must be the
// same as on every other computer that shares the data it protects.
//
// Secrets are never logged, printed or shown: a warning names only the key.
// All functions may be called from any thread.
namespace Configuration {

// The value of the key ("group/name" as QSettings writes it), or the default.
QString text(const QString& key, const QString& builtInDefault);

// Reads the given INI file instead of the program's own from the next lookup
// on; an empty path goes back to the program's own file. For tests.
void useFile(const QString& iniFilePath);

// The file in use: the one given to useFile(), else "configuration.ini" in the
// program's folder (empty before the application object exists).
QString filePath();

// The names under which the file sets the secrets below.
namespace Key {
inline const QString databaseKey = QStringLiteral("database/key");
inline const QString databaseUserPassword = QStringLiteral("database/userPassword");
inline const QString reportUserPassword = QStringLiteral("report/userPassword");
inline const QString backupPassword = QStringLiteral("backup/password");
inline const QString loginDetailsPassPhrase = QStringLiteral("loginDetails/passPhrase");
} // namespace Key

// The file-encryption key of the database (35 characters by default). The
// database file only opens with the key it was created with.
QString databaseKey();
// The password of the program's own database user (19 characters by default).
QString databaseUserPassword();
// The password of the read-only report user of the database.
QString reportUserPassword();
// The password of the backup files (38 letters by default); a file opens only
// under the password that wrote it.
QString backupPassword();
// The pass phrase of the remembered-login file "ldet" (33 characters by default).
QString loginDetailsPassPhrase();

} // namespace Configuration
