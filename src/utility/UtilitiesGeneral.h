#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// General conversions and checks: text clean-up, the reading of typed-in
// numbers, the IPv4 check and whole months and years between two dates.
// No state; every function may run on any thread. A text parameter that is
// none, or holds a null QString, counts as no text.
namespace Utilities {

// The part after the last "." of the whole text (folder names included),
// possibly empty; none for no text or a text without ".".
std::optional<QString> fileExtention(const std::optional<QString>& text);

// The text without its leading and trailing characters up to U+0020
// (blanks and control characters; U+00A0 and other white space stay);
// none for no text or when nothing remains.
std::optional<QString> prepareText(const std::optional<QString>& text);

// The text without any of the characters * ? / \ | : [ ] = + < > ; " ^
// (everything else, blanks included, stays); none for no text.
std::optional<QString> removeFileNameIllegalCharacters(const std::optional<QString>& text);

// Four dot-separated numbers from 0 to 255, one to three ASCII digits each,
// leading zeros allowed, nothing around them.
bool ipAddressValid(const QString& text);

// Typed-in numbers. Integers: an optional "+" or "-" and one or more
// decimal digits of any script (ASCII, Arabic-Indic, extended Arabic-Indic
// ...), nothing else, within the range of the result type. Floating point:
// Java's number text (ASCII digits only; decimal with an optional exponent,
// hexadecimal with a binary exponent, "NaN", "Infinity", an optional type
// letter f F d D), characters up to U+0020 around it ignored, rounded to the
// nearest float.
//
// toInteger, toLong and toFloat give none for no text and for a text that
// is empty or blank; a text that breaks the rules gives none and is logged
// as an error ("An error during parsing a number text"). isLong never logs.
bool isLong(const std::optional<QString>& text);
std::optional<qint32> toInteger(const std::optional<QString>& text);
std::optional<qint64> toLong(const std::optional<QString>& text);
std::optional<float> toFloat(const std::optional<QString>& text);

// The sum of the text's UTF-16 code units, each unsigned, with 32-bit
// wrap-around; 0 for the empty text.
qint32 toIntegerCode(const QString& text);

// Whole months from start to end, counted on the local calendar: the month
// difference, less one when the end's day of the month is smaller than the
// start's; the time of day plays no part. Throws std::invalid_argument
// ("The start date is after the end date") when start is later than end,
// and for an invalid date.
qint32 monthsBetween(const QDateTime& start, const QDateTime& end);
// monthsBetween() divided by 12, the remainder dropped: a person's age.
qint32 yearsBetween(const QDateTime& start, const QDateTime& end);

} // namespace Utilities
