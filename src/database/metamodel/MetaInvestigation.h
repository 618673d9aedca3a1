/*
 * Names an investigation's members as constants, mixing stored columns, one set of child records
 * and operations.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Investigation's fields and operations; see PropertyName.h.
struct MetaInvestigation {
    MetaInvestigation() = delete;

    CLINIVERON_PROPERTY_NAME(investigationId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(patientVisitId);
    CLINIVERON_PROPERTY_NAME(investigationType);
    CLINIVERON_PROPERTY_NAME(name);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(creationDate);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    // Not a column: in QInvestigation this is the set path joined to the files on their
    // investigationId.
    CLINIVERON_PROPERTY_NAME(investigationFiles);

    // Operations from here on; QInvestigation has no paths for them.
    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    CLINIVERON_PROPERTY_NAME(displayInvestigationDate);
    CLINIVERON_PROPERTY_NAME(displayInvestigationType);
};

} // namespace Metamodel
