/*
 * Describes the settings record to the generic data code and checks its backup fields. The
 * descriptor ties each field name and column name to a member, with a null column name for the one
 * field that is not stored. validate() reads the members without changing them and throws at the
 * first backup rule that fails.
 */
#include "database/model/Settings.h"

#include "exception/ValidationException.h"

namespace {
// Inclusive bounds while automatic backup is on.
constexpr int minimumDays = 1;
constexpr int maximumDays = 100;
constexpr int minimumBackups = 1;
constexpr int maximumBackups = 1000;
} // namespace

const RecordDescriptor& Settings::staticDescriptor()
{
    // Built on the first call and then shared, so callers get the same object each time. The query
    // code compares descriptors by address and depends on that.
    static const RecordDescriptor descriptor{
        QStringLiteral("Settings"),
        QStringLiteral("settings"),
        [] { return std::make_shared<Settings>(); },
        {
            makeField("settingsId", "settings_id", &Settings::settingsId, InJson | IsKey),
            makeField("language", "language", &Settings::language),
            makeField("automaticBackup", "automatic_backup", &Settings::automaticBackup),
            makeField("durationBetweenBackupsInDays", "duration_between_backups_in_days",
                      &Settings::durationBetweenBackupsInDays),
            makeField("maximumNumberOfBackups", "maximum_number_of_backups", &Settings::maximumNumberOfBackups),
            makeField("lastBackupDate", "last_backup_date", &Settings::lastBackupDate),
            makeField("backupLocation", "backup_location", &Settings::backupLocation),
            makeField("synchronizationEnabled", "synchronization_enabled", &Settings::synchronizationEnabled),
            makeField("synchronizationWasEnabledBefore", "synchronization_was_enabled_before",
                      &Settings::synchronizationWasEnabledBefore),
            makeField("synchronizationServiceProvider", "synchronization_service_provider",
                      &Settings::synchronizationServiceProvider),
            makeField("synchronizationPassword", "synchronization_password", &Settings::synchronizationPassword),
            makeField("lastUpdateDate", "last_update_date", &Settings::lastUpdateDate),
            makeField("mainComputerAddress", nullptr, &Settings::mainComputerAddress),
        },
    };
    return descriptor;
}

std::optional<QString> Settings::displayName() const
{
    return QStringLiteral("Common Settings");
}

void Settings::validate()
{
    // With the flag off or unset, the other backup fields may hold anything, such as a duration of
    // 0, and still pass.
    if (!automaticBackup.value_or(false))
        return;
    // Presence comes before the range, because dereferencing an empty optional is undefined.
    if (!durationBetweenBackupsInDays)
        throw ValidationException(TextKey::durationBetweenBackupsRequired);
    // Both bounds are allowed: 1 and 100 pass, 0 and 101 throw.
    if (*durationBetweenBackupsInDays < minimumDays || *durationBetweenBackupsInDays > maximumDays)
        throw ValidationException(TextKey::durationBetweenBackupsNotValid);
    if (!maximumNumberOfBackups)
        throw ValidationException(TextKey::maximumNumberOfBackupsRequired);
    // Here 1 and 1000 pass, 0 and 1001 throw.
    if (*maximumNumberOfBackups < minimumBackups || *maximumNumberOfBackups > maximumBackups)
        throw ValidationException(TextKey::maximumNumberOfBackupsNotValid);
    // Tests presence alone; the path itself is not looked at.
    if (!backupLocation)
        throw ValidationException(TextKey::backupLocationRequired);
}
