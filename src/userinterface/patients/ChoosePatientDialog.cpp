/*
 * Searches patients as the user types and hands the chosen one back through the caller's list. In
 * standalone mode search() fills the table at once on the window thread. On a client sendSearch()
 * starts a worker, whose answer is posted back to searchAnswered(), and that shows it, drops it or
 * waits. The two search flags are touched on the window thread alone, so they need no lock.
 */
#include "userinterface/patients/ChoosePatientDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/search/PatientSearch.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "userinterface/patients/PatientsTable.h"
#include "userinterface/patients/PatientsTableModel.h"
#include "webservice/client/WebServiceClient.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// One value for all choosers. It should not change while a request is under way: sendSearch() asks
// for a first page of this size and searchAnswered() gives the table the size again.
int pageRows = PatientsTableModel::defaultPageSize;

} // namespace

void ChoosePatientDialog::pageSize(int rows)
{
    pageRows = rows;
}

// Keeps a reference, not a copy, so the caller's list must outlive the dialog.
ChoosePatientDialog::ChoosePatientDialog(QList<std::shared_ptr<Patient>>& patientsCollection)
    : patientsCollection(patientsCollection)
{
}

void ChoosePatientDialog::retranslateUi()
{
    setWindowTitle(Text::choosePatient.value_or(QString()));
    searchLineEdit->setPlaceholderText(Text::nameOrIdentificationCardOrPhone.value_or(QString()));
    okButton->setText(Text::ok.value_or(QString()));
    cancelButton->setText(Text::cancel.value_or(QString()));
}

void ChoosePatientDialog::initialize()
{
    okButton->setDefault(true);
    setFocus();
    displayedFieldsMap = TableColumns{{QStringLiteral("name"), TextKey::name},
                                      {QStringLiteral("mobile"), TextKey::mobile},
                                      {QStringLiteral("cityDisplayName"), TextKey::city}};
    const std::shared_ptr<Settings> settings = ApplicationState::settings();
    if (settings && settings->language == value(Language::ARABIC)) {
        // A line edit takes this key as the switch to right-to-left text, so Arabic typing starts
        // from the right before anything has been entered.
        QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
        QCoreApplication::sendEvent(searchLineEdit, &direction);
    }
    // The table is filled before any typing, which needs the columns set above. On a client this
    // just sends the request, and the rows come later through the event loop.
    operation([this] { search(); });
    patientsCollection.clear();
    // textEdited comes from the user's typing alone, so text set by code would start no search.
    connect(searchLineEdit, &QLineEdit::textEdited, this, &ChoosePatientDialog::searchPatients);
    connect(okButton, &QPushButton::clicked, this, &ChoosePatientDialog::okButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ChoosePatientDialog::cancelButtonClicked);
    okButton->setIcon(value(Icon::OK));
    cancelButton->setIcon(value(Icon::CANCEL));
}

void ChoosePatientDialog::searchPatients()
{
    operation([this] { search(); });
}

void ChoosePatientDialog::search()
{
    if (!standaloneMode()) {
        // Every edit searches, but a request under way is not joined by one
        // per key: the latest text follows it.
        if (searchUnderWay)
            searchSuperseded = true;
        else
            sendSearch();
        return;
    }
    // The data access given here makes the table read locally, so no client search is passed.
    Utilities::populatePatientsTable(patientsTableView, Utilities::patientSearchFor(searchLineEdit->text()),
                                     displayedFieldsMap, patientDAO, nullptr, pageRows);
}

void ChoosePatientDialog::sendSearch()
{
    // The plain criteria travel beside the envelope's first-page search, because the table builds
    // its later pages from them.
    const PatientSearch criteria = Utilities::patientSearchFor(searchLineEdit->text());
    Payload envelope = payload();
    envelope.patientSearch = std::make_shared<PatientSearch>(PatientsTableModel::firstPageSearch(criteria, pageRows));
    // The worker may outlive the dialog, so it holds the client itself and carries the dialog as a
    // guarded pointer that it does not look into.
    const std::shared_ptr<WebServiceClient> client = webServiceClient;
    const QPointer<ChoosePatientDialog> dialog(this);
    // Set once the envelope is built: a throw before this point must not leave the dialog waiting
    // for an answer that never comes.
    searchUnderWay = true;
    searchSuperseded = false;
    ApplicationUtilities::executorService().start([client, envelope, criteria, dialog] {
        QList<std::shared_ptr<Patient>> patients;
        std::exception_ptr failure;
        // An exception must not leave a pool thread, so it is carried to the window thread as a
        // value.
        try {
            patients = client->findPatientForSelection(envelope);
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted to the application object, which is there even when the dialog has been closed.
        // The guarded pointer is tested on the window thread, where the dialog is also deleted, so
        // it cannot vanish between the test and the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [dialog, criteria, patients, failure] {
                if (dialog)
                    dialog->searchAnswered(criteria, patients, failure);
            },
            Qt::QueuedConnection);
    });
}

void ChoosePatientDialog::searchAnswered(const PatientSearch& criteria, const QList<std::shared_ptr<Patient>>& patients,
                                         const std::exception_ptr& failure)
{
    // A page of the table's list may be under way on this thread, its
    // request waiting in an event loop of its own that brought this answer:
    // the list is replaced only once that read is over, not under it.
    if (const auto* shown = qobject_cast<const PatientsTableModel*>(patientsTableView->model());
        shown && shown->reading()) {
        // The dialog is the timer's context, so closing it cancels the retry. searchUnderWay stays
        // true meanwhile, and text edited during the wait still marks this answer as superseded.
        QTimer::singleShot(10, this, [this, criteria, patients, failure] { searchAnswered(criteria, patients, failure); });
        return;
    }
    searchUnderWay = false;
    // With "a" sent and then "ab" and "abc" typed, both edits just set the flag; the answer to "a"
    // is dropped here and one request for "abc" follows.
    if (searchSuperseded) {
        // Neither the rows nor the failure of an older text are shown.
        operation([this] { sendSearch(); });
        return;
    }
    const std::shared_ptr<WebServiceClient> client = webServiceClient;
    // The failure is thrown again inside operation() so that it takes the same way as one of a
    // local search. The table is not reached then and keeps its rows.
    operation([&] {
        if (failure)
            std::rethrow_exception(failure);
        Utilities::populatePatientsTable(
            patientsTableView, criteria, patients, displayedFieldsMap,
            [client](const Payload& envelope) { return client->findPatientForSelection(envelope); }, pageRows);
    });
}

void ChoosePatientDialog::okButtonClicked()
{
    const std::shared_ptr<Patient> patient = selectedItem<Patient>(patientsTableView);
    // With no current row the dialog stays open and the list stays empty, so an empty list after
    // closing means that nothing was chosen.
    if (!patient) {
        showErrorMessage(TextKey::patientNotSelected);
        return;
    }
    patientsCollection.append(patient);
    close();
}

void ChoosePatientDialog::cancelButtonClicked()
{
    close();
}
