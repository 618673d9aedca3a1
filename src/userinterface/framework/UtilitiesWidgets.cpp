#include "userinterface/framework/UtilitiesWidgets.h"

#include "bean/ApplicationState.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/DateEditorTyping.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QValidator>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <set>

namespace Utilities {

namespace {

// Keeps the columns of a table readable after every fill: each column as
// wide as its contents and its header, the user free to widen one, and
// the last column taking the room that is left, so that no column is cut
// while another stands empty. It follows the model the table holds now and
// every model that replaceModel() gives it later.
class TableFitting final : public QObject {
public:
    explicit TableFitting(QTableView* table) : QObject(table), m_table(table) { follow(); }

    void follow()
    {
        QAbstractItemModel* model = m_table->model();
        if (m_model == model)
            return;
        if (m_model != nullptr)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (model != nullptr) {
            connect(model, &QAbstractItemModel::modelReset, this, &TableFitting::fit);
            connect(model, &QAbstractItemModel::layoutChanged, this, &TableFitting::fit);
            // The first rows of a fill; the pages that scrolling fetches
            // later keep the widths the user may have chosen meanwhile.
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex&, int first, int) {
                        if (first == 0)
                            fit();
                    });
        }
        fit();
    }

    void fit() { fitColumns(m_table); }

private:
    QTableView* m_table;
    QPointer<QAbstractItemModel> m_model;
};

// A leading or left alignment made to hold at the right whatever the
// direction of the text; any other alignment as it is.
Qt::Alignment fromTheRight(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignLeading || horizontal == 0)
        return (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight | Qt::AlignAbsolute;
    return alignment;
}

// The height of a line of text in the widget's font, with the glyphs of
// every script a row may hold: the fall-back fonts that draw Arabic reach
// higher and lower than the Latin font whose metrics the views use.
int lineHeight(const QWidget* widget)
{
    const QFont font = widget->font();
    QTextLayout layout(QStringLiteral("Ag \u0623\u0644\u0645 \u0644\u062c\u064a"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(QFontMetrics(font).height(), static_cast<int>(std::ceil(line.height())));
}

// A line of text and a little room above and below it.
int rowHeight(const QWidget* widget)
{
    return lineHeight(widget) + 6;
}

// A date or a date-time as the records show it ("yyyy-M-d", "yyyy-M-d
// hh:mm" and the marker) laid out in the order of the date editors of a
// right-to-left window, the text itself unchanged. In Arabic its numbers
// are Arabic-Indic digits, which a "-" does not join: the numbers of the
// date stand from the right in any direction, year first, as they do in an
// editor. But a right-to-left date-time editor stands its time to the
// right of its date (the toolkit lays its sections out from the right),
// where a right-to-left cell would put the time and its marker to the left
// of the date. The date and the time are each isolated in the direction of
// their own text and stand left to right, as in the editor: the date, then
// the time, which keeps its marker beside it as an Arabic reader writes it.
// None for any other text.
std::optional<QString> inTheDateEditorsOrder(const QString& text)
{
    static const QRegularExpression dateTime(QStringLiteral("^(\\d+-\\d+-\\d+)(?: (\\d+:\\d+(?: \\S+)?))?$"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = dateTime.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QChar leftToRightIsolate(0x2066);
    const QChar firstStrongIsolate(0x2068);
    const QChar popDirectionalIsolate(0x2069);
    QString laidOut = QString(leftToRightIsolate) + firstStrongIsolate + match.captured(1) + popDirectionalIsolate;
    if (match.hasCaptured(2))
        laidOut += QLatin1Char(' ') + firstStrongIsolate + match.captured(2) + popDirectionalIsolate;
    return laidOut + popDirectionalIsolate;
}

// Lays out each cell in the direction of its own text: in a right-to-left
// view a Latin text ("24 Street 19") keeps its order instead of being
// reordered as a right-to-left paragraph, and still stands at the right; a
// date reads as the date editors of the window show it.
class CellDirectionDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->direction != Qt::RightToLeft || option->text.isEmpty())
            return;
        if (const std::optional<QString> date = inTheDateEditorsOrder(option->text)) {
            option->text = *date;
            return;
        }
        if (option->text.isRightToLeft())
            return;
        // A text beside its icon stays there, read in its own direction.
        if (option->features & QStyleOptionViewItem::HasDecoration) {
            option->text = QChar(0x2068) + option->text + QChar(0x2069);
            return;
        }
        option->displayAlignment = fromTheRight(option->displayAlignment);
        option->direction = Qt::LeftToRight;
    }

public:
    // At least a whole line of any script and a little room around it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (const QWidget* view = option.widget)
            size.setHeight(std::max(size.height(), rowHeight(view)));
        return size;
    }
};

