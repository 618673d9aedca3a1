#pragma once

#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "utility/EnumSupport.h"

// Options that pick lists add beside their presets. Unlike the labelled
// enumerations the value itself is the text in the current language, so it
// is looked up anew on every call and never cached.
enum class Option : int { OTHER };

template <>
struct EnumTraits<Option> {
    static constexpr std::string_view qualifiedName = "enumeration.Option";
    static constexpr std::array names = {std::string_view("OTHER")};
};

inline TextKey textKey(Option option)
{
    static constexpr std::array keys = {TextKey::other};
    return keys[static_cast<std::size_t>(option)];
}

// The text of the option's key in the current bundle ("!?other!?" when missing).
inline QString value(Option option)
{
    return ApplicationUtilities::text(textKey(option));
}

// The text form; the same as value().
inline QString label(Option option)
{
    return value(option);
}
