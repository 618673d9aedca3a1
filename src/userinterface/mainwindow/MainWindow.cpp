/*
 * Hosts the patients, visits and settings pages in one stack and switches between them from the
 * menu's actions. One window is current at a time, held in a QPointer that turns null by itself
 * when the window is deleted. Switching to the patients or visits page first lets the settings
 * page know it is being left, then runs the page's search, then shows it. Closing the window may
 * ask for feedback and then ends the program.
 */
#include "userinterface/mainwindow/MainWindow.h"

#include "bean/ApplicationState.h"
#include "enumeration/Choice.h"
#include "enumeration/Icon.h"
#include "enumeration/TextConstant.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/UtilitiesDesktop.h"
#include "userinterface/framework/MyQDialog.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "userinterface/mainwindow/FamilyWindowOpeners.h"
#include "userinterface/mainwindow/MenuDialog.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "userinterface/patients/SearchPatientDialog.h"
#include "userinterface/settings/SettingsDialog.h"
#include "userinterface/visits/PatientVisitHistoryDialog.h"
#include "utility/Logging.h"
#include "utility/Preferences.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("MainWindow");
    return log;
}

// The QPointer owns nothing; it lets the functions below notice a deleted window instead of
// returning a dangling pointer.
QPointer<MainWindow>& currentInstance()
{
    static QPointer<MainWindow> window;
    return window;
}

} // namespace

// Creates the window on the first call and again after the former one was deleted.
MainWindow* MainWindow::instance()
{
    if (!currentInstance())
        currentInstance() = MyQMainWindow::create<MainWindow>();
    return currentInstance();
}

MainWindow* MainWindow::reloadInstance()
{
    // No patient's visits stay on screen for whoever uses the new window.
    PatientVisitHistoryDialog::closePatientWindows();
    if (MainWindow* previous = currentInstance()) {
        // Hidden, not closed: close() would run closeEvent() and end the program.
        previous->hide();
        // Deferred: the old window may be replaced from one of its own slots.
        previous->deleteLater();
        // The old window still exists until the event loop deletes it, so without this reset
        // instance() would return it again.
        currentInstance() = nullptr;
    }
    return instance();
}

// Unlike instance() this creates nothing, so callers must expect null.
MainWindow* MainWindow::existingInstance()
{
    return currentInstance();
}

// Returned by reference, so that the decision can be replaced, for example by a fixed answer in a
// test.
std::function<bool()>& MainWindow::feedbackDecision()
{
    static std::function<bool()> decision = [] { return ApplicationUtilities::feedbackDialogShouldBeDisplayed(); };
    return decision;
}

void MainWindow::retranslateUi()
{
    if (ApplicationState::standaloneMode())
        setWindowTitle(TextConstant::APPLICATION_NAME());
    else
        setWindowTitle(QStringLiteral("%1 - %2").arg(TextConstant::APPLICATION_NAME(),
                                                   ApplicationState::name().value_or(QString())));
}

// The pages must be in the stack before the patients page is searched and shown, as that action
// does nothing while its pointer is null.
void MainWindow::initialize()
{
    addPage(searchPatientDialog, createPatientsPage());
    addPage(examinationHistoryDialog, createPatientVisitsPage());
    addPage(settingsDialog, createSettingsPage());
    searchPatientActionTriggered();
    connect(menuButton, &QPushButton::clicked, this, &MainWindow::menuButtonClicked);
    menuButton->setIcon(value(Icon::MENU));
}

// The pages join the stack as their windows come into being.
MyQDialog* MainWindow::createPatientsPage()
{
    // Comes before the page exists, so its openers are filled by the time it can call them.
    FamilyWindowOpeners::install();
    return MyQDialog::create<SearchPatientDialog>();
}

MyQDialog* MainWindow::createPatientVisitsPage()
{
    return MyQDialog::create<PatientVisitHistoryDialog>();
}

MyQDialog* MainWindow::createSettingsPage()
{
    return MyQDialog::create<SettingsDialog>();
}

QDialog* MainWindow::createMenu(const QPoint& corner)
{
    return MyQDialog::create<MenuDialog>(menuButton, corner);
}

// A null page is accepted: the slot stays null and the actions for that page return early.
void MainWindow::addPage(QPointer<MyQDialog>& slot, MyQDialog* page)
{
    slot = page;
    if (page != nullptr)
        stackedWidget->addWidget(page);
}

