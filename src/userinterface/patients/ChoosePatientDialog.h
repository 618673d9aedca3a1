#pragma once

#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/patients/ChoosePatientUI.h"

#include <QList>

#include <exception>
#include <memory>

struct Patient;
struct PatientSearch;

// The one patient picker: it searches on every edit of its text (a text
// with a digit 0-9 searches the numbers, any other the names) and hands
// the patient of the current row back in the caller's list, which it
// empties when it is made. OK and Cancel both simply close it; the caller
// tells a choice by the list alone. The table reads the patients lazily,
// newest first (PatientsTableModel), on the main computer through the data
// access and on a client through findPatientForSelection.
//
// On a client the first page of each search is asked for on the worker
// pool, so that typing goes on while the main computer answers. One request
// is under way at a time: text edited meanwhile supersedes it, its answer
// is dropped when it comes, and the latest text is sent then; so only the
// answer to the latest text is shown. Window thread only.
class ChoosePatientDialog final : public ChoosePatientUI {
    Q_OBJECT

public:
    void initialize() override;

    // The rows the chooser reads at a time.
    static void pageSize(int rows);

protected:
    explicit ChoosePatientDialog(QList<std::shared_ptr<Patient>>& patientsCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void search();
    void searchPatients();
    // Sends the search of the current text to the main computer (client).
    void sendSearch();
    // The answer to the request sent for the criteria, or its failure.
    void searchAnswered(const PatientSearch& criteria, const QList<std::shared_ptr<Patient>>& patients,
                        const std::exception_ptr& failure);
    void okButtonClicked();
    void cancelButtonClicked();

    TableColumns displayedFieldsMap;
    QList<std::shared_ptr<Patient>>& patientsCollection;
    // A request of the client's search is under way.
    bool searchUnderWay = false;
    // The text was edited since that request was sent.
    bool searchSuperseded = false;
};
