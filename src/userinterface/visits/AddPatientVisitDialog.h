#pragma once

#include "userinterface/visits/StoringPatientVisitDialog.h"

#include <functional>
#include <memory>

// Records a new visit of one patient, fixed when the dialog is made: OK
// validates the form, stores the visit with all its items (the data access
// on the main computer, addPatientVisit on a client), tells the opener's
// call-back about the stored visit, shows the success message and closes.
// The opener shows the dialog without waiting for it. Window thread only.
class AddPatientVisitDialog final : public StoringPatientVisitDialog {
    Q_OBJECT

public:
    using Observer = std::function<void(const std::shared_ptr<PatientVisit>&)>;

    void initialize() override;

protected:
    explicit AddPatientVisitDialog(std::shared_ptr<Patient> patient, Observer callerObserver = {});
    void retranslateUi() override;

    std::shared_ptr<PatientVisit> visitToStore() override;
    void store(PatientVisit& visit) override;
    void afterStore(const std::shared_ptr<PatientVisit>& visit) override;
    TextKey successMessage() const override;

private:
    friend class MyQDialog;

    std::shared_ptr<Patient> givenPatient;
    Observer callerObserver;
};
