/*
 * Turns the typed text into a patient search, shows the answer in the table and lets the five
 * patient actions work on the current row. The set-up creates the actions first, because the
 * context menu and the toolbar share them. Each search that succeeds disables the toolbar again
 * and connects to the table's selection model anew; the first current row then enables the
 * toolbar. A patient added from here comes back through an observer that empties the search text,
 * searches again and selects the first row. The work of the user actions runs inside operation.
 */
#include "userinterface/patients/SearchPatientDialog.h"

#include "bean/Text.h"
#include "database/dao/PatientDAO.h"
#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "enumeration/Icon.h"
#include "enumeration/TextConstant.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/framework/WindowOpeners.h"
#include "userinterface/patients/AddPatientDialog.h"
#include "userinterface/patients/EditPatientDialog.h"
#include "userinterface/patients/PatientsTable.h"
#include "userinterface/patients/PatientsTableModel.h"
#include "userinterface/patients/ViewPatientsDialog.h"
#include "utility/Preferences.h"
#include "webservice/client/WebServiceClient.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

namespace {

const QString toolBarStyle = QStringLiteral("QToolBar {border: none} QToolButton {height: 16px; width: 16px;}");
// The 4px border needs the 5 pixel layout margins that showAnimationOnAddButtonForFirstTimeUse
// sets. The selector names the container by its object name, so the border does not spread to the
// button inside; renaming the widget in the form would silently lose the style.
const QString highlightStyle = QStringLiteral(
    "QWidget#addPatientButtonContainerWidget {border-width: 4px; border-style: ridge; border-color: #FF9442; "
    "border-radius: 5px}");
const QString noHighlightStyle = QStringLiteral("QWidget#addPatientButtonContainerWidget {border: none;}");

// One value for all instances of the page, read at each search. A change therefore applies from
// the next search on; a table already filled keeps the page size it was given.
int pageRows = PatientsTableModel::defaultPageSize;

// The parent owns the action and deletes it. A text that is not set gives an action with an empty
// text.
QAction* makeAction(QWidget* parent, Icon icon, const std::optional<QString>& text)
{
    return new QAction(value(icon), text.value_or(QString()), parent);
}

} // namespace

// Stored unchecked: PatientsTableModel raises a value below 1 to 1. With 50, the main computer
// reads 50 rows each time, while a client asks for 50, then 100, then 200.
void SearchPatientDialog::pageSize(int rows)
{
    pageRows = rows;
}

void SearchPatientDialog::retranslateUi()
{
    setWindowTitle(Text::searchPatient.value_or(QString()));
    searchLineEdit->setPlaceholderText(Text::nameOrIdentificationCardOrPhone.value_or(QString()));
    searchButton->setToolTip(Text::search.value_or(QString()));
    addPatientButton->setToolTip(QString());
    addPatientButton->setText(Text::newPatient.value_or(QString()));
}

void SearchPatientDialog::initialize()
{
    searchLineEdit->installEventFilter(this);
    // The focus is set from the event loop, after the set-up has returned. The timer has the view
    // as its context, so it does not fire once the view is gone.
    QTimer::singleShot(70, patientsTableView, [view = QPointer<QTableView>(patientsTableView)] {
        if (view)
            view->setFocus();
    });
    patientsTableView->verticalHeader()->hide();
    // Must be filled before the first search, which hands these columns to the table.
    displayedFieldsMap = TableColumns{{QStringLiteral("name"), TextKey::name},
                                      {QStringLiteral("mobile"), TextKey::mobile},
                                      {QStringLiteral("telephone"), TextKey::telephone},
                                      {QStringLiteral("identificationCard"), TextKey::identificationCard},
                                      {QStringLiteral("cityDisplayName"), TextKey::city},
                                      {QStringLiteral("address"), TextKey::address}};

    // The five actions must exist before the menu and the toolbar are built below, since both take
    // the pointers as they are at that moment.
    addPatientVisitAction = makeAction(this, Icon::ADD_PATIENT_VISIT, Text::addPatientVisit);
    connect(addPatientVisitAction, &QAction::triggered, this, &SearchPatientDialog::addPatientVisitActionTriggered);
    viewPatientVisitsAction = makeAction(this, Icon::PATIENT_VISIT, Text::viewPatientVisit);
    connect(viewPatientVisitsAction, &QAction::triggered, this,
            &SearchPatientDialog::viewPatientVisitsActionTriggered);
    editPatientAction = makeAction(this, Icon::EDIT_PATIENT, Text::editPatient);
    connect(editPatientAction, &QAction::triggered, this, &SearchPatientDialog::editPatientActionTriggered);
    viewInvestigationsAction = makeAction(this, Icon::INVESTIGATIONS, Text::viewInvestigations);
    connect(viewInvestigationsAction, &QAction::triggered, this,
            &SearchPatientDialog::viewInvestigationsActionTriggered);
    viewPatientProfileAction = makeAction(this, Icon::PATIENT_PROFILE, Text::viewPatientProfile);
    connect(viewPatientProfileAction, &QAction::triggered, this,
            &SearchPatientDialog::viewPatientProfileActionTriggered);

    initializeRightClickMenu();

    patientsTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(patientsTableView, &QWidget::customContextMenuRequested, this, &SearchPatientDialog::showRightClickMenu);
    connect(patientsTableView, &QAbstractItemView::doubleClicked, this,
            &SearchPatientDialog::patientsTableViewDoubleClicked);
    connect(searchButton, &QPushButton::clicked, this, &SearchPatientDialog::searchButtonClicked);
    searchButton->setIcon(value(Icon::SEARCH));
    connect(addPatientButton, &QPushButton::clicked, this, &SearchPatientDialog::addPatientButtonClicked);
    addPatientButton->setIcon(value(Icon::ADD));

    initializeToolBar();

    // Delayed so that the highlight is decided after the set-up; until then firstTime is false.
    QTimer::singleShot(250, this, &SearchPatientDialog::showAnimationOnAddButtonForFirstTimeUse);
}

