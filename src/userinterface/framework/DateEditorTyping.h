#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QDateTimeEdit;
class QEvent;
class QKeyEvent;
class QLineEdit;

// How a date editor takes what the user types, in every language: a date
// and time typed in the order the field shows its parts from the left is
// the one it holds, wherever the typing starts.
//
// - The empty field starts a whole date (today) to type over at the part
//   shown first; Tab and Shift+Tab leave it as any other field, and Delete
//   or Backspace over the whole text empties a field. Its calendar opens on
//   the current month.
// - The first key after a click, a double click or a move into the field
//   replaces the whole part it lands in; Tab and Shift+Tab into the field
//   start at the part shown first.
// - A full part, or a separator typed after a part, moves on to the part
//   shown next (a separator right after a part that moved on by itself is
//   swallowed). The toolkit reverses the parts of a right-to-left editor
//   and would walk them backwards: the order here is that of the text as
//   drawn.
// - Tab leaves the editor rather than walking its parts.
// - The toolkit shortens a day that the month or the year typed after it
//   lacks (29, then February of this year, shows 28): the day typed comes
//   back as soon as the rest of the date typed has it (February of 2000),
//   and a whole date that never has it is marked shortened.
//
// Installed on the editor, its text and its calendar by
// Utilities::prepareDateEditors; window thread only.
class DateEditorTyping final : public QObject {
public:
    explicit DateEditorTyping(QDateTimeEdit* editor);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Whether the editor shows another day than the one typed into it.
    static bool shortened(const QDateTimeEdit* editor);
    // Forgets the day typed, for a date that the window shows.
    static void forgetTypedDay(QDateTimeEdit* editor);

private:
    bool keyPressed(QKeyEvent* key);
    void followTypedDay();
    void restoreTypedDay();
    void select(int section);
    // The sections in the order the text shows them from the left.
    QList<int> shownOrder() const;
    int shownAfter(int section) const;
    bool isFull(int section) const;

    QDateTimeEdit* m_editor;
    QLineEdit* m_text;
    bool m_handingOn = false;
    // Whether the event the editor handles now is a key.
    bool m_keyPressed = false;
    // Whether the last key typed a character into the section it stood on,
    // and nothing has moved the cursor since.
    bool m_typedInSection = false;
    int m_sectionTypedIn = -1;
    // What has been typed into that section.
    QString m_typedDigits;
};