// A push button in a dialog runs on Return; a tool button only on Space.
class ReturnClicks final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QToolButton*>(watched);
        if (button == nullptr || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        button->click();
        return true;
    }
};

// Marks a table that has been set up.
const char* const preparedTableProperty = "cliniveronPreparedTable";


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

// The toolkit's plain delegate gives way to the one above; a view's own
// delegate stays.
void layOutCellsByTheirText(QAbstractItemView* view)
{
    if (view->itemDelegate() != nullptr
        && view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
        QAbstractItemDelegate* plain = view->itemDelegate();
        view->setItemDelegate(new CellDirectionDelegate(view));
        if (plain->parent() == view)
            plain->deleteLater();
    }
}

void replaceModel(QAbstractItemView* view, QAbstractItemModel* model)
{
    QAbstractItemModel* previous = view->model();
    QItemSelectionModel* previousSelection = view->selectionModel();
    view->setModel(model);
    // The fitting has no meta-object of its own: found by its C++ type.
    for (QObject* child : view->children()) {
        if (auto* fitting = dynamic_cast<TableFitting*>(child)) {
            fitting->follow();
            break;
        }
    }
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

std::optional<QDateTime> typedDateOf(const QDateTimeEdit* editor, TextKey refusal)
{
    if (DateEditorTyping::shortened(editor))
        throw ValidationException(refusal);
    return dateOf(editor);
}

void showDate(QDateTimeEdit* editor, const std::optional<QDateTime>& value)
{
    DateEditorTyping::forgetTypedDay(editor);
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
        new DateEditorTyping(editor);
    }
}

void prepareTables(QWidget* root)
{
    for (QTableView* table : root->findChildren<QTableView*>()) {
        // The days of a date editor's calendar are a table of its own.
        if (isInsideCalendar(table, root))
            continue;
        // A page shown inside another window was set up with its own tables.
        if (table->property(preparedTableProperty).toBool())
            continue;
        table->setProperty(preparedTableProperty, true);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setHighlightSections(false);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Tab leaves the table; the arrow keys move between its rows.
        table->setTabKeyNavigation(false);
        const int height = rowHeight(table);
        table->verticalHeader()->setMinimumSectionSize(height);
        table->verticalHeader()->setDefaultSectionSize(height);
        table->horizontalHeader()->setMinimumHeight(height);
        layOutCellsByTheirText(table);
        fitColumns(table);
        new TableFitting(table);
    }
    for (QListView* list : root->findChildren<QListView*>()) {
        if (isInsideCalendar(list, root) || list->inherits("QComboBoxListView"))
            continue;
        // The delegate gives the rows the height of a whole line of any script.
        layOutCellsByTheirText(list);
    }
}

void fitColumns(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->resizeColumnsToContents();
    // Fitting the last column to its contents takes it out of its stretch
    // until the table is next resized: the stretch is laid out afresh.
    header->setStretchLastSection(false);
    header->setStretchLastSection(true);
}

void prepareTextEditors(QWidget* root)
{
    for (QPlainTextEdit* editor : root->findChildren<QPlainTextEdit*>()) {
        const bool rightToLeft = editor->layoutDirection() == Qt::RightToLeft;
        // Tab moves to the next field; a note never holds a tab character.
        editor->setTabChangesFocus(true);
        // The plain text layout ignores the widget's direction: an Arabic
        // window writes its notes from the right edge.
        if (rightToLeft) {
            QTextOption option = editor->document()->defaultTextOption();
            option.setTextDirection(Qt::RightToLeft);
            option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            editor->document()->setDefaultTextOption(option);
        }
    }
}