// The menu only refers to the actions, which the page owns. They are the same objects as in the
// toolbar, so one connection per action serves both.
void SearchPatientDialog::initializeRightClickMenu()
{
    rightClickMenu = new QMenu(this);
    rightClickMenu->addActions({addPatientVisitAction, viewPatientVisitsAction, editPatientAction,
                                viewInvestigationsAction, viewPatientProfileAction});
}

void SearchPatientDialog::initializeToolBar()
{
    optionsToolBar = new QToolBar(this);
    optionsToolBar->setObjectName(QStringLiteral("optionsToolBar"));
    optionsToolBar->setStyleSheet(toolBarStyle);
    // No patient is current before the first search. Disabling the toolbar does not disable the
    // actions themselves, so the context menu can still offer them.
    optionsToolBar->setEnabled(false);
    optionsToolBar->addActions({addPatientVisitAction, viewPatientVisitsAction, editPatientAction,
                                viewInvestigationsAction, viewPatientProfileAction});
    optionsHBoxLayout->addWidget(optionsToolBar);
    // The expanding spacer takes the free width and pushes the report toolbar to the far end.
    optionsHBoxLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The report needs no current patient, so it has a toolbar of its own that stays enabled while
    // the other one is disabled.
    auto* reportToolBar = new QToolBar(this);
    reportToolBar->setObjectName(QStringLiteral("reportToolBar"));
    reportToolBar->setStyleSheet(toolBarStyle);
    QAction* reportAction = makeAction(this, Icon::REPORT, Text::patientsReport);
    reportAction->setObjectName(QStringLiteral("patientsReportAction"));
    connect(reportAction, &QAction::triggered, this, &SearchPatientDialog::viewPatientsActionTriggered);
    reportToolBar->addAction(reportAction);
    Utilities::reachFromTheKeyboard(reportToolBar);
    optionsHBoxLayout->addWidget(reportToolBar);
}

bool SearchPatientDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == searchLineEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        // Returning true stops the key press here, so it reaches neither the line edit nor a
        // default button of the window.
        searchButtonClicked();
        return true;
    }
    return SearchPatientUI::eventFilter(watched, event);
}

// The button, the Return key and the observer for an added patient all come through here, so that
// a failed search is handled by operation in each case.
void SearchPatientDialog::searchButtonClicked()
{
    operation([this] { search(); });
}

void SearchPatientDialog::search()
{
    PatientSearch criteria = Utilities::patientSearchFor(searchLineEdit->text());
    criteria.orderByCreationDateDescending = true;
    // The reader below holds its own shared pointer to the client and does not capture the page,
    // because it may be called again for later rows long after this method has returned.
    const std::shared_ptr<WebServiceClient> client = webServiceClient;
    // The data access is passed only on the main computer; a null one leaves the web service as
    // the road. If this call throws, the lines below are skipped and the toolbar keeps its state.
    Utilities::populatePatientsTable(
        patientsTableView, criteria, displayedFieldsMap, standaloneMode() ? patientDAO : nullptr,
        [client](const Payload& envelope) { return client->searchPatients(envelope); }, pageRows);
    // The new rows have no current row yet, so the actions wait until the user picks one.
    optionsToolBar->setEnabled(false);
    // A view gets a new selection model with each new model, and the old connection does not carry
    // over to it. Connecting once in initialize would therefore not be enough.
    connect(patientsTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SearchPatientDialog::patientsTableViewCurrentRowChanged);
}

void SearchPatientDialog::openForSelectedPatient(const WindowOpeners::PatientWindow& opener) const
{
    // Run directly by the view and the actions: nothing may escape into the
    // event loop.
    operation([this, &opener] {
        // Without a current row, or with an opener that was not set, nothing happens.
        if (const std::shared_ptr<Patient> patient = selectedPatient(); patient && opener)
            opener(patient);
    });
}

