/*
 * Carries a visit from the form into storage and decides when the window may close. OK, the title
 * bar and Escape all lead to save(), the latter two through the close question in mayClose(). The
 * skipSaveConfirmation flag ties these paths together: once it is set, by a successful store or an
 * answered question, closing neither asks nor stores again. Subclasses supply the visit, the way
 * to store it and the success message.
 */
#include "userinterface/visits/StoringPatientVisitDialog.h"

#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Treatment.h"
#include "enumeration/Choice.h"
#include "enumeration/Icon.h"
#include "userinterface/framework/RolledBackKeys.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/Logging.h"

#include <QCloseEvent>

#include <exception>

namespace {

// What a store on the main computer gives the visit and its new items (and
// the new files of its investigations) before its transaction commits.
RolledBackKeys keysGivenBy(PatientVisit& visit)
{
    RolledBackKeys keys;
    // A visit that already has an id is being edited and keeps its id and creation date even when
    // the store fails.
    if (!visit.patientVisitId)
        keys.clearOnFailure(visit, &PatientVisit::patientVisitId, &PatientVisit::visitCreationDate);
    keys.clearNewOnFailure(visit.complaints, &Complaint::complaintId, &Complaint::patientId,
                           &Complaint::patientVisitId);
    keys.clearNewOnFailure(visit.investigations, &Investigation::investigationId, &Investigation::patientId,
                           &Investigation::patientVisitId);
    if (visit.investigations) {
        // Files are registered for stored investigations as well as new ones, since a new file can
        // be added to either. Null entries are skipped.
        for (const std::shared_ptr<Investigation>& investigation : *visit.investigations) {
            if (investigation)
                keys.clearNewOnFailure(investigation->investigationFiles, &InvestigationFile::investigationFileId,
                                       &InvestigationFile::investigationId);
        }
    }
    keys.clearNewOnFailure(visit.diagnoses, &Diagnosis::diagnosisId, &Diagnosis::patientId,
                           &Diagnosis::patientVisitId);
    keys.clearNewOnFailure(visit.treatments, &Treatment::treatmentId, &Treatment::patientId,
                           &Treatment::patientVisitId);
    keys.clearNewOnFailure(visit.prescriptions, &Prescription::prescriptionId, &Prescription::patientId,
                           &Prescription::patientVisitId);
    return keys;
}

} // namespace

void StoringPatientVisitDialog::initialize()
{
    PatientVisitDialog::initialize();
    doctorLabel->hide();
    doctorComboBox->hide();
    setWindowIcon(value(Icon::PATIENT_VISIT));
    connect(okButton, &QPushButton::clicked, this, &StoringPatientVisitDialog::okButtonClicked);
    okButton->setDefault(true);
}

void StoringPatientVisitDialog::okButtonClicked()
{
    // After a failed save the window stays open with the user's input, so that OK can be pressed
    // again.
    if (save())
        close();
}

bool StoringPatientVisitDialog::save()
{
    // Stays null unless building, validating and storing all succeed, because it is assigned as
    // the last step of the operation. The test below relies on that to tell success from failure.
    std::shared_ptr<PatientVisit> stored;
    operation([this, &stored] {
        const std::shared_ptr<PatientVisit> visit = visitToStore();
        visit->validate();
        // A store that failed was rolled back: the retry must insert the new
        // items again, not take them for stored ones.
        keysGivenBy(*visit).run([this, &visit] { store(*visit); });
        stored = visit;
    });
    if (!stored)
        return false;
    // Stored: from here on the dialog must not store the visit again.
    skipSaveConfirmation = true;
    try {
        afterStore(stored);
    } catch (const std::exception& failure) {
        static const Logging::Logger log = Logging::logger("StoringPatientVisitDialog");
        Logging::error(*log, QStringLiteral("A step after storing a patient visit failed"), failure);
    } catch (...) {
        // Catches what does not derive from std::exception, so that such a failure cannot skip the
        // success message and the return of true either.
        static const Logging::Logger log = Logging::logger("StoringPatientVisitDialog");
        Logging::error(*log, QStringLiteral("A step after storing a patient visit failed"), std::current_exception());
    }
    showSuccessMessage(successMessage());
    return true;
}

void StoringPatientVisitDialog::afterStore(const std::shared_ptr<PatientVisit>&)
{
}

bool StoringPatientVisitDialog::mayClose()
{
    // The order of the tests matters: the question appears only while the flag is unset, and
    // save() runs only after the answer OK. If that save fails, the window stays open and the flag
    // stays unset, so the next attempt to close asks again. Any other answer lets the window close
    // without storing.
    if (!skipSaveConfirmation && Utilities::showConfirmDialog(TextKey::unsavedChanges, true) == Choice::OK
        && !save())
        return false;
    // QDialog's own close handling calls reject(), which comes back here; with the flag set, the
    // second call returns true at once instead of asking twice.
    skipSaveConfirmation = true;
    return true;
}

void StoringPatientVisitDialog::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    PatientVisitDialog::closeEvent(event);
}

void StoringPatientVisitDialog::reject()
{
    if (mayClose())
        PatientVisitDialog::reject();
}
