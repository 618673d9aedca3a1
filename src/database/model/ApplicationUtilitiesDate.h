#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How a record shows a date or a date-time, defined once: the records' own
// display operations call these. Each call reads the current language from
// the settings held by ApplicationState and formats in the default locale
// (set by the language switch) in local time; nothing is cached, so a
// changed language shows on the next call. Any thread.
namespace ApplicationUtilities {

// "d/M/yyyy" in English, "yyyy-M-d" in Arabic; none for none.
std::optional<QString> displayDateFormat(const std::optional<QDateTime>& date);

// "d/M/yyyy hh:mm AM" in English; "yyyy-M-d hh:mm" and then the Arabic
// marker ("ص" for AM, "م" for PM) in Arabic, whatever markers the locale
// writes; none for none.
std::optional<QString> displayDateTimeFormat(const std::optional<QDateTime>& date);

} // namespace ApplicationUtilities