std::shared_ptr<Patient> SearchPatientDialog::selectedPatient() const
{
    return selectedItem<Patient>(patientsTableView);
}

void SearchPatientDialog::patientsTableViewCurrentRowChanged()
{
    optionsToolBar->setEnabled(true);
}

void SearchPatientDialog::showRightClickMenu(const QPoint& position)
{
    // A click beside the rows, such as below the last one, has no patient to offer actions on.
    if (!patientsTableView->indexAt(position).isValid())
        return;
    // The position is relative to the viewport, not to the table with its header, so it is the
    // viewport that must map it to the screen.
    rightClickMenu->popup(patientsTableView->viewport()->mapToGlobal(position));
}

void SearchPatientDialog::patientsTableViewDoubleClicked()
{
    openForSelectedPatient(WindowOpeners::current().viewPatientVisits);
}

void SearchPatientDialog::addPatientButtonClicked()
{
    operation([this] {
        // Built at the first use and then reused for every later dialog.
        if (!okRunnable) {
            // The dialog is not modal to this call and may outlive the page, so the observer holds
            // a guarded pointer and does nothing once the page is gone.
            const QPointer<SearchPatientDialog> page(this);
            okRunnable = [page](const std::shared_ptr<Patient>&) {
                if (!page)
                    return;
                // The old text could hide the added patient. With an empty text and the newest
                // creation first, row 0 is where a patient just added is expected; selecting it
                // also makes it current, which enables the toolbar.
                page->searchLineEdit->setText(QString());
                page->searchButtonClicked();
                page->patientsTableView->selectRow(0);
            };
        }
        auto* dialog = MyQDialog::create<AddPatientDialog>(okRunnable);
        // show returns at once, so the dialog must delete itself when it is closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    // The highlight stays 1.6 seconds after the click and is then removed.
    if (firstTime)
        QTimer::singleShot(1600, this, &SearchPatientDialog::removeAddedStylesToAddPatientButton);
}

void SearchPatientDialog::addPatientVisitActionTriggered()
{
    openForSelectedPatient(WindowOpeners::current().addPatientVisit);
}

void SearchPatientDialog::viewPatientVisitsActionTriggered()
{
    openForSelectedPatient(WindowOpeners::current().viewPatientVisits);
}

void SearchPatientDialog::editPatientActionTriggered()
{
    operation([this] {
        const std::shared_ptr<Patient> patient = selectedPatient();
        if (!patient || !patient->patientId)
            return;
        // exec returns only when the dialog is closed, and the unique pointer then deletes it.
        // WA_DeleteOnClose must not be set here as well, or it would be deleted twice.
        std::unique_ptr<EditPatientDialog> dialog(MyQDialog::create<EditPatientDialog>(*patient->patientId));
        dialog->exec();
    });
}

void SearchPatientDialog::viewInvestigationsActionTriggered()
{
    openForSelectedPatient(WindowOpeners::current().viewInvestigations);
}

void SearchPatientDialog::viewPatientProfileActionTriggered()
{
    operation([this] {
        const std::shared_ptr<Patient> patient = selectedPatient();
        // The opener takes the key, not the record, so a patient without a key opens nothing.
        if (patient && patient->patientId && WindowOpeners::current().viewPatientProfile)
            WindowOpeners::current().viewPatientProfile(*patient->patientId);
    });
}

void SearchPatientDialog::viewPatientsActionTriggered()
{
    operation([] {
        auto* dialog = MyQDialog::create<ViewPatientsDialog>();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
}

void SearchPatientDialog::showAnimationOnAddButtonForFirstTimeUse()
{
    const std::unique_ptr<QSettings> preferences = Preferences::open();
    // A missing key counts as the first use.
    firstTime = preferences->value(TextConstant::FIRST_TIME_PREFERENCE_KEY, true).toBool();
    if (!firstTime)
        return;
    // The border is drawn in the layout's margin around the button, and
    // only by a widget that paints its styled background.
    horizontalLayout->setContentsMargins(5, 5, 5, 5);
    addPatientButtonContainerWidget->setAttribute(Qt::WA_StyledBackground);
    addPatientButtonContainerWidget->setStyleSheet(highlightStyle);
    // Stored as soon as the highlight is shown, not when the button is clicked, so a later start
    // does not show it again even if the button was never used.
    preferences->setValue(TextConstant::FIRST_TIME_PREFERENCE_KEY, false);
    preferences->sync();
}

void SearchPatientDialog::removeAddedStylesToAddPatientButton()
{
    // Both the border and the margins that made room for it are taken back.
    addPatientButtonContainerWidget->setStyleSheet(noHighlightStyle);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
}
