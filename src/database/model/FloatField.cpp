/*
 * Turns floats into the double or the text that has the same shortest decimal digits. Both ways
 * rest on std::to_chars, which writes the fewest digits that read back as the same float. text()
 * takes digits and exponent apart and places the point itself, after handling NaN, infinities and
 * zero, which the digit split can't take.
 */
#include "database/model/FloatField.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The float's shortest round-trip digits and decimal exponent of its first
// digit: 2.5f gives ("25", 0), 1e7f gives ("1", 7). The value must be finite
// and not zero; its sign is ignored.
void shortestDigits(float value, std::string& digits, int& exponent)
{
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const std::size_t marker = scientific.find('e');
    digits.clear();
    for (std::size_t i = 0; i < marker; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    // The exponent follows the 'e' with its sign: 2.5f is written "2.5e+00", which gives 0.
    exponent = std::atoi(scientific.c_str() + marker + 1);
}

} // namespace

namespace FloatField {

double widen(float value)
{
    // NaN and the infinities have no decimal digits to go through, so they are converted directly.
    if (!std::isfinite(value))
        return static_cast<double>(value);
    char buffer[64];
    // std::to_chars writes no terminator, and strtod needs one.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    *written.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

QString text(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Taken from the sign bit, as a comparison with zero would miss negative zero, which becomes
    // "-0.0".
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    if (value == 0.0f)
        return sign + QStringLiteral("0.0");

    std::string digits;
    int exponent = 0;
    shortestDigits(value, digits, exponent);
    const QString all = QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));

    if (exponent >= -3 && exponent < 7) {
        // 0.05f has digits "5" and exponent -2, so one zero is put in between: "0.05".
        if (exponent < 0)
            return sign + QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + all;
        const qsizetype integerLength = exponent + 1;
        QString integerPart = all.left(integerLength);
        // Fewer digits than integer places: 1200.0f has "12" and exponent 3, so it is padded to
        // "1200" and then gets ".0".
        if (integerPart.size() < integerLength)
            integerPart += QString(integerLength - integerPart.size(), QLatin1Char('0'));
        QString fraction = all.mid(integerLength);
        if (fraction.isEmpty())
            fraction = QStringLiteral("0");
        return sign + integerPart + QLatin1Char('.') + fraction;
    }
    // 1.25e8f has digits "125" and exponent 8, giving "1.25E8".
    QString fraction = all.mid(1);
    if (fraction.isEmpty())
        fraction = QStringLiteral("0");
    return sign + all.left(1) + QLatin1Char('.') + fraction + QLatin1Char('E') + QString::number(exponent);
}

} // namespace FloatField
