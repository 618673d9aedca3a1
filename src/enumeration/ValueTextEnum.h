#pragma once

// The form of the enumerations whose constants each stand for a fixed value
// text (what records store) and have no label: the text form of a constant
// stays its name, and value() gives the stored text.

#include "utility/EnumSupport.h"

// Declares such an enumeration from an X-list of X(CONSTANT, "Value text").
#define CLINIVERON_VALUE_TEXT_ENUM(EnumName, LIST)                                                   \
    enum class EnumName : int {                                                                     \
        LIST(CLINIVERON_VALUE_TEXT_ENUM_CONSTANT)                                                   \
    };                                                                                              \
    template <>                                                                                     \
    struct EnumTraits<EnumName> {                                                                   \
        static constexpr std::string_view qualifiedName = "enumeration." #EnumName;                 \
        static constexpr std::array names = {LIST(CLINIVERON_VALUE_TEXT_ENUM_NAME)};               \
        static constexpr std::array valueTexts = {LIST(CLINIVERON_VALUE_TEXT_ENUM_TEXT)};          \
    };                                                                                              \
    /* The value text that records store for the constant. */                                      \
    inline QString value(EnumName constant)                                                         \
    {                                                                                               \
        const std::string_view text = EnumTraits<EnumName>::valueTexts[static_cast<std::size_t>(constant)]; \
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));                 \
    }

#define CLINIVERON_VALUE_TEXT_ENUM_CONSTANT(constant, valueText) constant,
#define CLINIVERON_VALUE_TEXT_ENUM_NAME(constant, valueText) std::string_view(#constant),
#define CLINIVERON_VALUE_TEXT_ENUM_TEXT(constant, valueText) std::string_view(valueText),
