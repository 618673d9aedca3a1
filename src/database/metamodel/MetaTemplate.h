#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Template's fields and operations; see PropertyName.h.
struct MetaTemplate {
    MetaTemplate() = delete;

    CLINIVERON_PROPERTY_NAME(templateId);
    CLINIVERON_PROPERTY_NAME(templateType);
    CLINIVERON_PROPERTY_NAME(text);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
};

} // namespace Metamodel
