#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Treatment's fields and operations; see PropertyName.h.
struct MetaTreatment {
    MetaTreatment() = delete;

    CLINIVERON_PROPERTY_NAME(treatmentId);
    CLINIVERON_PROPERTY_NAME(patientVisitId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(treatmentDescription);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
};

} // namespace Metamodel
