/*
 * Ties the generic data access to the settings record and narrows it: searches gain no criteria of
 * their own, deletion is refused, and the backup values are checked for presence and range only
 * while automatic backup is on.
 */
#include "database/dao/SettingsDAO.h"

#include <stdexcept>

namespace {
// Inclusive bounds while automatic backup is on.
constexpr int minimumDays = 1;
constexpr int maximumDays = 100;
constexpr int minimumBackups = 1;
constexpr int maximumBackups = 1000;
} // namespace

SettingsDAO::SettingsDAO(SpringConfiguration& configuration)
    : AbstractDAO(configuration, QStringLiteral("Settings"), QStringLiteral("settingsId"))
{
}

std::shared_ptr<SettingsDAO> SettingsDAO::instance()
{
    return instanceOf<SettingsDAO>();
}

SettingsDAO::RecordList SettingsDAO::find(ApplicationSettingsSearch* search)
{
    return AbstractDAO::find(search, Metamodel::QSettings(QStringLiteral("applicationSettings")));
}

void SettingsDAO::addCriteria(ApplicationSettingsSearch&, const Metamodel::QSettings&, Query::SqlQuery&)
{
}

void SettingsDAO::remove(Settings&)
{
    throw std::logic_error("The settings record cannot be removed");
}

void SettingsDAO::validate(Settings& settings)
{
    nullEmptyStrings(&settings);
    // An unset flag counts as off, and the backup values are then left unexamined: 500 days passes
    // while backup is off.
    if (!settings.automaticBackup.value_or(false))
        return;
    if (!settings.durationBetweenBackupsInDays)
        throw ValidationException(ErrorCode::DURATION_BETWEEN_BACKUPS_REQUIRED);
    // The presence test above makes the dereference valid; 1 and 100 pass, 0 and 101 are refused.
    if (*settings.durationBetweenBackupsInDays < minimumDays || *settings.durationBetweenBackupsInDays > maximumDays)
        throw ValidationException(ErrorCode::DURATION_BETWEEN_BACKUPS_NOT_VALID);
    if (!settings.maximumNumberOfBackups)
        throw ValidationException(ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED);
    if (*settings.maximumNumberOfBackups < minimumBackups || *settings.maximumNumberOfBackups > maximumBackups)
        throw ValidationException(ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID);
    // A folder of blanks became none at the start, so it is refused here like a missing one.
    if (!settings.backupLocation)
        throw ValidationException(ErrorCode::BACKUP_LOCATION_REQUIRED);
}
