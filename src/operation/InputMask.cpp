#include "operation/InputMask.h"

#include "exception/ValidationException.h"

#include <QRegularExpression>

namespace ApplicationUtilities {

std::optional<QString> displayFormatToRegex(const std::optional<QString>& displayFormat)
{
    if (!displayFormat)
        return std::nullopt;

    static const QRegularExpression misplacedRepeat(QStringLiteral("[^#A]\\*"));
    if (displayFormat->startsWith(QLatin1Char('*')) || displayFormat->contains(misplacedRepeat))
        throw ValidationException(ErrorCode::DISPLAY_FORMAT_NOT_VALID);

    // The order matters: the mask's own plus signs are escaped before the
    // repeat marks become plus signs, and "A" goes last so that the letters
    // and the minus sign of "[A-Za-z]" are not replaced again.
    QString regex = *displayFormat;
    regex.replace(QLatin1String("#"), QLatin1String("\\d"));
    regex.replace(QLatin1String("+"), QLatin1String("\\+"));
    regex.replace(QLatin1String("-"), QLatin1String("\\-"));
    regex.replace(QLatin1String("*"), QLatin1String("+"));
    regex.replace(QLatin1String(" "), QLatin1String("\\s"));
    regex.replace(QLatin1String("("), QLatin1String("\\("));
    regex.replace(QLatin1String(")"), QLatin1String("\\)"));
    regex.replace(QLatin1String("A"), QLatin1String("[A-Za-z]"));
    return regex;
}

std::optional<QString> regexToDisplayFormat(const std::optional<QString>& regex)
{
    if (!regex)
        return std::nullopt;

    // A plus sign right after a letter or digit mark is a repetition; an
    // escaped plus is a literal and is unescaped only afterwards.
    static const QRegularExpression repetition(QStringLiteral("([A#])(\\+)"));
    QString displayFormat = *regex;
    displayFormat.replace(QLatin1String("[A-Za-z]"), QLatin1String("A"));
    displayFormat.replace(QLatin1String("\\d"), QLatin1String("#"));
    displayFormat.replace(repetition, QStringLiteral("\\1*"));
    displayFormat.replace(QLatin1String("\\+"), QLatin1String("+"));
    displayFormat.replace(QLatin1String("\\-"), QLatin1String("-"));
    displayFormat.replace(QLatin1String("\\s"), QLatin1String(" "));
    displayFormat.replace(QLatin1String("\\("), QLatin1String("("));
    displayFormat.replace(QLatin1String("\\)"), QLatin1String(")"));
    return displayFormat;
}

} // namespace ApplicationUtilities
