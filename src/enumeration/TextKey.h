#pragma once

#include "enumeration/TextKeyList.h"
#include "utility/EnumSupport.h"

// One key for every text that a user sees; the constant's bundle key is its name.
enum class TextKey : int {
#define CLINIVERON_TEXT_KEY_ENUMERATOR(identifier, key) identifier,
    CLINIVERON_TEXT_KEYS(CLINIVERON_TEXT_KEY_ENUMERATOR)
#undef CLINIVERON_TEXT_KEY_ENUMERATOR
};

template <>
struct EnumTraits<TextKey> {
    static constexpr std::string_view qualifiedName = "enumeration.TextKey";
    static constexpr std::array names = {
#define CLINIVERON_TEXT_KEY_NAME(identifier, key) std::string_view(key),
        CLINIVERON_TEXT_KEYS(CLINIVERON_TEXT_KEY_NAME)
#undef CLINIVERON_TEXT_KEY_NAME
    };
};

// The key of the constant's entry in the text bundles.
inline QString value(TextKey key)
{
    return Enums::name(key);
}
