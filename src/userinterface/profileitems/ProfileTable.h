#pragma once

#include "database/model/Patient.h"
#include "enumeration/TextKey.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/MyQTableModel.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/profileitems/ProfileItemDialogs.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>

// One table of a patient's profile (medical problems, medications or
// allergies) in a window that edits the profile without storing it: the
// rows are the window's own record objects, the add and edit dialogs of
// the kind hand records back into them, and a removed row that was stored
// goes into the window's removal list, which the patient carries to its
// save. The windows run add and edit inside their user-action runner.
// Window thread only.
template <class Kind>
struct ProfileTable {
    using Record = typename Kind::Record;
    using Rows = QList<std::shared_ptr<Record>>;

    // The columns fit their contents as in every table of the program;
    // the rows grow to show a note of several lines.
    static void refit(QTableView* view)
    {
        Utilities::fitColumns(view);
        view->resizeRowsToContents();
    }

    // A model over a copy of the rows (none when they are missing), set on
    // the view. With buttons given, they stay disabled until a row is
    // current.
    static MyQTableModel<Record>* populate(QTableView* view, const std::optional<Rows>& rows, const TableColumns& columns,
                                           QPushButton* editButton = nullptr, QPushButton* removeButton = nullptr)
    {
        MyQTableModel<Record>* model = Utilities::populateTable(view, rows.value_or(Rows()), columns);
        refit(view);
        if (editButton != nullptr && removeButton != nullptr) {
            editButton->setEnabled(false);
            removeButton->setEnabled(false);
            QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, editButton,
                             [editButton, removeButton] {
                                 editButton->setEnabled(true);
                                 removeButton->setEnabled(true);
                             });
        }
        return model;
    }

    // Runs the add dialog; a confirmed one appends its record. Cancel adds
    // nothing.
    static void add(QTableView* view, MyQTableModel<Record>* model)
    {
        Rows added;
        const std::unique_ptr<AddProfileItemDialog<Kind>> dialog(MyQDialog::create<AddProfileItemDialog<Kind>>(added));
        dialog->exec();
        if (added.isEmpty())
            return;
        model->add(added.first());
        refit(view);
    }

    // Runs the edit dialog over the current row's record, which it changes
    // in place; the table shows the record again however the dialog ended.
    // No current row: selectItemFirst.
    static void edit(QTableView* view)
    {
        auto* model = dynamic_cast<MyQTableModel<Record>*>(view->model());
        const std::shared_ptr<Record> record = Utilities::selectedItem<Record>(view);
        if (model == nullptr || !record)
            throw ValidationException(TextKey::selectItemFirst);
        Rows edited{record};
        {
            const std::unique_ptr<EditProfileItemDialog<Kind>> dialog(
                MyQDialog::create<EditProfileItemDialog<Kind>>(edited));
            dialog->exec();
        }
        model->changed();
        refit(view);
    }

    // Takes the current row out, without a question; a stored record joins
    // the removals, one added in the window simply goes. No current row:
    // nothing.
    static void remove(QTableView* view, Rows& removals)
    {
        auto* model = dynamic_cast<MyQTableModel<Record>*>(view->model());
        const std::shared_ptr<Record> record = Utilities::selectedItem<Record>(view);
        if (model == nullptr || !record)
            return;
        model->remove(record);
        if (Kind::key(*record) && !removals.contains(record))
            removals.append(record);
    }
};

// The four columns of a profile table: the item's name under nameHeader,
// then its start date, end date and note. kind names the record in its
// date properties ("MedicalProblem": "displayMedicalProblemStartDate").
TableColumns profileItemColumns(TextKey nameHeader, const QString& kind);

// Runs a save of the patient with its profile on the main computer. When it
// fails, the transaction was rolled back: the keys that it gave the patient
// (when he was new) and his new items name nothing, so they are taken back,
// and the next save stores everything; then the failure goes on.
void storeUndoingProfileKeys(Patient& patient, const std::function<void()>& save);

// Runs the template chooser of the profile note modally; the texts chosen
// are appended to the note as a new paragraph, after its text.
void chooseProfileNoteTemplates(QPlainTextEdit* note);
