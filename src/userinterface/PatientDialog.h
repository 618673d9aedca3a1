#pragma once

#include "database/model/Patient.h"
#include "userinterface/PatientUI.h"
#include "userinterface/component/MyQTableModel.h"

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
class PatientDialog : public PatientUI {
    Q_OBJECT

public:
    void initialize() override;

    // A new patient filled from the form.
    virtual std::shared_ptr<Patient> createPatient();
    // Selects the cached city of that id, or the empty entry.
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

    // Runs a save of the patient. When it fails, the keys that it gave the
    // patient and its new items are taken back (the transaction was rolled
    // back, so they name nothing), so that the next OK stores everything;
    // then the failure goes on to the caller.
    static void storeUndoingKeys(Patient& patient, const std::function<void()>& save);

    QList<std::shared_ptr<MedicalProblem>> medicalProblemsToRemove;
    QList<std::shared_ptr<Medication>> medicationsToRemove;
    QList<std::shared_ptr<Allergy>> allergiesToRemove;
    MyQTableModel<MedicalProblem>* medicalProblemsTableModel = nullptr;
    MyQTableModel<Medication>* medicationsTableModel = nullptr;
    MyQTableModel<Allergy>* allergiesTableModel = nullptr;

private:
    void patientProfileTemplatesObserver(const QString& text);
    void populateCities();

    void cityComboBoxCurrentIndexChanged();
    void profileNoteTemplatesButtonClicked();
    void addMedicalProblemButtonClicked();
    void editMedicalProblemButtonClicked();
    void removeMedicalProblemButtonClicked();
    void addMedicationButtonClicked();
    void editMedicationButtonClicked();
    void removeMedicationButtonClicked();
    void addAllergyButtonClicked();
    void editAllergyButtonClicked();
    void removeAllergyButtonClicked();
    void cancelButtonClicked();
};
