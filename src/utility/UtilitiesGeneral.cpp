#include "utility/UtilitiesGeneral.h"

#include "utility/Logging.h"

#include <QRegularExpression>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdexcept>

namespace Utilities {

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

// The failure of a number text. It does not quote the text: typed-in
// values of a patient's record must not travel in a crash report.
class NumberFormatFailure : public std::invalid_argument {
public:
    NumberFormatFailure() : std::invalid_argument("The text is not a number of the expected form") {}
};

bool isNoText(const std::optional<QString>& text)
{
    return !text || text->isNull();
}

bool isLowCharacter(QChar character)
{
    return character.unicode() <= 0x20;
}

// The text without its characters up to U+0020 at both ends.
QString trimLowCharacters(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isLowCharacter(text.at(first)))
        ++first;
    while (last > first && isLowCharacter(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// The integer rules; throws NumberFormatFailure. Each UTF-16 unit counts
// on its own, so a digit outside the basic plane is no digit.
qint64 parseInteger(const QString& text, qint64 minimum, qint64 maximum)
{
    if (text.isEmpty())
        throw NumberFormatFailure();
    qsizetype index = 0;
    bool negative = false;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')) {
        negative = text.at(0) == QLatin1Char('-');
        index = 1;
    }
    if (index == text.size())
        throw NumberFormatFailure();
    // The magnitude is gathered unsigned: the lowest value has no positive twin.
    const quint64 limit = negative ? static_cast<quint64>(-(minimum + 1)) + 1 : static_cast<quint64>(maximum);
    quint64 magnitude = 0;
    for (; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (character.category() != QChar::Number_DecimalDigit)
            throw NumberFormatFailure();
        const int digit = character.digitValue();
        if (digit < 0 || digit > 9)
            throw NumberFormatFailure();
        if (magnitude > (limit - static_cast<quint64>(digit)) / 10)
            throw NumberFormatFailure();
        magnitude = magnitude * 10 + static_cast<quint64>(digit);
    }
    if (!negative)
        return static_cast<qint64>(magnitude);
    return magnitude == 0 ? 0 : -static_cast<qint64>(magnitude - 1) - 1;
}

// Java's grammar of a floating-point text, after the trimming.
const QRegularExpression& floatPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[+-]?(?:NaN|Infinity"
        "|(?:(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?"
        "|0[xX](?:[0-9a-fA-F]+\\.?|[0-9a-fA-F]*\\.[0-9a-fA-F]+)[pP][+-]?[0-9]+)[fFdD]?)$"));
    return pattern;
}

// The locale-independent C conversion: the program's own locale (set by the
// application object) may use a decimal comma.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

float parseFloat(const QString& text)
{
    const QString trimmed = trimLowCharacters(text);
    if (!floatPattern().match(trimmed).hasMatch())
        throw NumberFormatFailure();
    QString number = trimmed;
    // A final f, F, d or D is always the type letter: a hexadecimal text
    // ends in the decimal digits of its exponent.
    const QChar lastCharacter = number.back();
    if (lastCharacter == QLatin1Char('f') || lastCharacter == QLatin1Char('F') || lastCharacter == QLatin1Char('d')
        || lastCharacter == QLatin1Char('D'))
        number.chop(1);
    if (number.endsWith(QLatin1String("NaN")))
        return std::numeric_limits<float>::quiet_NaN();
    if (number.endsWith(QLatin1String("Infinity")))
        return number.startsWith(QLatin1Char('-')) ? -std::numeric_limits<float>::infinity()
                                                   : std::numeric_limits<float>::infinity();
    const QByteArray latin = number.toLatin1();
    // Correctly rounded to float in one step (no detour through double);
    // too large gives infinity, too small zero.
    return strtof_l(latin.constData(), nullptr, cLocale());
}

template <typename T>
std::optional<T> parseLogged(const std::optional<QString>& text, T (*parse)(const QString&))
{
    if (isNoText(text) || trimLowCharacters(*text).isEmpty())
        return std::nullopt;
    try {
        return parse(*text);
    } catch (const NumberFormatFailure& failure) {
        Logging::error(*logger(), QStringLiteral("An error during parsing a number text"), failure);
        return std::nullopt;
    }
}

qint32 parseInt32(const QString& text)
{
    return static_cast<qint32>(
        parseInteger(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

qint64 parseInt64(const QString& text)
{
    return parseInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

// The local calendar day of the instant.
QDate localDate(const QDateTime& date)
{
    return date.toLocalTime().date();
}

} // namespace

std::optional<QString> fileExtention(const std::optional<QString>& text)
{
    if (isNoText(text))
        return std::nullopt;
    const qsizetype dot = text->lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // mid() of the end gives a null text; the empty extension is a text.
    QString extension = text->mid(dot + 1);
    if (extension.isNull())
        extension = QLatin1String("");
    return extension;
}

std::optional<QString> prepareText(const std::optional<QString>& text)
{
    if (isNoText(text))
        return std::nullopt;
    const QString trimmed = trimLowCharacters(*text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> removeFileNameIllegalCharacters(const std::optional<QString>& text)
{
    if (isNoText(text))
        return std::nullopt;
    static const QRegularExpression illegal(QStringLiteral("[*?/\\\\|:\\[\\]=+<>;\"^]"));
    QString cleaned = *text;
    cleaned.remove(illegal);
    return cleaned;
}

bool ipAddressValid(const QString& text)
{
    // [0-9], not \d: QRegularExpression's \d takes the digits of every script.
    static const QRegularExpression pattern(QStringLiteral(
        "^([01]?[0-9][0-9]?|2[0-4][0-9]|25[0-5])\\.([01]?[0-9][0-9]?|2[0-4][0-9]|25[0-5])\\."
        "([01]?[0-9][0-9]?|2[0-4][0-9]|25[0-5])\\.([01]?[0-9][0-9]?|2[0-4][0-9]|25[0-5])$"));
    // "$" also matches before a final line feed; the length check refuses it.
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.capturedLength(0) == text.size();
}

bool isLong(const std::optional<QString>& text)
{
    if (isNoText(text))
        return false;
    try {
        parseInt64(*text);
        return true;
    } catch (const NumberFormatFailure&) {
        return false;
    }
}

std::optional<qint32> toInteger(const std::optional<QString>& text)
{
    return parseLogged<qint32>(text, &parseInt32);
}

std::optional<qint64> toLong(const std::optional<QString>& text)
{
    return parseLogged<qint64>(text, &parseInt64);
}

std::optional<float> toFloat(const std::optional<QString>& text)
{
    return parseLogged<float>(text, &parseFloat);
}

qint32 toIntegerCode(const QString& text)
{
    quint32 sum = 0;
    for (const QChar character : text)
        sum += character.unicode();
    return static_cast<qint32>(sum);
}

qint32 monthsBetween(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid())
        throw std::invalid_argument("Both dates are required");
    if (start.toMSecsSinceEpoch() > end.toMSecsSinceEpoch())
        throw std::invalid_argument("The start date is after the end date");
    const QDate first = localDate(start);
    const QDate second = localDate(end);
    qint32 months = (second.year() - first.year()) * 12 + (second.month() - first.month());
    if (second.day() < first.day())
        --months;
    return months;
}

qint32 yearsBetween(const QDateTime& start, const QDateTime& end)
{
    return monthsBetween(start, end) / 12;
}

} // namespace Utilities
