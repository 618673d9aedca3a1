#pragma once

#include <QString>

#include <optional>

class QLineEdit;

// Numbers shown in line edits for editing. What a field shows reads back
// (Utilities::toInteger, Utilities::toFloat) as the very value it was given:
// a text longer than the field's maximum length is shortened only where the
// characters dropped are a decimal fraction of zeros, and then without a
// point left dangling ("170.0" in four characters shows "170"); any other text is shown whole, the maximum
// length widened to hold it, rather than cut into another number.
// Window thread only.
namespace Utilities {

// Number input rules of a field, owned by the field. The digits 0 to 9 and
// a point as the decimal separator, whatever the language, so that what the
// field lets through is what toInteger and toFloat read; no group
// separators. Whole numbers within the bounds; decimal numbers with at most
// the given number of decimals and no bounds, in at most maximumLength
// characters.
void acceptWholeNumbers(QLineEdit* lineEdit, int bottom, int top);
void acceptDecimalNumbers(QLineEdit* lineEdit, int decimals, int maximumLength);

// Whole numbers in decimal; none empties the field.
void showNumber(QLineEdit* lineEdit, const std::optional<int>& number);
// The shortest decimal form of the float with at least one digit after
// the point ("2.5", "10.0", "1.75"); none, an infinity and NaN empty the
// field.
void showNumber(QLineEdit* lineEdit, const std::optional<float>& number);

// The part of text that the field may show without changing the number it
// reads as: text itself when it fits maximumLength, text without a
// fraction of zeros (and its point) that does not fit, else text whole.
QString fittedNumberText(const QString& text, int maximumLength);

} // namespace Utilities
