/*
 * Names a user group's members as text constants, with the accessors named besides the fields.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of SystemGroup's fields and operations; see PropertyName.h.
struct MetaSystemGroup {
    MetaSystemGroup() = delete;

    CLINIVERON_PROPERTY_NAME(systemGroupId);
    CLINIVERON_PROPERTY_NAME(groupName);
    CLINIVERON_PROPERTY_NAME(privileges);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    // The prefix is kept in the text: getGroupName and groupName are two different lookups, and
    // renaming the field changes neither accessor constant.
    CLINIVERON_PROPERTY_NAME(getGroupName);
    CLINIVERON_PROPERTY_NAME(getPrivileges);
    CLINIVERON_PROPERTY_NAME(getSystemGroupId);
    CLINIVERON_PROPERTY_NAME(setGroupName);
    CLINIVERON_PROPERTY_NAME(setPrivileges);
    CLINIVERON_PROPERTY_NAME(setSystemGroupId);
};

} // namespace Metamodel
