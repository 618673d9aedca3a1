/*
 * Loads one stored patient into the shared form and writes the form back over the same record on
 * OK. initialize() fixes the order: base set-up, load, general fields, then note and tables. The
 * loaded record is kept in patient, which the later steps and the OK click all use.
 */
#include "userinterface/patients/EditPatientDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "enumeration/Gender.h"
#include "enumeration/Icon.h"
#include "enumeration/MaritalStatus.h"
#include "exception/ValidationException.h"
#include "utility/Utilities.h"
#include "webservice/client/WebServiceClient.h"

void EditPatientDialog::retranslateUi()
{
    PatientDialog::retranslateUi();
    setWindowTitle(Text::editPatient.value_or(QString()));
    okButton->setText(Text::edit.value_or(QString()));
}

void EditPatientDialog::initialize()
{
    PatientDialog::initialize();
    setWindowIcon(value(Icon::PATIENT));
    connect(okButton, &QPushButton::clicked, this, &EditPatientDialog::okButtonClicked);
    okButton->setIcon(value(Icon::EDIT));
    // The base set-up must come first, since the combo boxes need their entries before
    // updateUserInterface() can select in them. A throw here leaves initialize() before any field
    // is filled.
    loadPatient();
    updateUserInterface();
    choosePatientButton->hide();
    populateViewsWithPatientProfile(*patient);
}

void EditPatientDialog::loadPatient()
{
    PatientSearch search;
    search.patientId = patientId;
    // These nested searches carry no criteria of their own; they are set so that the profile items
    // come along with the patient for the three tables.
    search.medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    search.medicationSearch = std::make_shared<MedicationSearch>();
    search.allergySearch = std::make_shared<AllergySearch>();
    QList<std::shared_ptr<Patient>> found;
    if (standaloneMode()) {
        found = patientDAO->find(&search);
    } else {
        Payload envelope = payload();
        envelope.patientSearch = std::make_shared<PatientSearch>(search);
        found = webServiceClient->searchPatients(envelope);
    }
    if (found.isEmpty() || !found.first())
        throw ValidationException(TextKey::patientNotSelected);
    patient = found.first();
}

void EditPatientDialog::updateUserInterface()
{
    selectedPatientLabel->setText(patient->name.value_or(QString()));
    nameLineEdit->setText(patient->name.value_or(QString()));
    select(genderComboBox, Utilities::enumConstant<Gender>(patient->gender));
    identificationCardLineEdit->setText(patient->identificationCard.value_or(QString()));
    emailLineEdit->setText(patient->email.value_or(QString()));
    telephoneLineEdit->setText(patient->telephone.value_or(QString()));
    mobileLineEdit->setText(patient->mobile.value_or(QString()));
    {
        // Choosing the stored city is no choice of the "add new" entry.
        const QSignalBlocker blocker(cityComboBox);
        // The base class has already connected this signal to the offer of a new city. The blocker
        // silences it for this block alone, so the user's own choices still reach the slot.
        initializeCity(patient->cityPresetId);
    }
    addressLineEdit->setText(patient->address.value_or(QString()));
    Utilities::showDate(birthDateEdit, Utilities::toQDateTime(patient->birthDate));
    select(maritalStatusComboBox, Utilities::enumConstant<MaritalStatus>(patient->maritalStatus));
}

void EditPatientDialog::okButtonClicked()
{
    operation([this] {
        if (!patient)
            throw ValidationException(TextKey::patientNotSelected);
        // The form is written into the loaded record itself, so what the form does not cover keeps
        // its stored value. After a failed save the record holds the typed values, and the next
        // click writes them all again.
        updatePatient(*patient);
        changePatient(patient);
        showSuccessMessage(TextKey::patientEdited);
        close();
    });
}
