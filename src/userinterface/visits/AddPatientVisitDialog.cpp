/*
 * Adds a new visit for a patient fixed by the opener. The form is turned into a record by
 * visitToStore(), store() sends it to the local database or to the web service depending on
 * standaloneMode(), and afterStore() passes the visit to the opener's observer.
 */
#include "userinterface/visits/AddPatientVisitDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "enumeration/Icon.h"
#include "webservice/client/WebServiceClient.h"

AddPatientVisitDialog::AddPatientVisitDialog(std::shared_ptr<Patient> patient, Observer callerObserver)
    : givenPatient(std::move(patient)), callerObserver(std::move(callerObserver))
{
}

void AddPatientVisitDialog::initialize()
{
    StoringPatientVisitDialog::initialize();
    okButton->setIcon(value(Icon::ADD));
    // The base initialize() must have built the form before the patient is shown in it.
    showPatient(givenPatient);
    choosePatientButton->hide();
}

void AddPatientVisitDialog::retranslateUi()
{
    StoringPatientVisitDialog::retranslateUi();
    setWindowTitle(Text::addPatientVisit.value_or(QString()));
    okButton->setText(Text::add.value_or(QString()));
}

std::shared_ptr<PatientVisit> AddPatientVisitDialog::visitToStore()
{
    return createPatientVisit();
}

void AddPatientVisitDialog::store(PatientVisit& visit)
{
    if (standaloneMode()) {
        patientVisitDAO->save(visit);
        return;
    }
    Payload envelope = payload();
    // The envelope takes a shared pointer while visit is only a reference, so the service is given
    // a copy.
    envelope.patientVisit = std::make_shared<PatientVisit>(visit);
    webServiceClient->addPatientVisit(envelope);
}

void AddPatientVisitDialog::afterStore(const std::shared_ptr<PatientVisit>& visit)
{
    // The opener may pass no observer, and calling an empty std::function would throw.
    if (callerObserver)
        callerObserver(visit);
}

TextKey AddPatientVisitDialog::successMessage() const
{
    return TextKey::patientVisitAdded;
}