void MainWindow::examinationHistoryActionTriggered()
{
    // Has to come before the switch, because it recognises the settings page by its being the
    // current widget.
    leaveSettingsPage();
    if (!examinationHistoryDialog)
        return;
    // Called by name, so renaming that slot breaks this at run time without a compile error. The
    // direct connection finishes the call before the page is shown.
    QMetaObject::invokeMethod(examinationHistoryDialog, "searchButtonClicked", Qt::DirectConnection);
    stackedWidget->setCurrentWidget(examinationHistoryDialog);
}

void MainWindow::searchPatientActionTriggered()
{
    leaveSettingsPage();
    if (!searchPatientDialog)
        return;
    // The page's own user action shows its failures.
    QMetaObject::invokeMethod(searchPatientDialog, "searchButtonClicked", Qt::DirectConnection);
    stackedWidget->setCurrentWidget(searchPatientDialog);
}

// The page is filled anew at each visit, so initialize() there has to bear being run repeatedly.
void MainWindow::settingsActionTriggered()
{
    if (!settingsDialog)
        return;
    // The page shows its own failures while it fills.
    settingsDialog->initialize();
    stackedWidget->setCurrentWidget(settingsDialog);
    settingsDialog->show();
}

void MainWindow::leaveSettingsPage()
{
    if (settingsDialog && stackedWidget->currentWidget() == settingsDialog)
        QMetaObject::invokeMethod(settingsDialog, "leavePage", Qt::DirectConnection);
}

// The button's checked state stands for the menu being open. A click has already changed that
// state: unchecked closes the menu, checked replaces a remaining one with a new menu at the
// button's lower right corner.
void MainWindow::menuButtonClicked()
{
    if (!menuButton->isChecked()) {
        if (menuDialog)
            menuDialog->close();
        return;
    }
    if (menuDialog)
        menuDialog->close();
    const QPoint corner = menuButton->mapToGlobal(menuButton->rect().bottomRight());
    try {
        menuDialog = createMenu(corner);
    } catch (...) {
        Logging::error(*logger(), QString(), std::current_exception());
        menuDialog = nullptr;
    }
    // When no menu could be made, the button is released, or the next click would count as
    // closing.
    if (menuDialog)
        menuDialog->show();
    else
        menuButton->setChecked(false);
}

// A failure around the feedback question is logged and does not keep the program from ending.
void MainWindow::closeEvent(QCloseEvent* event)
{
    try {
        offerFeedbackWhenDue();
    } catch (...) {
        Logging::error(*logger(), QString(), std::current_exception());
    }
    event->accept();
    Main::endProgram(0);
}

// Counts the showing before asking and the answer afterwards. With a stored count of 2, the count
// becomes 3 and both dates -1; the answer then dates one of them, and the other stays -1.
void MainWindow::offerFeedbackWhenDue()
{
    if (!feedbackDecision()())
        return;
    const std::unique_ptr<QSettings> preferences = Preferences::open();
    const qint64 shown = preferences->value(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN, 0).toLongLong();
    preferences->setValue(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN, shown + 1);
    preferences->setValue(TextConstant::FEEDBACK_YES_BUTTON_CLICK_DATE, qint64(-1));
    preferences->setValue(TextConstant::FEEDBACK_NO_BUTTON_CLICK_DATE, qint64(-1));
    // Written out before the question, so the count holds even if the program ends while it is
    // open.
    preferences->sync();
    const Choice answer = Utilities::showConfirmDialog(TextKey::feedbackConfirmation, true);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Any answer but OK is dated as a no.
    if (answer == Choice::OK) {
        preferences->setValue(TextConstant::FEEDBACK_YES_BUTTON_CLICKED, true);
        preferences->setValue(TextConstant::FEEDBACK_YES_BUTTON_CLICK_DATE, now);
        preferences->sync();
        // The yes is already saved, so a browser that fails to open does not lose it.
        try {
            Utilities::browse(TextConstant::FEEDBACK_URL());
        } catch (...) {
            Logging::error(*logger(), QString(), std::current_exception());
        }
    } else {
        preferences->setValue(TextConstant::FEEDBACK_NO_BUTTON_CLICK_DATE, now);
        preferences->sync();
    }
}
