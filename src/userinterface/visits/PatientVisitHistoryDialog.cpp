/*
 * Searches patient visits by patient and date range, shows them in a table, and opens the windows
 * or the download that act on one visit. Each search ends in searchButtonClicked(), which reads
 * the combo box and the two date fields, so code that wants a particular search sets those first.
 * initialize() creates the actions before the menu and the toolbar that share them, and with a
 * fixed patient it goes on to search at once. The actions on a row get their visit from
 * takeCurrentPatientVisit(). The register of one-patient windows and the page size are static,
 * shared by all instances.
 */
#include "userinterface/visits/PatientVisitHistoryDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/search/InvestigationSearch.h"
#include "database/search/PatientVisitSearch.h"
#include "enumeration/Icon.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/investigations/ApplicationUtilitiesDownload.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "userinterface/visits/AddPatientVisitDialog.h"
#include "userinterface/visits/EditPatientVisitDialog.h"
#include "userinterface/visits/PatientVisitOrder.h"
#include "userinterface/visits/PatientVisitViewDialog.h"
#include "userinterface/visits/PatientVisitsTableModel.h"
#include "webservice/client/WebServiceClient.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <algorithm>

namespace {

// Windows made for a fixed patient, registered at the end of initialize(). A QPointer turns null
// when its window is destroyed, so a closed window may leave a null entry here until
// closePatientWindows() empties the list.
QList<QPointer<PatientVisitHistoryDialog>>& patientWindows()
{
    static QList<QPointer<PatientVisitHistoryDialog>> windows;
    return windows;
}

// Handed to the table model when a search builds one that loads in slices; the other searches do
// not use it.
int pageRows = PatientVisitsTableModel::defaultPageSize;

// Shows a window made by the action, deleted when it closes.
void showOwnWindow(QDialog* window)
{
    // show() returns at once and the action ends while the window is still open, so no local owner
    // could hold it: Qt frees it on closing.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

// The patient decides the role: initialize() tests it, and a null pointer gives the same page as
// the default constructor.
PatientVisitHistoryDialog::PatientVisitHistoryDialog(std::shared_ptr<Patient> patient)
    : selectedPatient(std::move(patient))
{
}

void PatientVisitHistoryDialog::pageSize(int rows)
{
    pageRows = rows;
}

void PatientVisitHistoryDialog::closePatientWindows()
{
    // The register is copied and emptied before anything is closed, so the loop walks a list that
    // nothing set off by close() can change, and a second call finds no windows.
    const QList<QPointer<PatientVisitHistoryDialog>> windows = patientWindows();
    patientWindows().clear();
    for (const QPointer<PatientVisitHistoryDialog>& window : windows) {
        if (window) {
            window->close();
            // close() alone only hides a window that lacks Qt::WA_DeleteOnClose. deleteLater()
            // frees it once control is back in the event loop, not while its own code may still be
            // running.
            window->deleteLater();
        }
    }
}

void PatientVisitHistoryDialog::retranslateUi()
{
    // The texts are optional values; one that is absent shows as an empty string.
    setWindowTitle(Text::patientVisitHistory.value_or(QString()));
    addPatientVisitButton->setText(Text::newPatientVisit.value_or(QString()));
    fromVisitDateLabel->setText(Text::patientVisitDateFrom.value_or(QString()));
    fromDateTimeEdit->setDisplayFormat(ApplicationState::dateTimeFormat());
    toLabel->setText(Text::to.value_or(QString()));
    toDateTimeEdit->setDisplayFormat(ApplicationState::dateTimeFormat());
    searchButton->setToolTip(Text::search.value_or(QString()));
    // The button shows only the icon set in initialize(); its name appears in the tooltip.
    searchButton->setText(QString());
    patientLabel->setText(Text::patient.value_or(QString()));
    choosePatientButton->setText(Text::choose.value_or(QString()));
}

void PatientVisitHistoryDialog::initialize()
{
    addPatientVisitButton->setDefault(true);
    connect(addPatientVisitButton, &QPushButton::clicked, this,
            &PatientVisitHistoryDialog::addPatientVisitButtonClicked);
    patientVisitsTableView->verticalHeader()->hide();
    patientVisitsTableView->horizontalHeader()->setHighlightSections(false);
    patientVisitsTableView->horizontalHeader()->setStretchLastSection(true);
    // Pairs a property path of the visit with the key of its column heading. Both ways of filling
    // the table use it, so it has to be set before the first search.
    displayedColumnsLinkedHashMap = {{QStringLiteral("patient.name"), TextKey::patient},
                                     {QStringLiteral("displayDate"), TextKey::patientVisitDate},
                                     {QStringLiteral("notes"), TextKey::note}};
    // The range methods set only the date, which leaves the time part alone, so both bounds stay
    // at midnight unless the user edits them.
    fromDateTimeEdit->setTime(QTime(0, 0));
    toDateTimeEdit->setTime(QTime(0, 0));
    setOneMonthRange();
    populatePatientComboBox();
    connect(choosePatientButton, &QPushButton::clicked, this, &PatientVisitHistoryDialog::choosePatientButtonClicked);
    connect(searchButton, &QPushButton::clicked, this, &PatientVisitHistoryDialog::searchButtonClicked);

    editPatientVisitAction = new QAction(value(Icon::EDIT_PATIENT_VISIT), Text::editPatientVisit.value_or(QString()), this);
    connect(editPatientVisitAction, &QAction::triggered, this,
            &PatientVisitHistoryDialog::editPatientVisitActionTriggered);
    viewPatientVisitAction = new QAction(value(Icon::PATIENT_VISIT), Text::viewPatientVisit.value_or(QString()), this);
    connect(viewPatientVisitAction, &QAction::triggered, this,
            &PatientVisitHistoryDialog::viewPatientVisitActionTriggered);
    viewInvestigationsAction =
        new QAction(value(Icon::INVESTIGATIONS), Text::viewInvestigations.value_or(QString()), this);
    connect(viewInvestigationsAction, &QAction::triggered, this,
            &PatientVisitHistoryDialog::viewInvestigationsActionTriggered);
    initializeRightClickMenu();
    initializeToolBar();

    // Without this policy the view does not emit customContextMenuRequested.
    patientVisitsTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(patientVisitsTableView, &QWidget::customContextMenuRequested, this,
            &PatientVisitHistoryDialog::patientVisitsTableViewCustomContextMenuRequested);
    connect(patientVisitsTableView, &QAbstractItemView::doubleClicked, this,
            &PatientVisitHistoryDialog::patientVisitsTableViewDoubleClicked);
    addPatientVisitButton->setIcon(value(Icon::ADD));
    searchButton->setIcon(value(Icon::SEARCH));

    if (!selectedPatient)
        return;
    // This has to follow the setup above: the search reads the columns and disables the toolbar,
    // which must exist by then.
    search(selectedPatient);
    patientsComboBox->setEnabled(false);
    choosePatientButton->hide();
    setWindowTitle(QStringLiteral("%1 - %2").arg(Text::patientVisitHistory.value_or(QString()),
                                                 selectedPatient->name.value_or(QString())));
    // The window of one patient does not block the others, so several can be open beside the main
    // window.
    setWindowModality(Qt::NonModal);
    setModal(false);
    // Only windows with a fixed patient get this far, so closePatientWindows() leaves the main
    // window's page alone.
    patientWindows().append(this);
}

// The edit action is left out here because it is put in each time the menu opens.
void PatientVisitHistoryDialog::initializeRightClickMenu()
{
    rightClickMenu = new QMenu(this);
    rightClickMenu->addAction(viewPatientVisitAction);
    rightClickMenu->addAction(viewInvestigationsAction);
}

void PatientVisitHistoryDialog::initializeToolBar()
{
    optionsToolBar = new QToolBar(this);
    optionsToolBar->setObjectName(QStringLiteral("optionsToolBar"));
    optionsToolBar->setStyleSheet(QStringLiteral("QToolBar {border: none} QToolButton {height: 16px; width: 16px;}"));
    optionsToolBar->addAction(editPatientVisitAction);
    optionsToolBar->addAction(viewPatientVisitAction);
    optionsToolBar->addAction(viewInvestigationsAction);
    optionsHBoxLayout->addWidget(optionsToolBar);
    // Disabled until a row becomes current; each search disables it again.
    optionsToolBar->setEnabled(false);
}

void PatientVisitHistoryDialog::setOneMonthRange()
{
    const QDate today = QDate::currentDate();
    // addMonths keeps the day, or takes the last day of a shorter month.
    fromDateTimeEdit->setDate(today.addMonths(-1));
    // The upper bound is tomorrow because the time is midnight: with today's date, visits later
    // today would fall outside. On 31 March the range runs from the last day of February to 1
    // April.
    toDateTimeEdit->setDate(today.addDays(1));
}

void PatientVisitHistoryDialog::populatePatientComboBox()
{
    // Read before the refill so that the user's choice can be restored after it.
    const std::shared_ptr<Patient> current = comboBoxPatient();
    populateComboBox(patientsComboBox, knownPatients, true);
    if (current)
        select(patientsComboBox, current);
}

std::shared_ptr<Patient> PatientVisitHistoryDialog::comboBoxPatient() const
{
    return selectedItem<Patient>(patientsComboBox);
}

void PatientVisitHistoryDialog::search(const std::shared_ptr<Patient>& patient)
{
    // Patients are compared by id because the same patient may arrive as another object. One
    // already known keeps its place and its record; a null patient adds nothing.
    if (patient && std::none_of(knownPatients.begin(), knownPatients.end(),
                                [&patient](const std::shared_ptr<Patient>& known) {
                                    return known->patientId == patient->patientId;
                                }))
        knownPatients.prepend(patient);
    populatePatientComboBox();
    select(patientsComboBox, patient);
    const QDate today = QDate::currentDate();
    // On 10 May this gives 10 May of last year to 11 May of this year. The dates must be set
    // before the search below reads them.
    fromDateTimeEdit->setDate(today.addYears(-1));
    toDateTimeEdit->setDate(today.addDays(1));
    searchButtonClicked();
    patientVisitsTableView->setFocus();
}

void PatientVisitHistoryDialog::choosePatientButtonClicked()
{
    operation([this] {
        QList<std::shared_ptr<Patient>> chosen;
        // The chooser fills the list declared before it, which therefore outlives it. exec()
        // blocks until the chooser closes; an empty list means that nobody was chosen and
        // everything stays as it was.
        const std::unique_ptr<ChoosePatientDialog> chooser(MyQDialog::create<ChoosePatientDialog>(chosen));
        chooser->exec();
        if (chosen.isEmpty())
            return;
        const std::shared_ptr<Patient> patient = chosen.first();
        // Removing the old entry and prepending the new one moves the patient to the front and
        // replaces the older record. With A, B, C known, choosing B gives B, A, C. No search
        // starts here.
        knownPatients.erase(std::remove_if(knownPatients.begin(), knownPatients.end(),
                                           [&patient](const std::shared_ptr<Patient>& known) {
                                               return known->patientId == patient->patientId;
                                           }),
                            knownPatients.end());
        knownPatients.prepend(patient);
        populateComboBox(patientsComboBox, knownPatients, true);
        select(patientsComboBox, patient);
    });
}

void PatientVisitHistoryDialog::searchButtonClicked()
{
    operation([this] {
        PatientVisitSearch search;
        // Without a patient the id stays unset, and the search covers every patient.
        if (const std::shared_ptr<Patient> patient = comboBoxPatient())
            search.patientId = patient->patientId;
        search.fromVisitDate = Utilities::dateOf(fromDateTimeEdit);
        search.toVisitDate = Utilities::dateOf(toDateTimeEdit);
        search.patientSearch = std::make_shared<PatientSearch>();
        QList<std::shared_ptr<PatientVisit>> visits;
        // A range that ends before it begins holds no visit: no need to ask.
        const bool emptyRange = search.fromVisitDate && search.toVisitDate && *search.fromVisitDate > *search.toVisitDate;
        // Every patient's visits over a range may be tens of thousands: a
        // client reads them in slices of time as the table scrolls. One
        // patient's come in one answer.
        const bool sliced = search.fromVisitDate && search.toVisitDate && !search.patientId;
        // A range from 5 May to 3 May is empty: it skips this branch and both queries below, and
        // populateTable() gets an empty list, so the rows of the previous search do not remain.
        if (!emptyRange && !standaloneMode() && sliced) {
            // The fetch function holds its own share of the client and its own envelope instead of
            // the dialog, so it does not depend on the dialog's members when the model calls it
            // later.
            const std::shared_ptr<WebServiceClient> client = webServiceClient;
            auto* model = new PatientVisitsTableModel(
                search,
                [client, envelope = payload()](PatientVisitSearch& slice) {
                    // Each request starts from a copy, so the envelope captured at the search
                    // stays unchanged from slice to slice.
                    Payload request = envelope;
                    request.patientVisitSearch = std::make_shared<PatientVisitSearch>(slice);
                    return client->searchPatientVisits(request);
                },
                displayedColumnsLinkedHashMap, pageRows, patientVisitsTableView);
            Utilities::replaceModel(patientVisitsTableView, model);
        } else {
            if (!emptyRange && standaloneMode()) {
                visits = patientVisitDAO->find(&search);
            } else if (!emptyRange) {
                Payload envelope = payload();
                envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>(search);
                visits = webServiceClient->searchPatientVisits(envelope);
            }
            populateTable(patientVisitsTableView, PatientVisitOrder::newestFirst(visits),
                          displayedColumnsLinkedHashMap);
        }
        optionsToolBar->setEnabled(false);
        // Setting a model gives a view a new selection model, so this connection belongs after the
        // table is filled; one made in initialize() would not follow later searches.
        connect(patientVisitsTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &PatientVisitHistoryDialog::patientVisitsTableViewCurrentRowChanged);
    });
}

// Goes back to the one-month range, whatever dates were set, but keeps the combo box's patient.
// Selecting the first row makes it current, which enables the toolbar again.
void PatientVisitHistoryDialog::refreshAfterAdd()
{
    setOneMonthRange();
    searchButtonClicked();
    if (patientVisitsTableView->model() != nullptr && patientVisitsTableView->model()->rowCount() > 0)
        patientVisitsTableView->selectRow(0);
}

std::shared_ptr<PatientVisit> PatientVisitHistoryDialog::currentPatientVisit() const
{
    // The table has no model before the first search, and no current index until a row is picked.
    if (patientVisitsTableView->model() == nullptr || !patientVisitsTableView->currentIndex().isValid())
        return nullptr;
    return selectedItem<PatientVisit>(patientVisitsTableView);
}

std::shared_ptr<PatientVisit> PatientVisitHistoryDialog::takeCurrentPatientVisit()
{
    const std::shared_ptr<PatientVisit> visit = currentPatientVisit();
    // The id is checked here because the callers dereference it without a test of their own.
    if (!visit || !visit->patientVisitId) {
        showErrorMessage(TextKey::patientVisitNotSelected);
        return nullptr;
    }
    selectedPatientVisit = visit;
    return visit;
}

void PatientVisitHistoryDialog::patientVisitsTableViewCurrentRowChanged()
{
    optionsToolBar->setEnabled(true);
    editPatientVisitAction->setEnabled(true);
}

void PatientVisitHistoryDialog::patientVisitsTableViewCustomContextMenuRequested(const QPoint& position)
{
    // A right click below the last row opens no menu.
    if (!patientVisitsTableView->indexAt(position).isValid())
        return;
    // Adding an action the menu holds moves it to the end.
    rightClickMenu->removeAction(editPatientVisitAction);
    // Edit therefore comes last, after view and investigations.
    rightClickMenu->addAction(editPatientVisitAction);
    // The position is in viewport coordinates, while exec() expects global ones.
    rightClickMenu->exec(patientVisitsTableView->viewport()->mapToGlobal(position));
}

void PatientVisitHistoryDialog::patientVisitsTableViewDoubleClicked()
{
    editPatientVisitActionTriggered();
}

void PatientVisitHistoryDialog::addPatientVisitButtonClicked()
{
    operation([this] {
        // A fixed patient takes precedence; the main window's page uses the combo box.
        const std::shared_ptr<Patient> patient = selectedPatient ? selectedPatient : comboBoxPatient();
        if (!patient) {
            showErrorMessage(TextKey::patientNotSelected);
            return;
        }
        // The add window has a life of its own and may outlast this one; the guarded pointer is
        // null by then, and the refresh is skipped.
        const QPointer<PatientVisitHistoryDialog> page(this);
        showOwnWindow(MyQDialog::create<AddPatientVisitDialog>(patient, [page](const std::shared_ptr<PatientVisit>&) {
            if (page)
                page->refreshAfterAdd();
        }));
    });
}

void PatientVisitHistoryDialog::editPatientVisitActionTriggered()
{
    operation([this] {
        const std::shared_ptr<PatientVisit> visit = takeCurrentPatientVisit();
        if (!visit)
            return;
        // Only the id is passed on, not the record shown in the table.
        showOwnWindow(MyQDialog::create<EditPatientVisitDialog>(*visit->patientVisitId));
    });
}

void PatientVisitHistoryDialog::viewPatientVisitActionTriggered()
{
    operation([this] {
        const std::shared_ptr<PatientVisit> visit = takeCurrentPatientVisit();
        if (!visit)
            return;
        showOwnWindow(MyQDialog::create<PatientVisitViewDialog>(*visit->patientVisitId));
    });
}

void PatientVisitHistoryDialog::viewInvestigationsActionTriggered()
{
    operation([this] {
        const std::shared_ptr<PatientVisit> visit = takeCurrentPatientVisit();
        if (!visit)
            return;
        FileDialogRequest request;
        request.parent = this;
        // Starts from the folder chosen last in this dialog, which is empty the first time.
        request.directory = investigationsDestinationFolder;
        const std::optional<QString> folder = UserInteraction::current().chooseFolder(request);
        // When no folder is chosen, the remembered one is kept and nothing is downloaded.
        if (!folder || folder->isEmpty())
            return;
        investigationsDestinationFolder = *folder;
        InvestigationSearch search;
        // The visit's id is the only criterion set, which limits the download to this visit.
        search.patientVisitId = visit->patientVisitId;
        ApplicationUtilities::downloadInvestigations(search, *folder);
    });
}
