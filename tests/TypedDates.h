#pragma once

// What a user does to a date field with the keyboard and the mouse: types
// keys, clicks or double-clicks on a part of the date where the field draws
// it, or moves into the field with Tab or Shift+Tab.

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <optional>

namespace TypedDates {

// Types the text key by key as a keyboard of its script would, whatever its
// letters (QTest::keyClicks takes Latin-1 alone).
inline void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClick(widget, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character.unicode()), QString(character), Qt::NoModifier);
    }
}

// The text field inside the date editor, which the user's clicks reach.
inline QLineEdit* textOf(QDateTimeEdit* editor)
{
    return editor->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// The middle of the part of the date where the field draws it: the points
// of the field whose nearest cursor position stands inside the part's run
// of letters or digits (the parts stand in the text in the editor's order
// of sections). None when the field does not show the part.
inline std::optional<QPoint> whereShown(QDateTimeEdit* editor, QDateTimeEdit::Section part)
{
    QLineEdit* text = textOf(editor);
    static const QRegularExpression runs(QStringLiteral("[\\p{L}\\p{N}]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator found = runs.globalMatch(text->text());
    for (int index = 0; found.hasNext(); ++index) {
        const QRegularExpressionMatch run = found.next();
        if (editor->sectionAt(index) != part)
            continue;
        int first = -1;
        int last = -1;
        const int y = text->height() / 2;
        for (int x = 0; x < text->width(); ++x) {
            const int position = text->cursorPositionAt(QPoint(x, y));
            if (position >= run.capturedStart() && position < run.capturedEnd()) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            return std::nullopt;
        return QPoint((first + last) / 2, y);
    }
    return std::nullopt;
}

// How the user reaches the field before typing.
enum class Reach { Click, DoubleClick, Tab, ShiftTab };

// Clicks or double-clicks on the part of the date, or presses Tab in the
// field before it (Shift+Tab in the one after it). False when the field
// does not show the part or the focus does not arrive.
inline bool reach(QDateTimeEdit* editor, Reach how, QDateTimeEdit::Section part = QDateTimeEdit::NoSection,
                  QWidget* before = nullptr, QWidget* after = nullptr)
{
    if (how == Reach::Tab || how == Reach::ShiftTab) {
        QWidget* from = how == Reach::Tab ? before : after;
        if (from == nullptr)
            return false;
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, Qt::Key_Tab, how == Reach::Tab ? Qt::NoModifier : Qt::ShiftModifier);
        return editor->hasFocus();
    }
    const std::optional<QPoint> point = whereShown(editor, part);
    if (!point)
        return false;
    if (how == Reach::Click)
        QTest::mouseClick(textOf(editor), Qt::LeftButton, Qt::NoModifier, *point);
    else
        QTest::mouseDClick(textOf(editor), Qt::LeftButton, Qt::NoModifier, *point);
    return editor->hasFocus() && editor->currentSection() == part;
}

} // namespace TypedDates

Q_DECLARE_METATYPE(TypedDates::Reach)
