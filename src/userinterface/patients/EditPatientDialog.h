#pragma once

#include "userinterface/patients/PatientDialog.h"

// Changes one stored patient: it loads the patient with his medical
// problems, medications and allergies when it is made (on the main
// computer through PatientDAO's nested searches, on a client through
// searchPatients) and stores the form with the removal lists through
// PatientDAO::change or editPatient. A patient that is no longer there
// makes the construction fail with patientNotSelected: no window opens.
class EditPatientDialog final : public PatientDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditPatientDialog(qint64 patientId) : patientId(patientId) {}
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void loadPatient();
    void updateUserInterface();
    void okButtonClicked();

    qint64 patientId;
    std::shared_ptr<Patient> patient;
};
