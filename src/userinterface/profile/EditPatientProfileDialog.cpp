/*
 * Loads a patient into the form, lets the user change it there, and writes the form back to the
 * same Patient object before storing it. initialize() loads first and fills the views afterwards,
 * so the later methods can rely on a patient being present. Both ways of closing, closeEvent() and
 * reject(), go through mayClose(), and two flags keep the question from being asked when it is
 * already settled.
 */
#include "userinterface/profile/EditPatientProfileDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "enumeration/Choice.h"
#include "enumeration/Icon.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/UtilitiesGeneral.h"
#include "webservice/client/WebServiceClient.h"

#include <QCloseEvent>
#include <QScopedValueRollback>

EditPatientProfileDialog* EditPatientProfileDialog::open(qint64 patientId)
{
    EditPatientProfileDialog* dialog = nullptr;
    // When create() throws, the assignment never happens and the pointer stays null, which is what
    // the caller receives.
    operation([&dialog, patientId] { dialog = MyQDialog::create<EditPatientProfileDialog>(patientId); });
    return dialog;
}

void EditPatientProfileDialog::retranslateUi()
{
    setWindowTitle(Text::editPatientProfile.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(generalWidget), Text::general.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(medicalProblemsWidget), Text::medicalProblems.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(medicationsWidget), Text::medications.value_or(QString()));
    tabWidget->setTabText(tabWidget->indexOf(allergiesWidget), Text::allergies.value_or(QString()));
    yearsLabel->setText(Text::years.value_or(QString()));
    noteLabel->setText(Text::note.value_or(QString()));
    retranslateProfile();
    for (QPushButton* button : addButtons())
        button->setToolTip(Text::add.value_or(QString()));
    editButton->setText(Text::edit.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void EditPatientProfileDialog::initialize()
{
    editButton->setDefault(true);
    setWindowIcon(value(Icon::PATIENT_PROFILE));
    initializeProfile();
    editButton->setIcon(value(Icon::EDIT));
    cancelButton->setIcon(value(Icon::CANCEL));
    connect(editButton, &QPushButton::clicked, this, &EditPatientProfileDialog::editButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &EditPatientProfileDialog::cancelButtonClicked);
    tabWidget->setCurrentWidget(generalWidget);
    // A failure here ends the making of the window: no half-filled window
    // opens.
    loadPatient();
    populateViews();
}

void EditPatientProfileDialog::loadPatient()
{
    PatientSearch search;
    search.patientId = patientId;
    // The nested searches carry no criteria of their own; their presence asks for the patient's
    // lists along with the patient.
    search.patientSearch = std::make_shared<PatientSearch>();
    search.medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    search.medicationSearch = std::make_shared<MedicationSearch>();
    search.allergySearch = std::make_shared<AllergySearch>();
    if (standaloneMode()) {
        const QList<std::shared_ptr<Patient>> found = patientDAO->find(&search);
        if (!found.isEmpty())
            patient = found.first();
    } else {
        Payload envelope = payload();
        // The copy shares the nested search objects with the local search, so both modes ask for
        // the same things.
        envelope.patientSearch = std::make_shared<PatientSearch>(search);
        patient = webServiceClient->patient(envelope);
    }
    if (!patient)
        throw ValidationException(TextKey::patientNotSelected);
}

void EditPatientProfileDialog::populateViews()
{
    nameLabel->setText(patient->name.value_or(QString()));
    const bool hasAge = patient->birthDate.has_value();
    // Without a birth date the number and the word for years are both hidden, so the unit never
    // stands alone.
    if (hasAge)
        ageLabel->setText(QString::number(Utilities::yearsBetween(*patient->birthDate, QDateTime::currentDateTime())));
    ageLabel->setVisible(hasAge);
    yearsLabel->setVisible(hasAge);
    profileNotePlainTextEdit->setPlainText(patient->notes.value_or(QString()));
    populateProfile(*patient, false);
}

bool EditPatientProfileDialog::save()
{
    // An exception inside operation() skips the rest of the lambda, so saved stays false and the
    // closing question stays active. The form is copied into the patient before changePatient() is
    // called, because that call stores the object and not the widgets. An empty note is stored as
    // an empty text, not as none.
    bool saved = false;
    operation([this, &saved] {
        patient->notes = profileNotePlainTextEdit->toPlainText();
        updateProfile(*patient);
        changePatient(patient);
        showSuccessMessage(TextKey::patientEdited);
        skipSaveConfirmation = true;
        saved = true;
    });
    return saved;
}

void EditPatientProfileDialog::editButtonClicked()
{
    // A successful save has set skipSaveConfirmation, so this close() passes mayClose() without a
    // question.
    if (save())
        close();
}

void EditPatientProfileDialog::cancelButtonClicked()
{
    skipSaveConfirmation = true;
    close();
}

bool EditPatientProfileDialog::mayClose()
{
    // The flag is tested first, so no question appears after Cancel or a save. Any answer other
    // than OK closes without storing; OK closes only if save() gives true, so a failed save keeps
    // the window open with its input.
    if (skipSaveConfirmation || Utilities::showConfirmDialog(TextKey::unsavedChanges, true) != Choice::OK)
        return true;
    return save();
}

void EditPatientProfileDialog::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        // An ignored close event keeps the window open.
        event->ignore();
        return;
    }
    // The dialog's own closing ends in reject(), which must not ask again.
    const QScopedValueRollback<bool> answered(closingAnswered, true);
    // The flag is true only during this call and the rollback restores it even on an exception, so
    // a later Escape would ask again.
    ProfileForm::closeEvent(event);
}

void EditPatientProfileDialog::reject()
{
    // Escape arrives here without a close event and has to ask; a call from closeEvent() finds
    // closingAnswered set and goes straight on.
    if (closingAnswered || mayClose())
        ProfileForm::reject();
}
