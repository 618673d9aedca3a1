#pragma once

#include "utility/EnumSupport.h"

#include <QtGlobal>

// The operations a group can be granted, each by a fixed code. A group's
// privilege mask holds the privilege with code n as the bit of value 2^n;
// codes 0 and 7 to 10 name no privilege. The codes are stored in the
// system_group records and must never change.
// X(CONSTANT, code).
#define CLINIVERON_PRIVILEGE(X)             \
    X(BACKUP, 1)                            \
    X(RESTORE, 2)                           \
    X(ADD_USER, 3)                          \
    X(EDIT_USER, 4)                         \
    X(SEARCH_USER, 5)                       \
    X(RESET_PASSWORD, 6)                    \
    X(EDIT_APPLICATION_SETTINGS, 11)        \
    X(EDIT_TEMPLATES, 12)                   \
    X(EDIT_PASSWORD, 13)                    \
    X(ADD_PATIENT, 14)                      \
    X(EDIT_PATIENT, 15)                     \
    X(DELETE_PATIENT, 16)                   \
    X(SEARCH_PATIENT, 17)                   \
    X(VIEW_PATIENTS, 18)                    \
    X(EDIT_PATIENT_PROFILE, 19)             \
    X(VIEW_PATIENT_PROFILE, 20)             \
    X(ADD_PATIENT_VISIT, 21)                \
    X(EDIT_OWN_PATIENT_VISIT, 22)           \
    X(EDIT_PATIENT_VISIT, 23)               \
    X(DELETE_PATIENT_VISIT, 24)             \
    X(SEARCH_PATIENT_VISITS, 25)            \
    X(VIEW_PATIENT_VISIT, 26)               \
    X(VIEW_INVESTIGATIONS, 27)

enum class Privilege : int {
#define CLINIVERON_PRIVILEGE_CONSTANT(constant, code) constant,
    CLINIVERON_PRIVILEGE(CLINIVERON_PRIVILEGE_CONSTANT)
#undef CLINIVERON_PRIVILEGE_CONSTANT
};

template <>
struct EnumTraits<Privilege> {
    static constexpr std::string_view qualifiedName = "enumeration.Privilege";
    static constexpr std::array names = {
#define CLINIVERON_PRIVILEGE_NAME(constant, code) std::string_view(#constant),
        CLINIVERON_PRIVILEGE(CLINIVERON_PRIVILEGE_NAME)
#undef CLINIVERON_PRIVILEGE_NAME
    };
    static constexpr std::array<int, names.size()> codes = {
#define CLINIVERON_PRIVILEGE_CODE(constant, code) code,
        CLINIVERON_PRIVILEGE(CLINIVERON_PRIVILEGE_CODE)
#undef CLINIVERON_PRIVILEGE_CODE
    };
};

// The privilege's code.
constexpr int value(Privilege privilege)
{
    return EnumTraits<Privilege>::codes[static_cast<std::size_t>(privilege)];
}

// The privilege's bit in a group's privilege mask: 2 to the power of its code.
constexpr qint64 privilegeBit(Privilege privilege)
{
    return qint64(1) << value(privilege);
}
