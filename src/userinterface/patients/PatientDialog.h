#pragma once

#include "database/model/Patient.h"
#include "userinterface/patients/PatientUI.h"
#include "userinterface/profileitems/ProfileForm.h"

#include <functional>
#include <memory>
#include <optional>

// The logic that the add- and edit-patient dialogs share: the general
// fields, the note with its templates, the city list with its "add new"
// entry, and the three profile tables (medical problems, medications,
// allergies) edited through the profile item dialogs. It stores nothing:
// the derived dialog connects OK and stores the record that updatePatient
// fills. Stored items removed from a table are kept in the matching
// removal list, which the record carries to the save.
// Window thread only.
class PatientDialog : public ProfileForm<PatientUI> {
    Q_OBJECT

public:
    void initialize() override;

    // A new patient filled from the form.
    virtual std::shared_ptr<Patient> createPatient();
    // Selects the city of that id (ApplicationUtilities::selectPreset: one
    // this computer has not cached is looked up again or kept, never
    // dropped), or the empty entry for none.
    virtual void initializeCity(const std::optional<qint64>& cityPresetId);
    // The note and the three tables from the patient (the General tab is
    // left alone); the tables' edit and remove buttons start disabled.
    virtual void populateViewsWithPatientProfile(const Patient& patient);
    // The preset of the current city entry; none for the empty entry.
    virtual std::shared_ptr<Preset> selectedCity();
    // Copies the form into the record: texts as typed, the tables' rows (the
    // same objects) and the removal lists.
    virtual void updatePatient(Patient& patient);

protected:
    PatientDialog() = default;
    void retranslateUi() override;

private:
    void populateCities();

    void cityComboBoxCurrentIndexChanged();
    void cancelButtonClicked();
};
