#pragma once

#include "annotation/Property.h"
#include "database/model/RecordDescriptor.h"

#include <QString>

#include <optional>

// The user name and the password as typed at the last login, kept in the
// remembered-login file (ApplicationUtilities::saveLoginDetails). The
// password is in clear here: never log or show a LoginDetails.
struct LoginDetails : public Reflectable {
    std::optional<QString> username; // property key "username"
    std::optional<QString> password; // property key "password"

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
    // The keys under which the remembered-login file stores the fields.
    static const PropertyMarks& propertyMarks();
};
