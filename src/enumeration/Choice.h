#pragma once

#include "utility/EnumSupport.h"

// The answer to a confirmation question: OK when the user confirmed, CANCEL
// for every other answer.
enum class Choice : int { OK, CANCEL };

template <>
struct EnumTraits<Choice> {
    static constexpr std::string_view qualifiedName = "enumeration.Choice";
    static constexpr std::array names = {std::string_view("OK"), std::string_view("CANCEL")};
};
