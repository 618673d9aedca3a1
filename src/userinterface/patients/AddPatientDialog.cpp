/*
 * Turns an empty patient form into a new stored record. The shared form is set up first, the row
 * for choosing a patient is hidden because nobody stored is involved, and OK does the rest. That
 * whole click runs in one operation(), so a throw while reading, checking or storing skips the
 * message, the close and the observer.
 */
#include "userinterface/patients/AddPatientDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "enumeration/Icon.h"
#include "userinterface/profileitems/ProfileTable.h"
#include "webservice/client/WebServiceClient.h"

void AddPatientDialog::retranslateUi()
{
    PatientDialog::retranslateUi();
    setWindowTitle(Text::addPatient.value_or(QString()));
    okButton->setText(Text::add.value_or(QString()));
}

void AddPatientDialog::initialize()
{
    PatientDialog::initialize();
    setWindowIcon(value(Icon::PATIENT));
    connect(okButton, &QPushButton::clicked, this, &AddPatientDialog::okButtonClicked);
    patientLabel->hide();
    selectedPatientLabel->hide();
    choosePatientButton->hide();
    okButton->setIcon(value(Icon::ADD));
    populateViewsWithPatientProfile(Patient());
}

void AddPatientDialog::okButtonClicked()
{
    operation([this] {
        // Each click builds a new record, but the profile rows in it are the tables' own objects,
        // shared with an earlier try that failed.
        const std::shared_ptr<Patient> patient = createPatient();
        if (standaloneMode()) {
            storeUndoingProfileKeys(*patient, [this, &patient] { patientDAO->save(*patient); });
        } else {
            patient->validate();
            Payload envelope = payload();
            envelope.patient = patient;
            webServiceClient->addPatient(envelope);
        }
        showSuccessMessage(TextKey::patientAdded);
        close();
        if (callerObserver)
            callerObserver(patient);
    });
}
