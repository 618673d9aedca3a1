#include "userinterface/framework/DateEditorTyping.h"

#include "userinterface/framework/UtilitiesWidgets.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace {

// The day last typed into a date editor, and whether the editor shows
// another one.
const char* const typedDayProperty = "cliniveronTypedDay";
const char* const shortenedDayProperty = "cliniveronShortenedDay";

bool startsTyping(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key.text();
    return !typed.isEmpty() && typed.at(0).isLetterOrNumber();
}

bool isSeparator(const QKeyEvent& key)
{
    const QString typed = key.text();
    return typed.size() == 1 && !typed.at(0).isLetterOrNumber() && typed.at(0).isPrint();
}

// The number that the digits of a text spell, in any script; none without digits.
std::optional<int> numberOf(const QString& text)
{
    std::optional<int> number;
    for (const QChar character : text) {
        if (character.digitValue() >= 0)
            number = number.value_or(0) * 10 + character.digitValue();
    }
    return number;
}

} // namespace

DateEditorTyping::DateEditorTyping(QDateTimeEdit* editor)
    : QObject(editor), m_editor(editor), m_text(editor->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
{
    connect(editor, &QDateTimeEdit::dateTimeChanged, this, &DateEditorTyping::followTypedDay);
    editor->installEventFilter(this);
    if (m_text != nullptr)
        m_text->installEventFilter(this);
    if (QCalendarWidget* calendar = editor->calendarWidget())
        calendar->installEventFilter(this);
}

bool DateEditorTyping::shortened(const QDateTimeEdit* editor)
{
    return editor->property(shortenedDayProperty).toBool();
}

void DateEditorTyping::forgetTypedDay(QDateTimeEdit* editor)
{
    editor->setProperty(typedDayProperty, QVariant());
    editor->setProperty(shortenedDayProperty, false);
}

bool DateEditorTyping::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == m_editor->calendarWidget()) {
        if (!Utilities::dateOf(m_editor)) {
            const QDate today = QDate::currentDate();
            m_editor->calendarWidget()->setCurrentPage(today.year(), today.month());
        }
    }
    // The events handed on below come back through this filter.
    if (m_handingOn)
        return false;
    // A click puts the cursor into a part that the next key starts afresh.
    if (watched == m_text && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_typedInSection = false;
    if (watched != m_editor)
        return false;
    if (event->type() == QEvent::FocusIn) {
        m_typedInSection = false;
        // The toolkit selects the part that Shift+Tab reaches first in its
        // own order of parts, the last one (the hours of a right-to-left
        // editor): the typing starts at the part shown first either way.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && Utilities::dateOf(m_editor)) {
            m_handingOn = true;
            QCoreApplication::sendEvent(m_editor, event);
            m_handingOn = false;
            select(shownOrder().constFirst());
            return true;
        }
        return false;
    }
    m_keyPressed = event->type() == QEvent::KeyPress;
    return m_keyPressed && keyPressed(static_cast<QKeyEvent*>(event));
}

bool DateEditorTyping::keyPressed(QKeyEvent* key)
{
    if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && m_text != nullptr
        && !m_text->text().isEmpty() && m_text->selectedText() == m_text->text()) {
        Utilities::showDate(m_editor, std::nullopt);
        return true;
    }
    // The empty field keeps Tab and Shift+Tab to itself: the window moves
    // the focus on as from any other field.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !Utilities::dateOf(m_editor)) {
        QKeyEvent moveOn(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(m_editor->window(), &moveOn);
        return true;
    }
    // Tab leaves the editor instead of walking through its parts, which the
    // arrow keys and the separators still reach: the toolkit moves the focus
    // on from the part that it walks last (first), the first one of its
    // reversed order in a right-to-left editor.
    const int walkedLast = m_editor->isRightToLeft() ? 0 : m_editor->sectionCount() - 1;
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
        m_editor->setCurrentSectionIndex(walkedLast);
        return false;
    }
    if (key->key() == Qt::Key_Backtab) {
        m_editor->setCurrentSectionIndex(m_editor->sectionCount() - 1 - walkedLast);
        return false;
    }
    const bool typing = startsTyping(*key);
    const bool separator = isSeparator(*key);
    if (!typing && !separator) {
        m_typedInSection = false;
        return false;
    }
    // The empty field shows no parts to type into, so that a typed date
    // would be kept as text and lost. The first character of a date gives
    // the field a whole date (today) to type over from the part shown first.
    if (!Utilities::dateOf(m_editor)) {
        if (!typing)
            return true;
        Utilities::showDate(m_editor, QDateTime(QDate::currentDate(), QTime(0, 0)));
        m_typedInSection = false;
        select(shownOrder().constFirst());
    }
    const int section = m_editor->currentSectionIndex();
    if (section < 0 || section >= m_editor->sectionCount())
        return false;
    // A part that is full ("17") moves on by itself; the separator typed
    // after it, as the date is written ("17 Nov 1985"), would skip the next one.
    const bool movedOnByItself = m_typedInSection && section != m_sectionTypedIn;
    if (separator) {
        m_typedInSection = false;
        if (!movedOnByItself) {
            if (const int next = shownAfter(section); next >= 0)
                select(next);
        }
        return true;
    }
    // A key that does not carry on typing into the part replaces the part
    // rather than standing beside the digits that the cursor is among.
    if (!m_typedInSection || movedOnByItself) {
        select(section);
        m_typedDigits.clear();
    }
    m_typedDigits += key->text();
    m_handingOn = true;
    QCoreApplication::sendEvent(m_editor, key);
    m_handingOn = false;
    m_typedInSection = true;
    m_sectionTypedIn = section;
    // The toolkit may show another day at once (31 in November shows 30).
    if (m_editor->sectionAt(section) == QDateTimeEdit::DaySection) {
        const int day = numberOf(m_typedDigits).value_or(0);
        m_editor->setProperty(typedDayProperty, day >= 1 ? QVariant(day) : QVariant());
    }
    if (isFull(section)) {
        if (const int next = shownAfter(section); next >= 0)
            select(next);
    }
    restoreTypedDay();
    const QVariant typedDay = m_editor->property(typedDayProperty);
    m_editor->setProperty(shortenedDayProperty, typedDay.isValid() && typedDay.toInt() != m_editor->date().day());
    return true;
}

