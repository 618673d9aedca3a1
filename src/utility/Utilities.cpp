#include "utility/Utilities.h"

#include <QLocale>
#include <QtGlobal>

#include <time.h>

namespace Utilities {

namespace {

// Characters outside the decimal digits whose Unicode numeric value is a
// whole number from 0 to 9 and which QChar::digitValue() does not report:
// Roman numerals, Hangzhou numerals, parenthesised and circled ideographic
// numbers and the like (number categories Nl and No, Unicode 14). Each run
// holds `length` consecutive characters with consecutive values.
struct NumericRun {
    char16_t first;
    int value;
    int length;
};

constexpr std::array<NumericRun, 15> numericRuns = {{
    {0x0C78, 0, 4},  // Telugu fractions of zero to three
    {0x0C7C, 1, 3},
    {0x17F0, 0, 10}, // Khmer divination numerals
    {0x215F, 1, 1},  // fraction numerator one
    {0x2160, 1, 9},  // Roman numerals
    {0x2170, 1, 9},  // small Roman numerals
    {0x2185, 6, 1},
    {0x2189, 0, 1},  // vulgar fraction zero thirds
    {0x3007, 0, 1},  // ideographic number zero
    {0x3021, 1, 9},  // Hangzhou numerals
    {0x3192, 1, 4},  // ideographic annotation numbers
    {0x3220, 1, 9},  // parenthesised ideographs
    {0x3280, 1, 9},  // circled ideographs
    {0xA6E6, 1, 9},  // Bamum numerals
    {0xA6EF, 0, 1},
}};

// The character's numeric value when it is a whole number from 0 to 9, else -1.
int singleDigitValue(QChar character)
{
    const int digit = character.digitValue();
    if (digit >= 0)
        return digit <= 9 ? digit : -1;
    const char16_t unit = character.unicode();
    for (const NumericRun& run : numericRuns) {
        if (unit >= run.first && unit < run.first + run.length)
            return run.value + (unit - run.first);
    }
    return -1;
}

} // namespace

QString convertDigitsToArabic(const QString& text)
{
    QString result(text);
    for (QChar& character : result) {
        const int digit = singleDigitValue(character);
        if (digit >= 0)
            character = ARABIC_DIGITS[static_cast<std::size_t>(digit)];
    }
    return result;
}

QString toArabicDate(const QDateTime& date)
{
    if (!date.isValid())
        return QString();
    // English locale: Western digits and the markers "AM"/"PM", which the
    // two replacements below rely on.
    const QString english = QLocale(QLocale::English, QLocale::UnitedStates)
                                .toString(date.toLocalTime(), QStringLiteral("yyyy/M/d h:m AP"));
    QString arabic = convertDigitsToArabic(english);
    arabic.replace(QStringLiteral("AM"), QStringLiteral("\u0635"));
    arabic.replace(QStringLiteral("PM"), QStringLiteral("\u0645"));
    return arabic;
}

qint64 toEpochMilliseconds(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}

std::optional<qint64> toEpochMilliseconds(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toMSecsSinceEpoch();
}

QDateTime fromEpochMilliseconds(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
}

std::optional<QDateTime> fromEpochMilliseconds(const std::optional<qint64>& milliseconds)
{
    if (!milliseconds)
        return std::nullopt;
    return fromEpochMilliseconds(*milliseconds);
}

QDateTime startOfLocalDay(const QDate& date)
{
    // QDateTime(date, QTime(0, 0)) is invalid when midnight lies in a
    // daylight-saving gap; startOfDay() gives the first instant that exists.
    if (!date.isValid())
        return QDateTime();
    return date.startOfDay(Qt::LocalTime);
}

QDateTime startOfLocalDay(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    return startOfLocalDay(date.toLocalTime().date());
}

std::optional<QDateTime> startOfLocalDay(const std::optional<QDateTime>& date)
{
    if (!date)
        return std::nullopt;
    return startOfLocalDay(*date);
}

void prepareTimeZone()
{
    // The same zone, but the C library loads the file once. A TZ the user
    // set wins.
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
        tzset();
    }
}

} // namespace Utilities
