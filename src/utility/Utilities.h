#pragma once

#include "utility/EnumSupport.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

// General helpers without state. The namespace is reopened by other headers
// of this folder (UtilitiesCrypto.h ...); this one holds the digit table, the
// Arabic date form, the lookup of an enumeration constant by its value and
// the crossing of dates to and from stored milliseconds. Every function may
// run on any thread.
namespace Utilities {

// Entry i is the Arabic-Indic digit of value i (U+0660 + i).
inline constexpr std::array<QChar, 10> ARABIC_DIGITS = {
    QChar(0x0660), QChar(0x0661), QChar(0x0662), QChar(0x0663), QChar(0x0664),
    QChar(0x0665), QChar(0x0666), QChar(0x0667), QChar(0x0668), QChar(0x0669),
};

// The text with every character whose Unicode numeric value is a whole
// number from 0 to 9 replaced by the Arabic-Indic digit of that value;
// everything else (letters, fractions, numbers of 10 and more) is kept.
// Works per UTF-16 unit, so the length never changes.
QString convertDigitsToArabic(const QString& text);

// The date and time of day in local time as "yyyy/M/d h:m" followed by the
// Arabic morning/evening marker ("ص" / "م"), all digits Arabic-Indic,
// whatever the current language. An invalid date-time gives the empty text.
QString toArabicDate(const QDateTime& date);

// The constant of a value enumeration whose value() equals the given value
// exactly, first in declaration order; none when nothing matches or the
// value is none.
template <typename E, typename V>
std::optional<E> enumConstant(const V& value)
{
    return Enums::fromValue<E>(value);
}

template <typename E, typename V>
bool enumValueExist(const V& value)
{
    return Enums::fromValue<E>(value).has_value();
}

// Stored dates are milliseconds since 1970-01-01 UTC; in memory they are
// local date-times. A date-only value is the start of its local day, which
// is not always 00:00: on a day whose midnight falls into a daylight-saving
// gap (Africa/Cairo on 2010-04-30) it is the first instant that exists.
qint64 toEpochMilliseconds(const QDateTime& date);
std::optional<qint64> toEpochMilliseconds(const std::optional<QDateTime>& date);
QDateTime fromEpochMilliseconds(qint64 milliseconds);
std::optional<QDateTime> fromEpochMilliseconds(const std::optional<qint64>& milliseconds);

// The start of the given local day (see above); invalid for an invalid date.
QDateTime startOfLocalDay(const QDate& date);
// The start of the local day on which the given instant falls.
QDateTime startOfLocalDay(const QDateTime& date);
std::optional<QDateTime> startOfLocalDay(const std::optional<QDateTime>& date);

// Names the local time zone's file for the C library once (unless TZ is
// set): without it glibc checks /etc/localtime again on every local-time
// conversion, a stat for each date read or shown. Every program that reads
// records calls it first in main(), before any other thread exists (it
// changes the environment).
void prepareTimeZone();

} // namespace Utilities
