/*
 * Fills the shared visit form from a stored record and writes the form back into that same record.
 * initialize loads it through loadPatientVisit, which leaves it in patientVisit; visitToStore
 * later updates that object from the form, and store sends it to the DAO or the web service. The
 * record must therefore be loaded before anything is stored, and a failed load ends initialize
 * with an exception.
 */
#include "userinterface/visits/EditPatientVisitDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/search/PatientSearch.h"
#include "database/search/PatientVisitSearches.h"
#include "enumeration/Icon.h"
#include "exception/ValidationException.h"
#include "utility/Logging.h"
#include "webservice/client/WebServiceClient.h"

namespace {

const Logging::Logger& log()
{
    static const Logging::Logger logger = Logging::logger("EditPatientVisitDialog");
    return logger;
}

} // namespace

EditPatientVisitDialog::EditPatientVisitDialog(qint64 patientVisitId, std::shared_ptr<Patient> patient)
    : patientVisitId(patientVisitId), givenPatient(std::move(patient))
{
}

void EditPatientVisitDialog::initialize()
{
    // The base goes first: filling the form needs the list models and unit boxes to exist, and the
    // icon set next replaces the one for OK.
    StoringPatientVisitDialog::initialize();
    okButton->setIcon(value(Icon::EDIT));
    loadPatientVisit();
}

void EditPatientVisitDialog::retranslateUi()
{
    StoringPatientVisitDialog::retranslateUi();
    setWindowTitle(Text::editPatientVisit.value_or(QString()));
    okButton->setText(Text::edit.value_or(QString()));
}

void EditPatientVisitDialog::loadPatientVisit()
{
    PatientVisitSearch search = PatientVisitSearches::withEveryList();
    search.patientVisitId = patientVisitId;
    if (standaloneMode()) {
        const QList<std::shared_ptr<PatientVisit>> found = patientVisitDAO->find(&search);
        if (!found.isEmpty())
            patientVisit = found.first();
    } else {
        Payload envelope = payload();
        envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>(search);
        patientVisit = webServiceClient->patientVisit(envelope);
    }
    // Both ways of loading meet here: an empty search result and a null answer from the web
    // service end in the same exception.
    if (!patientVisit) {
        log()->warn("The patient visit {} to edit was not found", patientVisitId);
        throw ValidationException(TextKey::errorOccurred);
    }
    // The opener's patient takes precedence. A search by the visit's patientId is made only
    // without one, and a visit with neither cannot be edited.
    std::shared_ptr<Patient> shown = givenPatient;
    if (!shown && patientVisit->patientId)
        shown = loadPatient(*patientVisit->patientId);
    if (!shown) {
        log()->warn("The patient of the patient visit {} to edit was not found", patientVisitId);
        throw ValidationException(TextKey::errorOccurred);
    }
    showPatient(shown);
    // The visit stays with its patient: updatePatientVisit writes the shown patient's id into the
    // record.
    choosePatientButton->hide();
    populateViewsWithPatientVisit(*patientVisit);
}

// Looks up the patient by id and returns null when there is none. It reads patientVisit, so that
// must be loaded already.
std::shared_ptr<Patient> EditPatientVisitDialog::loadPatient(qint64 patientId) const
{
    // The visit's own join already holds its patient when the store sent it.
    if (patientVisit->patient && patientVisit->patient->patientId == patientId)
        return patientVisit->patient;
    PatientSearch search;
    search.patientId = patientId;
    QList<std::shared_ptr<Patient>> found;
    if (standaloneMode()) {
        found = patientDAO->find(&search);
    } else {
        Payload envelope = payload();
        envelope.patientSearch = std::make_shared<PatientSearch>(search);
        found = webServiceClient->searchPatients(envelope);
    }
    return found.isEmpty() ? nullptr : found.first();
}

// Updates the loaded record in place instead of making a new one, so its id and whatever the form
// does not show are kept.
std::shared_ptr<PatientVisit> EditPatientVisitDialog::visitToStore()
{
    updatePatientVisit(*patientVisit);
    return patientVisit;
}

void EditPatientVisitDialog::store(PatientVisit& visit)
{
    if (standaloneMode()) {
        patientVisitDAO->change(visit);
        return;
    }
    Payload envelope = payload();
    // The envelope holds a shared pointer, while the visit comes as a reference, so a copy is made
    // for sending.
    envelope.patientVisit = std::make_shared<PatientVisit>(visit);
    webServiceClient->editPatientVisit(envelope);
}

TextKey EditPatientVisitDialog::successMessage() const
{
    return TextKey::patientVisitEdited;
}
