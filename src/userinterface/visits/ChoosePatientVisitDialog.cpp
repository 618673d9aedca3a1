/*
 * Lets the user get from a patient to one of that patient's visits and on to its edit dialog. Each
 * way in, the patient given at creation or the one picked in the patient chooser, ends in
 * retrievePatientVisits, which notes the patient and runs searchPatientVisits. That asks the local
 * DAO in standalone mode or the web service otherwise, and fills the list. Next then hands the
 * chosen visit's id and the noted patient to the edit dialog, while this window stays open.
 */
#include "userinterface/visits/ChoosePatientVisitDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/search/PatientVisitSearch.h"
#include "enumeration/Icon.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "userinterface/visits/EditPatientVisitDialog.h"
#include "userinterface/visits/PatientVisitOrder.h"
#include "webservice/client/WebServiceClient.h"

ChoosePatientVisitDialog::ChoosePatientVisitDialog(std::shared_ptr<Patient> patient) : givenPatient(std::move(patient))
{
}

void ChoosePatientVisitDialog::retranslateUi()
{
    setWindowTitle(Text::chooseOwnPatientVisit.value_or(QString()));
    patientLabel->setText(Text::patient.value_or(QString()));
    // Taken from selectedPatient, as in retrievePatientVisits, so setting the texts again keeps
    // the chosen name on show.
    selectedPatientLabel->setText(selectedPatient ? selectedPatient->name.value_or(QString()) : QString());
    choosePatientButton->setText(Text::choose.value_or(QString()));
    patientVisitsLabel->setText(Text::patientVisits.value_or(QString()));
    nextButton->setText(Text::next.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void ChoosePatientVisitDialog::initialize()
{
    connect(choosePatientButton, &QPushButton::clicked, this, &ChoosePatientVisitDialog::choosePatientButtonClicked);
    connect(nextButton, &QPushButton::clicked, this, &ChoosePatientVisitDialog::nextButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChoosePatientVisitDialog::cancelButtonClicked);
    cancelButton->setIcon(value(Icon::CANCEL));
    nextButton->setDefault(true);
    resize(size().expandedTo(minimumSizeHint()));
    // A given patient is final: the visits are searched at once and the button for choosing
    // another patient disappears.
    if (givenPatient) {
        retrievePatientVisits(givenPatient);
        choosePatientButton->hide();
    }
}

void ChoosePatientVisitDialog::choosePatientButtonClicked()
{
    operation([this] {
        // The chooser is shown without waiting, so its result list has to be a member that
        // outlives this call. Clearing it first keeps an earlier choice from being taken for a new
        // one when the chooser is cancelled.
        patientList.clear();
        ChoosePatientDialog* chooser = MyQDialog::create<ChoosePatientDialog>(patientList);
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        connect(chooser, &QDialog::finished, this, &ChoosePatientVisitDialog::choosePatientDialogFinished);
        chooser->show();
    });
}

void ChoosePatientVisitDialog::choosePatientDialogFinished()
{
    if (!patientList.isEmpty())
        retrievePatientVisits(patientList.first());
}

void ChoosePatientVisitDialog::retrievePatientVisits(const std::shared_ptr<Patient>& patient)
{
    // Set before the search runs, because searchPatientVisits takes its patient from this member
    // and not from an argument.
    selectedPatient = patient;
    selectedPatientLabel->setText(patient ? patient->name.value_or(QString()) : QString());
    operation([this] { searchPatientVisits(); });
}

void ChoosePatientVisitDialog::searchPatientVisits()
{
    if (!selectedPatient)
        return;
    PatientVisitSearch search;
    search.patientId = selectedPatient->patientId;
    QList<std::shared_ptr<PatientVisit>> visits;
    if (standaloneMode()) {
        visits = patientVisitDAO->find(&search);
    } else {
        Payload envelope = payload();
        envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>(search);
        visits = webServiceClient->searchPatientVisits(envelope);
        // Set after each search on a client, so a patient without visits disables Next and a later
        // one with visits enables it again.
        nextButton->setEnabled(!visits.isEmpty());
        if (visits.isEmpty())
            showInformationMessage(TextKey::noPatientVisitsCanBeEdited);
    }
    populateList(patientVisitsListView, PatientVisitOrder::newestFirst(visits));
}

void ChoosePatientVisitDialog::nextButtonClicked()
{
    operation([this] {
        const QList<std::shared_ptr<PatientVisit>> selected = selectedItems<PatientVisit>(patientVisitsListView);
        const std::shared_ptr<PatientVisit> visit = selected.isEmpty() ? nullptr : selected.first();
        // A visit without an id counts as not selected, because the edit dialog loads its record
        // by that id.
        if (!visit || !visit->patientVisitId) {
            showErrorMessage(TextKey::patientVisitNotSelected);
            return;
        }
        // Creating the editor also loads the visit and can throw, which is why it happens inside
        // operation(). Passing the patient spares the editor a search for it.
        auto* editor = MyQDialog::create<EditPatientVisitDialog>(*visit->patientVisitId, selectedPatient);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    });
}

void ChoosePatientVisitDialog::cancelButtonClicked()
{
    close();
}
