#pragma once

#include "enumeration/TextKey.h"
#include "userinterface/framework/ItemSupport.h"
#include "userinterface/framework/MyQAbstractListModel.h"
#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/framework/MyQTableModel.h"

#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QList>
#include <QListView>
#include <QTableView>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>

class QDateTimeEdit;
class QToolBar;
class QWidget;

// The widget helpers through which windows fill combo boxes, lists and
// tables from records and enumeration constants and read the user's choice
// back as the record or constant itself (never as its text), and move dates
// between date editors and records.
//
// An item is a std::shared_ptr<R> of a record type R or a constant of an
// enumeration; its text and equality are those of ItemSupport. A combo box
// entry carries the item as its Qt::UserRole data; the empty entry has an
// empty text and no data. Callers name the record or enumeration type when
// they read: selectedItem<Preset>(box) gives a std::shared_ptr<Preset> (null
// for none), selectedItem<Gender>(box) a std::optional<Gender>.
//
// Window thread only, like the widgets they change.
namespace Utilities {

template <typename T>
using SelectedItem = std::conditional_t<std::is_enum_v<T>, std::optional<T>, std::shared_ptr<T>>;

// ---- combo boxes -------------------------------------------------------------

// Removes every entry, adds the empty entry first when emptyFirst holds,
// then one entry an item in the list's order.
template <typename Item>
void populateComboBox(QComboBox* comboBox, const QList<Item>& items, bool emptyFirst = false)
{
    comboBox->clear();
    if (emptyFirst)
        comboBox->addItem(QString());
    for (const Item& item : items)
        comboBox->addItem(ItemSupport::textForm(item), ItemSupport::toVariant(item));
}

// The entry's item when it carries one of type T.
template <typename T>
SelectedItem<T> itemAt(const QComboBox* comboBox, int index)
{
    if (index < 0 || index >= comboBox->count())
        return SelectedItem<T>();
    return ItemSupport::fromVariant<T>(comboBox->itemData(index, Qt::UserRole));
}

// Makes current the first entry whose item equals the given one; none when
// no entry does (index -1). A null record selects the first entry without
// an item (the empty entry where there is one).
template <typename R>
void select(QComboBox* comboBox, const std::shared_ptr<R>& record)
{
    for (int index = 0; index < comboBox->count(); ++index) {
        const QVariant data = comboBox->itemData(index, Qt::UserRole);
        if (!record ? !data.isValid() : ItemSupport::equal(ItemSupport::fromVariant<R>(data), record)) {
            comboBox->setCurrentIndex(index);
            return;
        }
    }
    comboBox->setCurrentIndex(-1);
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void select(QComboBox* comboBox, std::optional<E> constant)
{
    for (int index = 0; index < comboBox->count(); ++index) {
        const QVariant data = comboBox->itemData(index, Qt::UserRole);
        const std::optional<E> entry = ItemSupport::fromVariant<E>(data);
        if (constant ? entry == constant : !data.isValid()) {
            comboBox->setCurrentIndex(index);
            return;
        }
    }
    comboBox->setCurrentIndex(-1);
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void select(QComboBox* comboBox, E constant)
{
    select(comboBox, std::optional<E>(constant));
}

// The current entry's item; none for the empty entry, for no current entry
// and for an item of another type.
template <typename T>
SelectedItem<T> selectedItem(const QComboBox* comboBox)
{
    return itemAt<T>(comboBox, comboBox->currentIndex());
}

// ---- lists -------------------------------------------------------------------

// Installs the model (owned by the view from now on) in place of the
// view's current one, which is deleted with its selection model when the
// view owned it.
void replaceModel(QAbstractItemView* view, QAbstractItemModel* model);

// Gives the view a new MyQListModel over the items; the model it replaces
// is deleted when the view owned it.
template <typename R>
void populateList(QListView* view, const QList<std::shared_ptr<R>>& items)
{
    replaceModel(view, new MyQListModel<R>(items, view));
}

template <typename E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void populateList(QListView* view, const QList<E>& items)
{
    replaceModel(view, new MyQListModel<E>(items, view));
}

// The rows that the list's selection holds, each once, in ascending order.
QList<int> selectedRows(const QListView* view);

// Clears the selection, then selects the row of the first item equal to the
// given one; nothing when the list does not hold it or its model is not a
// MyQListModel.
template <typename T>
void select(QListView* view, const ItemSupport::Item<T>& item)
{
    view->clearSelection();
    const auto* model = dynamic_cast<const MyQListModel<T>*>(view->model());
    if (model == nullptr)
        return;
    const int row = model->indexOf(item);
    if (row >= 0)
        view->selectionModel()->select(model->index(row), QItemSelectionModel::Select);
}

// The item of the first selected row; none when nothing is selected or the
// model is not a list model.
template <typename T>
SelectedItem<T> selectedItem(const QListView* view)
{
    const auto* model = qobject_cast<const MyQAbstractListModel*>(view->model());
    const QList<int> rows = selectedRows(view);
    if (model == nullptr || rows.isEmpty())
        return SelectedItem<T>();
    return ItemSupport::fromVariant<T>(model->itemData(rows.first()));
}

// The items of every selected row in ascending row order; empty when
// nothing is selected or the model is not a list model.
template <typename T>
QList<ItemSupport::Item<T>> selectedItems(const QListView* view)
{
    QList<ItemSupport::Item<T>> items;
    const auto* model = qobject_cast<const MyQAbstractListModel*>(view->model());
    if (model == nullptr)
        return items;
    for (const int row : selectedRows(view)) {
        const SelectedItem<T> item = ItemSupport::fromVariant<T>(model->itemData(row));
        if (!item)
            continue;
        if constexpr (std::is_enum_v<T>)
            items.append(*item);
        else
            items.append(item);
    }
    return items;
}

// ---- tables ------------------------------------------------------------------

// Gives the view a new MyQTableModel over the rows and columns; the view's
// header set-up is left alone.
template <typename R>
MyQTableModel<R>* populateTable(QTableView* view, const QList<std::shared_ptr<R>>& rows, const TableColumns& columns)
{
    auto* model = new MyQTableModel<R>(rows, columns, view);
    replaceModel(view, model);
    return model;
}

// The record of the view's current row (current without being selected
// counts); none when there is no current index, the model is not a table
// model of records or the record is not a T.
template <typename R>
std::shared_ptr<R> selectedItem(const QTableView* view)
{
    const auto* model = qobject_cast<const MyQAbstractTableModel*>(view->model());
    const QModelIndex current = view->currentIndex();
    if (model == nullptr || !current.isValid() || current.row() >= model->size())
        return nullptr;
    return std::dynamic_pointer_cast<R>(model->record(current.row()));
}

// The records of the whole selected rows in the order the selection reports
// them; empty when nothing is selected or the model is not a table model.
template <typename R>
QList<std::shared_ptr<R>> selectedItems(const QTableView* view)
{
    QList<std::shared_ptr<R>> records;
    const auto* model = qobject_cast<const MyQAbstractTableModel*>(view->model());
    if (model == nullptr || view->selectionModel() == nullptr)
        return records;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
        if (std::shared_ptr<R> record = std::dynamic_pointer_cast<R>(model->record(index.row())))
            records.append(record);
    }
    return records;
}

// ---- dates -------------------------------------------------------------------

// What a date editor holds for "no date": its minimum, 1 January 1800
// 00:00 local time, below every date the program accepts, shown as an empty
// field. Every real date, 2 March 2000 included, is a date.
QDateTime emptyDateTime();

// None for none and for the empty value (compared to the second); any other
// value as the same local date and time of day.
std::optional<QDateTime> toDate(const std::optional<QDateTime>& value);
// None for none; otherwise the same local date and time. Never the empty value.
std::optional<QDateTime> toQDateTime(const std::optional<QDateTime>& value);

// The editor's date, none when it shows no date.
std::optional<QDateTime> dateOf(const QDateTimeEdit* editor);
// The same, for a date the user typed: throws ValidationException(refusal)
// when the editor shows another day than the one typed, which it does when
// the month or the year typed after the day lacks that day (31, then
// February).
std::optional<QDateTime> typedDateOf(const QDateTimeEdit* editor, TextKey refusal);
// Shows the date, or no date for none.
void showDate(QDateTimeEdit* editor, const std::optional<QDateTime>& value);

// What the dialog base does to every date editor, table, list, note and
// label of a new dialog, once each (a page shown inside another window
// keeps what its own construction gave it):
// - a date editor gets the calendar pop-up, the display format of the
//   language (ApplicationState::dateFormat for date editors, dateTimeFormat
//   for the others, read now) and the empty value as its minimum, and
//   takes what is typed as DateEditorTyping tells;
// - a table hides its row header, selects whole rows, keeps its column
//   header flat (no highlighted sections), lets Tab leave it, gives its
//   rows the height of a line of any script, and fits its columns
//   (fitColumns) after every fill of whatever model it holds;
// - a list gives its rows the same height;
// - a note (QPlainTextEdit) lets Tab move to the next field and, in a
//   right-to-left window, writes from the right edge;
// - in a right-to-left window a label aligned to the leading edge stays
//   there whatever the direction of its text (a Latin name, a "%"), and
//   the cells of tables and lists keep the order of a Latin text and show
//   a date or a date-time in the order of the window's date editors (the
//   text itself unchanged);
// - a number spin box shows the digits 0 to 9 in every language, as the
//   number line edits do;
// - in a right-to-left window date editors, spin boxes and number line
//   edits (those with an integer or decimal validator, set by initialize())
//   stand their text at the right, as the combo boxes do.
void prepareDateEditors(QWidget* root);
// The cells of the view as a prepared table or list lays them out.
void layOutCellsByTheirText(QAbstractItemView* view);
void prepareTables(QWidget* root);
void prepareTextEditors(QWidget* root);
void prepareLabels(QWidget* root);

// Every column as wide as its contents and header, resizable by the user,
// the last one stretching over the rest of the table.
void fitColumns(QTableView* table);

// The window's tab order, as a user reads its fields: each widget of the
// chain follows the one before it, and the first takes the focus when the
// window opens.
void orderTabs(std::initializer_list<QWidget*> chain);

// Makes the window as large as its texts need, never smaller: at least its
// layout's minimum size, and as high as its word-wrapped texts need at the
// window's width.
void growToFitTexts(QWidget* window);

// The tool bar's buttons take the focus from Tab like the other controls
// (a tool bar's own buttons take none) and run their command on Return,
// Enter or Space. For the buttons of the actions it holds now.
void reachFromTheKeyboard(QToolBar* toolBar);

// A progress bar in a right-to-left window shows its percentage, which the
// style draws in the background's colour on a mirrored bar.
void prepareProgressBars(QWidget* root);

// A scroll area that holds fields takes no focus of its own, which it
// would show no mark of: Tab moves from field to field, and the area
// scrolls to the one that takes the focus.
void prepareScrollAreas(QWidget* root);

// Gives the focus to the first enabled, visible field of the window's tab
// chain (never a button, a tab bar, a list or a table, whose first row the
// focus would make current) unless the window has chosen a field itself.
void focusFirstField(QWidget* window);

} // namespace Utilities
