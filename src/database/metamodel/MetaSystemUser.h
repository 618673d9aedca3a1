/*
 * Names a user account's members as text constants.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of SystemUser's fields and operations; see PropertyName.h.
struct MetaSystemUser {
    MetaSystemUser() = delete;

    CLINIVERON_PROPERTY_NAME(systemUserId);
    CLINIVERON_PROPERTY_NAME(name);
    CLINIVERON_PROPERTY_NAME(email);
    CLINIVERON_PROPERTY_NAME(username);
    // The text is the word "password", not a user's password.
    CLINIVERON_PROPERTY_NAME(password);
    CLINIVERON_PROPERTY_NAME(systemGroupId);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(templates);
    // The joined group, a member of QSystemUser that path(name) does not find; systemGroupId is
    // the separate key.
    CLINIVERON_PROPERTY_NAME(systemGroup);
    CLINIVERON_PROPERTY_NAME(templatesToDelete);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
};

} // namespace Metamodel
