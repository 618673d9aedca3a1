#pragma once

#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "utility/EnumSupport.h"

#include <QtGlobal>

// The user groups, each standing for the id of its system_group record.
// Declaration order is not id order: ADMIN comes last and has the smallest id,
// and the group choices list the groups in declaration order.
// X(CONSTANT, record id, label key).
#define CLINIVERON_GROUP(X)         \
    X(DOCTOR, 2, doctor)            \
    X(ASSISTANT, 3, assistant)      \
    X(ADMIN, 1, administrator)

enum class Group : int {
#define CLINIVERON_GROUP_CONSTANT(constant, id, key) constant,
    CLINIVERON_GROUP(CLINIVERON_GROUP_CONSTANT)
#undef CLINIVERON_GROUP_CONSTANT
};

template <>
struct EnumTraits<Group> {
    static constexpr std::string_view qualifiedName = "enumeration.Group";
    static constexpr std::array names = {
#define CLINIVERON_GROUP_NAME(constant, id, key) std::string_view(#constant),
        CLINIVERON_GROUP(CLINIVERON_GROUP_NAME)
#undef CLINIVERON_GROUP_NAME
    };
    static constexpr std::array<qint64, names.size()> ids = {
#define CLINIVERON_GROUP_ID(constant, id, key) qint64(id),
        CLINIVERON_GROUP(CLINIVERON_GROUP_ID)
#undef CLINIVERON_GROUP_ID
    };
    static constexpr std::array textKeys = {
#define CLINIVERON_GROUP_KEY(constant, id, key) TextKey::key,
        CLINIVERON_GROUP(CLINIVERON_GROUP_KEY)
#undef CLINIVERON_GROUP_KEY
    };
};

// The id of the group's system_group record.
constexpr qint64 value(Group group)
{
    return EnumTraits<Group>::ids[static_cast<std::size_t>(group)];
}

constexpr TextKey textKey(Group group)
{
    return EnumTraits<Group>::textKeys[static_cast<std::size_t>(group)];
}

// The group's label in the current language; "!?key!?" when missing.
inline QString label(Group group)
{
    return ApplicationUtilities::text(textKey(group));
}