// A date that comes from elsewhere than the keys (the calendar, the window)
// starts afresh.
void DateEditorTyping::followTypedDay()
{
    if (!m_keyPressed || !Utilities::dateOf(m_editor))
        forgetTypedDay(m_editor);
}

void DateEditorTyping::restoreTypedDay()
{
    const QVariant typed = m_editor->property(typedDayProperty);
    const QDate shown = m_editor->date();
    if (!typed.isValid() || typed.toInt() == shown.day())
        return;
    const QDate whole(shown.year(), shown.month(), typed.toInt());
    if (!whole.isValid() || m_text == nullptr)
        return;
    // The part typed next stays where it is.
    const int start = m_text->selectionStart();
    const qsizetype length = m_text->selectedText().size();
    const int cursor = m_text->cursorPosition();
    m_editor->setDate(whole);
    if (length > 0)
        m_text->setSelection(start, static_cast<int>(length));
    else
        m_text->setCursorPosition(cursor);
}

void DateEditorTyping::select(int section)
{
    m_editor->setCurrentSectionIndex(section);
    m_editor->setSelectedSection(m_editor->sectionAt(section));
}

QList<int> DateEditorTyping::shownOrder() const
{
    QList<int> order;
    for (int section = 0; section < m_editor->sectionCount(); ++section)
        order.append(section);
    if (m_text == nullptr || !m_editor->isRightToLeft())
        return order;
    // Each part is a run of letters or digits of the text, in the order of
    // the sections; where the run stands is where its glyphs are drawn.
    QTextLayout layout(m_text->text(), m_text->font());
    QTextOption option;
    option.setTextDirection(m_text->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    static const QRegularExpression parts(QStringLiteral("[\\p{L}\\p{N}]+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QList<std::pair<qreal, int>> placed;
    QRegularExpressionMatchIterator runs = parts.globalMatch(m_text->text());
    for (int section = 0; runs.hasNext() && section < m_editor->sectionCount(); ++section) {
        const QRegularExpressionMatch run = runs.next();
        qreal left = 0;
        bool found = false;
        for (const QGlyphRun& glyphs :
             line.glyphRuns(static_cast<int>(run.capturedStart()), static_cast<int>(run.capturedLength()))) {
            for (const QPointF& position : glyphs.positions()) {
                left = found ? std::min(left, position.x()) : position.x();
                found = true;
            }
        }
        placed.append({left, section});
    }
    if (placed.size() != order.size())
        return order;
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    order.clear();
    for (const auto& [left, section] : placed)
        order.append(section);
    return order;
}

int DateEditorTyping::shownAfter(int section) const
{
    const QList<int> order = shownOrder();
    const qsizetype at = order.indexOf(section);
    return at >= 0 && at + 1 < order.size() ? order.at(at + 1) : -1;
}

// Whether no further digit fits the part.
bool DateEditorTyping::isFull(int section) const
{
    int largest = 59;
    const QDateTimeEdit::Section part = m_editor->sectionAt(section);
    switch (part) {
    case QDateTimeEdit::DaySection: largest = 31; break;
    case QDateTimeEdit::MonthSection: largest = 12; break;
    case QDateTimeEdit::YearSection: largest = 9999; break;
    case QDateTimeEdit::HourSection:
        largest = (m_editor->displayedSections() & QDateTimeEdit::AmPmSection) ? 12 : 23;
        break;
    default: break;
    }
    // A name (of a month, the marker of the afternoon) moves on as the
    // toolkit finds it whole.
    const QString text = m_editor->sectionText(part);
    const std::optional<int> number = numberOf(text);
    return number && (text.size() >= QString::number(largest).size() || *number * 10 > largest);
}
