#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of InvestigationFile's fields and operations; see PropertyName.h.
struct MetaInvestigationFile {
    MetaInvestigationFile() = delete;

    CLINIVERON_PROPERTY_NAME(investigationFileId);
    CLINIVERON_PROPERTY_NAME(investigationId);
    CLINIVERON_PROPERTY_NAME(file);
    CLINIVERON_PROPERTY_NAME(fileName);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
};

} // namespace Metamodel
