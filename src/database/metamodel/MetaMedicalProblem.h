/*
 * Provides the member names of a medical problem as text constants built at compile time.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of MedicalProblem's fields and operations; see PropertyName.h.
struct MetaMedicalProblem {
    MetaMedicalProblem() = delete;

    // The macro only turns the identifier into text; it does not check that MedicalProblem has
    // such a member, so a rename there must be repeated here.
    CLINIVERON_PROPERTY_NAME(medicalProblemId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(medicalProblemPresetId);
    CLINIVERON_PROPERTY_NAME(startDate);
    CLINIVERON_PROPERTY_NAME(endDate);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(medicalProblemPresetName);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    CLINIVERON_PROPERTY_NAME(displayMedicalProblemEndDate);
    CLINIVERON_PROPERTY_NAME(displayMedicalProblemStartDate);
};

} // namespace Metamodel
