/*
 * Provides a medication's member names as constants that code can use in place of string literals.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Medication's fields and operations; see PropertyName.h.
struct MetaMedication {
    MetaMedication() = delete;

    CLINIVERON_PROPERTY_NAME(medicationId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(medicationPresetId);
    CLINIVERON_PROPERTY_NAME(startDate);
    CLINIVERON_PROPERTY_NAME(endDate);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(medicationPresetName);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    // Its text is "displayMedicationEndDate", a different name from the field's "endDate"; the two
    // are not interchangeable in a lookup by name.
    CLINIVERON_PROPERTY_NAME(displayMedicationEndDate);
    CLINIVERON_PROPERTY_NAME(displayMedicationStartDate);
};

} // namespace Metamodel
