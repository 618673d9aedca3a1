/*
 * Builds the query type of the application's own settings table and lists its paths.
 */
#include "database/metamodel/QSettings.h"

namespace Metamodel {

// Within this namespace the unqualified name finds this class before Qt's global QSettings, so the
// definition needs no further qualification.
const QSettings QSettings::settings(QStringLiteral("settings"));

QSettings::QSettings(const QString& variable)
    : QSettings(Query::PathMetadata::forVariable(variable))
{
}

QSettings::QSettings(const Query::PathMetadata& metadata)
    : QAbstractModel(Settings::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QSettings::paths() const
{
    return {&settingsId, &language, &automaticBackup, &durationBetweenBackupsInDays, &maximumNumberOfBackups,
            &lastBackupDate, &backupLocation, &synchronizationEnabled, &synchronizationWasEnabledBefore,
            &synchronizationServiceProvider, &synchronizationPassword, &lastUpdateDate};
}

} // namespace Metamodel
