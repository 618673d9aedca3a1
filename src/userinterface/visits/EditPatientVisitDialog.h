#pragma once

#include "userinterface/visits/StoringPatientVisitDialog.h"

#include <memory>

// Changes a stored visit: building the dialog loads the visit with its five
// lists and the investigations' files in one search (and its patient, when
// the opener has none), and fills the form; OK writes the form back into
// that record and stores it with the items removed meanwhile (change on the
// main computer, editPatientVisit on a client). Building fails, and no
// window exists, when the visit or its patient is not found: the opener's
// user action shows it. Window thread only.
class EditPatientVisitDialog final : public StoringPatientVisitDialog {
    Q_OBJECT

public:
    void initialize() override;

protected:
    explicit EditPatientVisitDialog(qint64 patientVisitId, std::shared_ptr<Patient> patient = nullptr);
    void retranslateUi() override;

    std::shared_ptr<PatientVisit> visitToStore() override;
    void store(PatientVisit& visit) override;
    TextKey successMessage() const override;

private:
    friend class MyQDialog;

    void loadPatientVisit();
    std::shared_ptr<Patient> loadPatient(qint64 patientId) const;

    qint64 patientVisitId = 0;
    std::shared_ptr<Patient> givenPatient;
    std::shared_ptr<PatientVisit> patientVisit;
};
