#pragma once

#include "database/model/Patient.h"
#include "userinterface/profile/EditPatientProfileUI.h"
#include "userinterface/profileitems/ProfileForm.h"

#include <memory>

class QCloseEvent;

// Edits one patient's profile: the note (with its templates) and the
// medical problems, medications and allergies. The patient is loaded with
// his three lists when the window is made (on the main computer through
// PatientDAO's nested searches, on a client through the web service's
// "patient"); a patient who is not there makes the making fail with
// patientNotSelected. Adding, editing and removing rows changes only the
// window; the edit button stores the whole profile in one call
// (PatientDAO::change or editPatient). Closing the window in any other way
// than by Cancel or a successful save (the close box, Escape) asks
// unsavedChanges, Yes first; Yes saves and closes only when the save
// succeeded. A failed save leaves the window as it was, with nothing
// stored and no key of its own left on the new items, ready for another
// try.
// Window thread only.
class EditPatientProfileDialog final : public ProfileForm<EditPatientProfileUI> {
    Q_OBJECT

public:
    void initialize() override;

    // Makes the window for the patient inside the user-action runner: a
    // failure (no such patient, an unreachable main computer) is shown to
    // the user and gives none. The caller owns the window and shows it.
    static EditPatientProfileDialog* open(qint64 patientId);

protected:
    explicit EditPatientProfileDialog(qint64 patientId) : patientId(patientId) {}
    void retranslateUi() override;
    void closeEvent(QCloseEvent* event) override;
    // Escape asks the closing question too.
    void reject() override;

private:
    friend class MyQDialog;

    void loadPatient();
    void populateViews();
    // Stores the profile as the window shows it and says so; false (after
    // the failure's message) when it was refused or failed.
    bool save();
    // The closing question: true when the window may close (No, or Yes and
    // a successful save); Cancel and a successful save skip it.
    bool mayClose();

    void editButtonClicked();
    void cancelButtonClicked();

    qint64 patientId;
    std::shared_ptr<Patient> patient;
    // Set by Cancel and by a successful save: closing then asks nothing.
    bool skipSaveConfirmation = false;
    // While the window closes after the question was answered.
    bool closingAnswered = false;
};
