#pragma once

#include <QString>

#include <optional>

// Input masks: a short pattern describing the shape of an entry, such as a
// telephone number, and the regular expression that checks such an entry.
//
//   mask  regular expression
//   #     \d          one digit
//   A     [A-Za-z]    one Latin letter
//   *     +           one or more of the "#" or "A" just before it
//   +     \+          a plus sign
//   -     \-          a minus sign
//   " "   \s          a space (the expression accepts any white space)
//   (     \(
//   )     \)
//
// Any other mask character is copied unchanged and keeps its meaning in the
// expression. Both functions are pure and may run on any thread.
namespace ApplicationUtilities {

// The regular expression of the mask; none for none. Throws
// ValidationException(DISPLAY_FORMAT_NOT_VALID) when the mask begins with "*"
// or has a "*" that does not directly follow "#" or "A".
std::optional<QString> displayFormatToRegex(const std::optional<QString>& displayFormat);

// The mask of a regular expression; none for none. Never fails: pieces outside
// the mask alphabet are left as they are.
std::optional<QString> regexToDisplayFormat(const std::optional<QString>& regex);

} // namespace ApplicationUtilities
