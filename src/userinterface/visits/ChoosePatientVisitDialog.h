#pragma once

#include "userinterface/visits/ChoosePatientVisitUI.h"

#include <QList>

#include <memory>

struct Patient;
struct PatientVisit;

// Picks one visit of a patient for editing: the user chooses the patient
// (or the opener gives one), the list shows that patient's visits newest
// first, and Next opens the edit dialog on the selected one. It stores
// nothing. No window of the program opens it; the developer tool does.
// Window thread only.
class ChoosePatientVisitDialog final : public ChoosePatientVisitUI {
    Q_OBJECT

public:
    void initialize() override;

    // Lists the patient's visits (through the user action runner).
    void retrievePatientVisits(const std::shared_ptr<Patient>& patient);

protected:
    ChoosePatientVisitDialog() = default;
    explicit ChoosePatientVisitDialog(std::shared_ptr<Patient> patient);
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void choosePatientButtonClicked();
    void choosePatientDialogFinished();
    void nextButtonClicked();
    void cancelButtonClicked();
    void searchPatientVisits();

    std::shared_ptr<Patient> givenPatient;
    std::shared_ptr<Patient> selectedPatient;
    QList<std::shared_ptr<Patient>> patientList;
};
