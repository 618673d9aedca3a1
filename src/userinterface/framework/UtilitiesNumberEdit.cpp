/*
 * Prepares line edits for typing numbers and fills them from optional values. The accept functions
 * install validators; the showNumber overloads turn a value into text, empty for none, and hand it
 * to showText, which either shortens it without changing its value or raises the edit's length
 * limit.
 */
#include "userinterface/framework/UtilitiesNumberEdit.h"

#include "database/model/FloatField.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace Utilities {

namespace {

void showText(QLineEdit* lineEdit, const QString& text)
{
    const QString shown = fittedNumberText(text, lineEdit->maxLength());
    // setText() cuts a text to the maximum length without a word.
    if (shown.size() > lineEdit->maxLength())
        lineEdit->setMaxLength(static_cast<int>(shown.size()));
    lineEdit->setText(shown);
}

} // namespace

void acceptWholeNumbers(QLineEdit* lineEdit, int bottom, int top)
{
    // The edit is the validator's parent and deletes it; setValidator takes no ownership.
    auto* validator = new QIntValidator(bottom, top, lineEdit);
    QLocale locale = QLocale::c();
    // With the C locale the decimal sign is a point, and "1,000" is refused.
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    validator->setLocale(locale);
    lineEdit->setValidator(validator);
}

void acceptDecimalNumbers(QLineEdit* lineEdit, int decimals, int maximumLength)
{
    auto* validator = new QDoubleValidator(lineEdit);
    validator->setDecimals(decimals);
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    validator->setLocale(locale);
    lineEdit->setValidator(validator);
    lineEdit->setMaxLength(maximumLength);
}

QString fittedNumberText(const QString& text, int maximumLength)
{
    if (text.size() <= maximumLength || maximumLength < 1)
        return text;
    const QString kept = text.left(maximumLength);
    const QString dropped = text.mid(maximumLength);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // The point may lie at most just behind the kept part, so no whole digit is lost: "175.0" in
    // three characters has it at 3 and gives "175", but "1750.0" has it at 4 and is returned in
    // full. An exponent rules shortening out, because a zero cut from "1.5E10" would change the
    // value.
    const bool droppedOnlyFractionZeros = point >= 0 && point < maximumLength + 1
        && !text.contains(QLatin1Char('E'), Qt::CaseInsensitive)
        && std::all_of(dropped.begin(), dropped.end(),
                       [](QChar character) { return character == QLatin1Char('0') || character == QLatin1Char('.'); });
    if (!droppedOnlyFractionZeros)
        return text;
    // "175.0" in four characters reads "175", not "175." with a point dangling.
    return kept.endsWith(QLatin1Char('.')) ? kept.chopped(1) : kept;
}

void showNumber(QLineEdit* lineEdit, const std::optional<int>& number)
{
    showText(lineEdit, number ? QString::number(*number) : QString());
}

void showNumber(QLineEdit* lineEdit, const std::optional<float>& number)
{
    // NaN and the infinities empty the edit, just as a missing number does.
    if (!number || !std::isfinite(*number)) {
        lineEdit->clear();
        return;
    }
    showText(lineEdit, FloatField::text(*number));
}

} // namespace Utilities
