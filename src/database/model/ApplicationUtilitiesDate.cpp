#include "database/model/ApplicationUtilitiesDate.h"

#include "database/model/ApplicationLanguage.h"

#include <QLocale>

namespace ApplicationUtilities {

namespace {

QString formatLocal(const QDateTime& date, const QString& pattern)
{
    // A fresh default locale on every call: the language switch may have
    // changed it since the last one.
    return QLocale().toString(date.toLocalTime(), pattern);
}

} // namespace

std::optional<QString> displayDateFormat(const std::optional<QDateTime>& date)
{
    if (!date)
        return std::nullopt;
    return formatLocal(*date, isArabic() ? QStringLiteral("yyyy-M-d") : QStringLiteral("d/M/yyyy"));
}

std::optional<QString> displayDateTimeFormat(const std::optional<QDateTime>& date)
{
    if (!date)
        return std::nullopt;
    if (!isArabic())
        return formatLocal(*date, QStringLiteral("d/M/yyyy hh:mm AP"));
    QString text = formatLocal(*date, QStringLiteral("yyyy-M-d hh:mm AP"));
    text.replace(QStringLiteral("AM"), QStringLiteral("\u0635"));
    text.replace(QStringLiteral("PM"), QStringLiteral("\u0645"));
    return text;
}

} // namespace ApplicationUtilities
