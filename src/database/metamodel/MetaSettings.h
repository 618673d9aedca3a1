/*
 * Names the members of the application's settings record as text constants.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Settings's fields and operations; see PropertyName.h.
struct MetaSettings {
    MetaSettings() = delete;

    CLINIVERON_PROPERTY_NAME(settingsId);
    CLINIVERON_PROPERTY_NAME(language);
    CLINIVERON_PROPERTY_NAME(automaticBackup);
    // The unit, days, is part of the name.
    CLINIVERON_PROPERTY_NAME(durationBetweenBackupsInDays);
    CLINIVERON_PROPERTY_NAME(maximumNumberOfBackups);
    CLINIVERON_PROPERTY_NAME(lastBackupDate);
    CLINIVERON_PROPERTY_NAME(backupLocation);
    CLINIVERON_PROPERTY_NAME(synchronizationEnabled);
    // A separate field from synchronizationEnabled; both begin alike, so check which one a lookup
    // means.
    CLINIVERON_PROPERTY_NAME(synchronizationWasEnabledBefore);
    CLINIVERON_PROPERTY_NAME(synchronizationServiceProvider);
    // Holds the text "synchronizationPassword", the name of the field; the password itself is not
    // here.
    CLINIVERON_PROPERTY_NAME(synchronizationPassword);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(mainComputerAddress);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
};

} // namespace Metamodel
