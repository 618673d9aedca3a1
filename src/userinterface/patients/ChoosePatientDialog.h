#pragma once

#include "userinterface/framework/MyQAbstractTableModel.h"
#include "userinterface/patients/ChoosePatientUI.h"

#include <QList>

#include <memory>

struct Patient;

// The one patient picker: it searches on every edit of its text (a text
// with a digit 0-9 searches the numbers, any other the names) and hands
// the patient of the current row back in the caller's list, which it
// empties when it is made. OK and Cancel both simply close it; the caller
// tells a choice by the list alone. On the main computer the table reads
// the practice lazily, newest first (PatientsTableModel); on a client it
// holds what findPatientForSelection returns. Window thread only.
class ChoosePatientDialog final : public ChoosePatientUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit ChoosePatientDialog(QList<std::shared_ptr<Patient>>& patientsCollection);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void search();
    void searchPatients();
    void okButtonClicked();
    void cancelButtonClicked();

    TableColumns displayedFieldsMap;
    QList<std::shared_ptr<Patient>>& patientsCollection;
};
