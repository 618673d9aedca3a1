/*
 * Gives Allergy's member names as constants, so a misspelt name fails to compile instead of
 * failing as text at run time.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Allergy's fields and operations; see PropertyName.h.
struct MetaAllergy {
    MetaAllergy() = delete;

    CLINIVERON_PROPERTY_NAME(allergyId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(allergyType);
    CLINIVERON_PROPERTY_NAME(allergyPresetId);
    CLINIVERON_PROPERTY_NAME(startDate);
    CLINIVERON_PROPERTY_NAME(endDate);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    // QAllergy has no path of this name, so it cannot name a query column there.
    CLINIVERON_PROPERTY_NAME(allergyPresetName);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(displayAllergyEndDate);
    CLINIVERON_PROPERTY_NAME(displayAllergyStartDate);
};

} // namespace Metamodel
