#pragma once

#include "bean/ApplicationState.h"
#include "enumeration/Icon.h"
#include "enumeration/PresetType.h"
#include "enumeration/TextKey.h"
#include "userinterface/framework/MyQDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QList>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

// What the add and edit dialogs of the five kinds of visit item share. An
// add dialog builds a new record from its form, validates it and puts it
// into the opener's list; an edit dialog changes the opener's record. None
// of them stores anything: the visit editor stores the visit with its items.
//
// An edit works on a copy of the record and hands the values to the
// opener's record only when the copy passes its checks, so that a failed OK
// followed by Cancel leaves the record as it was (the row keeps its preset,
// text or instruction).
//
// Window thread only.
namespace VisitItemFrame {

// The variant's OK button: its clicked signal to the slot and its picture.
void prepareOkButton(QPushButton* okButton, Icon icon, const std::function<void()>& slot);
// The variant's window title and the text of its OK button.
void retranslateVariant(QDialog* dialog, QPushButton* okButton, TextKey title, TextKey okText);

// An edit dialog's choice of the record's preset, of the type's cache
// (ApplicationUtilities::selectPreset): the empty entry when the record
// names no preset; a preset that this computer has not cached is looked up
// again or kept under the record's own name, never dropped.
void selectPreset(QComboBox* comboBox, PresetType type, const std::optional<qint64>& presetId,
                  const std::optional<QString>& name);
// The id of the preset of the box's current entry; none for the empty
// entry, for no current entry and for the "add new" entry.
std::optional<qint64> selectedPresetId(const QComboBox* comboBox);

template <typename R>
std::shared_ptr<R> plainCopy(const R& original)
{
    return std::make_shared<R>(original);
}

template <typename R>
void plainAssign(R& original, const R& edited)
{
    original = edited;
}

// OK of an add dialog: the new record, its checks, into the collection, and
// the dialog closes. A failed check is shown and the dialog stays open with
// the collection unchanged.
template <typename R>
void addItem(QDialog* dialog, const std::function<std::shared_ptr<R>()>& createRecord,
             QList<std::shared_ptr<R>>& collection)
{
    MyQDialog::operation([&] {
        const std::shared_ptr<R> record = createRecord();
        record->validate();
        collection.append(record);
        dialog->close();
    });
}

// OK of an edit dialog: the form into a copy of the record, the copy's
// checks, then the copy's values into the record itself, and the dialog
// closes. A failed check is shown, the dialog stays open and the record is
// untouched. copy and commit are for records whose parts are shared objects
// of their own (the files of an investigation).
template <typename R>
void editItem(QDialog* dialog, R& original, const std::function<void(R&)>& updateRecord,
              const std::function<std::shared_ptr<R>(const R&)>& copy = plainCopy<R>,
              const std::function<void(R&, const R&)>& commit = plainAssign<R>)
{
    MyQDialog::operation([&] {
        const std::shared_ptr<R> edited = copy(original);
        updateRecord(*edited);
        edited->validate();
        commit(original, *edited);
        dialog->close();
    });
}

} // namespace VisitItemFrame
