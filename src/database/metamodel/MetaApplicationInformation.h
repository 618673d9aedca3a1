#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of ApplicationInformation's fields and operations; see PropertyName.h.
struct MetaApplicationInformation {
    MetaApplicationInformation() = delete;

    CLINIVERON_PROPERTY_NAME(applicationInformationId);
    CLINIVERON_PROPERTY_NAME(versionName);
    CLINIVERON_PROPERTY_NAME(versionCode);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
};

} // namespace Metamodel
