#pragma once

#include "userinterface/patients/PatientDialog.h"

#include <functional>

// Registers a new patient with the profile items entered in its tables:
// on the main computer through PatientDAO::save (which checks the record),
// on a client through addPatient after Patient::validate. On success the
// message comes first, then the dialog closes, then the observer (if any)
// is told the stored record. A failure keeps the dialog open as it was.
class AddPatientDialog final : public PatientDialog {
    Q_OBJECT

public:
    using Observer = std::function<void(const std::shared_ptr<Patient>&)>;

    void initialize() override;

protected:
    explicit AddPatientDialog(Observer callerObserver = Observer()) : callerObserver(std::move(callerObserver)) {}
    void retranslateUi() override;

private:
    friend class MyQDialog;

    void okButtonClicked();

    Observer callerObserver;
};
