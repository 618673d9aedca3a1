#pragma once

#include "userinterface/investigations/ViewInvestigationsUI.h"

#include <QList>

#include <memory>

struct Patient;

// Exports the files of a patient's investigations of one type in a date
// range into a folder: it checks the input and hands the search and the
// folder to ApplicationUtilities::downloadInvestigations, then closes. It
// stores nothing. Made with a patient (the patients page: the patient is set
// and cannot be changed) or without one (a Choose button opens the patient
// chooser). Window thread only.
class ViewInvestigationsDialog : public ViewInvestigationsUI {
    Q_OBJECT

public:
    void initialize() override;

protected:
    ViewInvestigationsDialog() = default;
    explicit ViewInvestigationsDialog(std::shared_ptr<Patient> patient);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void choosePatientButtonClicked();
    void choosePatientDialogFinished();
    void chooseLocationButtonClicked();
    void viewButtonClicked();
    void cancelButtonClicked();
    void showSelectedPatient();

    std::shared_ptr<Patient> selectedPatient;
    QList<std::shared_ptr<Patient>> patientList;
};
