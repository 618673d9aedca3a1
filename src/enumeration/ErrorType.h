/*
 * Declares a two-value error type and its names, which are typed by hand in enumerator order.
 */
#pragma once

#include "utility/EnumSupport.h"

enum class ErrorType : int { FORBIDDEN, BAD_REQUEST };

template <>
struct EnumTraits<ErrorType> {
    static constexpr std::string_view qualifiedName = "enumeration.ErrorType";
    static constexpr std::array names = {std::string_view("FORBIDDEN"), std::string_view("BAD_REQUEST")};
};
