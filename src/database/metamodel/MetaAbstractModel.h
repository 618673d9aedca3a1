#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of the operations of the records' common base; see PropertyName.h.
struct MetaAbstractModel {
    MetaAbstractModel() = delete;

    CLINIVERON_PROPERTY_NAME(validate);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(nullEmptyStrings);
    CLINIVERON_PROPERTY_NAME(equals);
    CLINIVERON_PROPERTY_NAME(toString);
    CLINIVERON_PROPERTY_NAME(hashCode);
    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
};

} // namespace Metamodel
