/*
 * Looks up the database pass phrase and the first administrator's name and password in the
 * configuration on each call, with "admin" as the default for the latter two.
 */
#include "database/DatabaseCredentials.h"

#include "utility/Configuration.h"

QString DatabaseCredentials::administratorUsernameKey()
{
    return QStringLiteral("administrator/username");
}

QString DatabaseCredentials::administratorInitialPasswordKey()
{
    return QStringLiteral("administrator/initialPassword");
}

QByteArray DatabaseCredentials::databaseKey()
{
    // The pass phrase is used as UTF-8 bytes, so its length in bytes can exceed its length in
    // characters.
    return Configuration::databaseKey().toUtf8();
}

QString DatabaseCredentials::administratorUsername()
{
    return Configuration::text(administratorUsernameKey(), QStringLiteral("admin"));
}

QString DatabaseCredentials::administratorInitialPassword()
{
    return Configuration::text(administratorInitialPasswordKey(), QStringLiteral("admin"));
}