void prepareLabels(QWidget* root)
{
    // Numbers read in the digits that the line edits accept and show, in
    // every language, so that one form never mixes two sets of digits.
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        if (qobject_cast<QDateTimeEdit*>(box) == nullptr)
            box->setLocale(QLocale::c());
        if (!isInsideCalendar(box, root) && box->layoutDirection() == Qt::RightToLeft)
            box->setAlignment(fromTheRight(box->alignment()));
    }
    // A field follows the direction of its text, and digits, even
    // Arabic-Indic ones, are no right-to-left text: dates and numbers would
    // stand at the far side of a right-to-left form, away from their labels
    // and from the combo boxes of the same column. Only where they stand
    // changes, not the order of their digits.
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (field->layoutDirection() == Qt::RightToLeft && (qobject_cast<const QIntValidator*>(field->validator()) != nullptr
                                                            || qobject_cast<const QDoubleValidator*>(field->validator()) != nullptr))
            field->setAlignment(fromTheRight(field->alignment()));
    }
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->layoutDirection() != Qt::RightToLeft)
            continue;
        // A label without its own alignment follows its text's direction, so
        // that a name in Latin letters or a sign such as "%" would stand at
        // the far side of a right-to-left form. It reads from the leading
        // edge like every other label there.
        label->setAlignment(fromTheRight(label->alignment()));
    }
}

void orderTabs(std::initializer_list<QWidget*> chain)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : chain) {
        if (previous != nullptr)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    if (chain.size() > 0)
        (*chain.begin())->setFocus(Qt::OtherFocusReason);
}

void reachFromTheKeyboard(QToolBar* toolBar)
{
    auto* clicks = new ReturnClicks(toolBar);
    for (QAction* action : toolBar->actions()) {
        auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        if (button == nullptr)
            continue;
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(clicks);
    }
}

void growToFitTexts(QWidget* window)
{
    window->ensurePolished();
    QSize needed = window->size().expandedTo(window->minimumSizeHint());
    // A layout's minimum leaves a word-wrapped text a guess of its lines;
    // at the window's width it knows them.
    if (QLayout* layout = window->layout(); layout != nullptr && layout->hasHeightForWidth())
        needed.setHeight(std::max(needed.height(), layout->totalHeightForWidth(needed.width())));
    if (needed != window->size())
        window->resize(needed);
}

void prepareProgressBars(QWidget* root)
{
    for (QProgressBar* bar : root->findChildren<QProgressBar*>()) {
        if (bar->layoutDirection() != Qt::RightToLeft)
            continue;
        // The style writes the part of the text over the empty groove of a
        // mirrored bar in the colour meant for the filled part: white on
        // white. One colour for both parts reads on either.
        QPalette palette = bar->palette();
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
        bar->setPalette(palette);
    }
}

void prepareScrollAreas(QWidget* root)
{
    for (QScrollArea* area : root->findChildren<QScrollArea*>()) {
        const QWidget* contents = area->widget();
        if (contents == nullptr)
            continue;
        const QList<QWidget*> held = contents->findChildren<QWidget*>();
        if (std::any_of(held.begin(), held.end(), [](const QWidget* widget) { return widget->focusPolicy() & Qt::TabFocus; }))
            area->setFocusPolicy(Qt::NoFocus);
    }
}

namespace {

// A tab widget hands its focus to its tab bar: what takes the focus counts.
bool isField(const QWidget* widget)
{
    while (widget->focusProxy() != nullptr)
        widget = widget->focusProxy();
    return qobject_cast<const QAbstractButton*>(widget) == nullptr && qobject_cast<const QTabBar*>(widget) == nullptr;
}

} // namespace

void focusFirstField(QWidget* window)
{
    // A field chosen by the window stays; a button or a tab bar that took
    // the focus on its own (the first one of a tab widget) gives it up.
    const QWidget* chosen = window->focusWidget();
    if (chosen != nullptr && chosen != window && isField(chosen))
        return;
    QWidget* widget = window;
    while ((widget = widget->nextInFocusChain()) != window && widget != nullptr) {
        if (!widget->isEnabled() || !widget->isVisibleTo(window) || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // A list or table taking the focus makes its first row current, which
        // its window would take for the user's choice.
        if (!isField(widget) || qobject_cast<QAbstractItemView*>(widget) != nullptr)
            continue;
        widget->setFocus(Qt::OtherFocusReason);
        return;
    }
}

} // namespace Utilities
