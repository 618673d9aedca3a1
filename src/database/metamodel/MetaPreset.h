#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Preset's fields and operations; see PropertyName.h.
struct MetaPreset {
    MetaPreset() = delete;

    CLINIVERON_PROPERTY_NAME(presetId);
    CLINIVERON_PROPERTY_NAME(presetType);
    CLINIVERON_PROPERTY_NAME(name);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
};

} // namespace Metamodel
