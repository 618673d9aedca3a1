/*
 * Names a patient's members as text constants, the fields first and the operations after them.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Patient's fields and operations; see PropertyName.h.
struct MetaPatient {
    MetaPatient() = delete;

    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(name);
    CLINIVERON_PROPERTY_NAME(telephone);
    CLINIVERON_PROPERTY_NAME(mobile);
    CLINIVERON_PROPERTY_NAME(gender);
    CLINIVERON_PROPERTY_NAME(identificationCard);
    CLINIVERON_PROPERTY_NAME(email);
    CLINIVERON_PROPERTY_NAME(cityPresetId);
    CLINIVERON_PROPERTY_NAME(address);
    CLINIVERON_PROPERTY_NAME(birthDate);
    CLINIVERON_PROPERTY_NAME(maritalStatus);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(creationDate);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(medicalProblems);
    CLINIVERON_PROPERTY_NAME(medications);
    CLINIVERON_PROPERTY_NAME(allergies);
    // These three end in ToRemove, whereas the comparable names in MetaPatientVisit end in
    // ToDelete; a name built by adding one fixed suffix would miss one of the two.
    CLINIVERON_PROPERTY_NAME(medicalProblemsToRemove);
    CLINIVERON_PROPERTY_NAME(medicationsToRemove);
    CLINIVERON_PROPERTY_NAME(allergiesToRemove);
    CLINIVERON_PROPERTY_NAME(cityPresetDisplayName);
    CLINIVERON_PROPERTY_NAME(minimumAllowedDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    // Not to be confused with cityPresetDisplayName in the fields above: the texts differ, so a
    // lookup by one does not find the other.
    CLINIVERON_PROPERTY_NAME(cityDisplayName);
};

} // namespace Metamodel
