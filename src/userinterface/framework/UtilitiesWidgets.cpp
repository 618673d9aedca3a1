#include "userinterface/framework/UtilitiesWidgets.h"

#include "bean/ApplicationState.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

#include <set>

namespace Utilities {

namespace {

// Keeps the empty state of a date editor usable: its calendar opens on the
// current month rather than on the empty value's, and Delete or Backspace
// over the whole text empties the field.
class EmptyDateSupport final : public QObject {
public:
    explicit EmptyDateSupport(QDateTimeEdit* editor) : QObject(editor), m_editor(editor) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == m_editor->calendarWidget()) {
            if (!dateOf(m_editor)) {
                const QDate today = QDate::currentDate();
                m_editor->calendarWidget()->setCurrentPage(today.year(), today.month());
            }
        } else if (event->type() == QEvent::KeyPress && watched == m_editor) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QLineEdit* text = m_editor->findChild<QLineEdit*>();
            if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && text != nullptr
                && !text->text().isEmpty() && text->selectedText() == text->text()) {
                showDate(m_editor, std::nullopt);
                return true;
            }
        }
        return false;
    }

private:
    QDateTimeEdit* m_editor;
};

// Marks an editor that has been set up.
const char* const preparedProperty = "cliniveronPreparedDateEditor";

// The empty field: a special value text must not be empty to count.
const QString emptyDateText = QStringLiteral(" ");

bool isInsideCalendar(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* ancestor = widget->parentWidget(); ancestor != nullptr && ancestor != root;
         ancestor = ancestor->parentWidget()) {
        if (qobject_cast<const QCalendarWidget*>(ancestor) != nullptr)
            return true;
    }
    return false;
}

} // namespace

void replaceModel(QAbstractItemView* view, QAbstractItemModel* model)
{
    QAbstractItemModel* previous = view->model();
    QItemSelectionModel* previousSelection = view->selectionModel();
    view->setModel(model);
    if (previousSelection != nullptr && previousSelection != view->selectionModel())
        previousSelection->deleteLater();
    if (previous != nullptr && previous != model && previous->parent() == view)
        previous->deleteLater();
}

QList<int> selectedRows(const QListView* view)
{
    std::set<int> rows;
    if (view->selectionModel() != nullptr) {
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
            rows.insert(index.row());
    }
    return QList<int>(rows.begin(), rows.end());
}

QDateTime emptyDateTime()
{
    return QDateTime(QDate(1800, 1, 1), QTime(0, 0));
}

std::optional<QDateTime> toDate(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    const QDateTime local = value->toLocalTime();
    const QDateTime empty = emptyDateTime();
    if (local.date() == empty.date() && local.time().hour() == empty.time().hour()
        && local.time().minute() == empty.time().minute() && local.time().second() == empty.time().second())
        return std::nullopt;
    return local;
}

std::optional<QDateTime> toQDateTime(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return std::nullopt;
    return value->toLocalTime();
}

std::optional<QDateTime> dateOf(const QDateTimeEdit* editor)
{
    return toDate(editor->dateTime());
}

void showDate(QDateTimeEdit* editor, const std::optional<QDateTime>& value)
{
    if (editor->minimumDateTime() > emptyDateTime())
        editor->setMinimumDateTime(emptyDateTime());
    editor->setDateTime(value && value->isValid() ? value->toLocalTime() : emptyDateTime());
}

void prepareDateEditors(QWidget* root)
{
    const QString dateFormat = ApplicationState::dateFormat();
    const QString dateTimeFormat = ApplicationState::dateTimeFormat();
    for (QDateTimeEdit* editor : root->findChildren<QDateTimeEdit*>()) {
        // A dialog shown inside another one was set up with its own editors.
        if (editor->property(preparedProperty).toBool())
            continue;
        editor->setProperty(preparedProperty, true);
        editor->setCalendarPopup(true);
        editor->setDisplayFormat(qobject_cast<QDateEdit*>(editor) != nullptr ? dateFormat : dateTimeFormat);
        editor->setMinimumDateTime(emptyDateTime());
        editor->setSpecialValueText(emptyDateText);
        auto* support = new EmptyDateSupport(editor);
        editor->installEventFilter(support);
        if (QCalendarWidget* calendar = editor->calendarWidget())
            calendar->installEventFilter(support);
    }
}

void prepareTables(QWidget* root)
{
    for (QTableView* table : root->findChildren<QTableView*>()) {
        // The days of a date editor's calendar are a table of its own.
        if (isInsideCalendar(table, root))
            continue;
        table->verticalHeader()->hide();
        table->horizontalHeader()->setHighlightSections(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
}

} // namespace Utilities
