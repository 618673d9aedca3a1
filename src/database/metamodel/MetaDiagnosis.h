/*
 * Spells a diagnosis's member names once, for code that refers to them as text.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Diagnosis's fields and operations; see PropertyName.h.
struct MetaDiagnosis {
    MetaDiagnosis() = delete;

    CLINIVERON_PROPERTY_NAME(diagnosisId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(patientVisitId);
    CLINIVERON_PROPERTY_NAME(diagnosisPresetId);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    // No path in QDiagnosis has this name; the stored reference is diagnosisPresetId.
    CLINIVERON_PROPERTY_NAME(diagnosisPresetName);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
};

} // namespace Metamodel
