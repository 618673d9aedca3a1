#include "userinterface/mainwindow/MenuDialog.h"

#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/dao/DatabaseDAO.h"
#include "database/model/ApplicationLanguage.h"
#include "enumeration/Choice.h"
#include "enumeration/TextConstant.h"
#include "exception/ValidationException.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/client/ChangePasswordDialog.h"
#include "userinterface/client/LoginDialog.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/mainwindow/AboutDialog.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "userinterface/settings/SettingsWindow.h"
#include "utility/Logging.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace {

// The menu lays its commands out in rows of this many, one tool bar a row.
constexpr int commandsPerRow = 3;

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("MenuDialog");
    return log;
}

QString backupNameFilter()
{
    return QStringLiteral("Backup File (*.%1)").arg(TextConstant::BACKUP_EXTENSION);
}

// The file dialogs open over the main window: the menu is already closed.
QWidget* fileDialogParent()
{
    return MainWindow::existingInstance();
}

// A native file dialog may ignore the default suffix; a name without an
// extension gets it here as the toolkit's own dialog would give it.
QString withBackupExtension(const QString& path)
{
    if (QFileInfo(path).suffix().isEmpty())
        return path + QLatin1Char('.') + TextConstant::BACKUP_EXTENSION;
    return path;
}

// Nothing of the last user stays for the next one: every window he opened
// is closed, the main window hidden (the next login replaces it), his
// credentials and privileges and his own templates forgotten. His id and
// full name stay until the next login replaces them: nothing reads them
// without a user name.
void forgetTheLastUser(QWidget* menu)
{
    MainWindow* mainWindow = MainWindow::existingInstance();
    if (mainWindow != nullptr)
        mainWindow->hide();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == menu || window == mainWindow || !window->isVisible())
            continue;
        // A window that refuses to close (its own question answered so)
        // still goes: the next user must not find it.
        if (!window->close()) {
            window->hide();
            window->deleteLater();
        }
    }
    ApplicationState::username(std::nullopt);
    ApplicationState::password(std::nullopt);
    ApplicationState::privileges(std::nullopt);
    ApplicationState::patientVisitTemplates(std::make_shared<TemplateList>());
    ApplicationState::treatmentTemplates(std::make_shared<TemplateList>());
    ApplicationState::prescriptionInstructionTemplates(std::make_shared<TemplateList>());
    ApplicationState::patientProfileTemplates(std::make_shared<TemplateList>());
}

} // namespace

std::function<QString()>& MenuDialog::programFolder()
{
    static std::function<QString()> folder = [] { return ApplicationState::programLocation(); };
    return folder;
}

QString MenuDialog::safetyCopyPath()
{
    return QFileInfo(QStringLiteral("%1data-backup.%2").arg(programFolder()(), TextConstant::BACKUP_EXTENSION))
        .absoluteFilePath();
}

MenuDialog::MenuDialog(QPushButton* menuButton, const QPoint& anchorPoint)
    : menuButton(menuButton), anchorPoint(anchorPoint)
{
}

void MenuDialog::retranslateUi()
{
    // The actions are made by initialize(), after the first call.
    const auto setText = [](QAction* action, const std::optional<QString>& text) {
        if (action != nullptr)
            action->setText(text.value_or(QString()));
    };
    setText(settingsAction, Text::settings);
    setText(changePasswordAction, Text::changePassword);
    setText(backupAction, Text::backup);
    setText(restoreAction, Text::restore);
    setText(aboutAction, Text::about);
    setText(logoutAction, Text::logout);
    setText(exitAction, Text::exit);
}

void MenuDialog::initialize()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QDialog {border-width: 1px; border-style: ridge; border-color: #727272;}"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    QHBoxLayout* rows[] = {firstLineHBoxLayout, secondLineHBoxLayout, thirdLineHBoxLayout};
    for (QHBoxLayout* row : rows) {
        auto* toolBar = new QToolBar(this);
        toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolBar->setStyleSheet(TextConstant::MENU_TOOLBAR_STYLE);
        row->addWidget(toolBar);
        toolBarsList.append(toolBar);
    }

    const bool mainComputer = standaloneMode();
    settingsAction = addCommand(Icon::SETTINGS, &MenuDialog::settingsActionTriggered);
    if (!mainComputer)
        changePasswordAction = addCommand(Icon::PASSWORD, &MenuDialog::editPasswordActionTriggered);
    if (mainComputer) {
        backupAction = addCommand(Icon::BACKUP, &MenuDialog::backupActionTriggered);
        restoreAction = addCommand(Icon::RESTORE, &MenuDialog::restoreActionTriggered);
    }
    aboutAction = addCommand(Icon::ABOUT, &MenuDialog::aboutActionTriggered);
    if (!mainComputer)
        logoutAction = addCommand(Icon::LOGOUT, &MenuDialog::logoutActionTriggered);
    exitAction = addCommand(Icon::EXIT, &MenuDialog::exitActionTriggered);
    retranslateUi();
    reachFromTheKeyboard();

    // Placed from the form's width, before the window fits its contents.
    const int buttonWidth = menuButton ? menuButton->width() : 0;
    const int x = ApplicationUtilities::isArabic() ? anchorPoint.x() - buttonWidth : anchorPoint.x() - width();
    move(x, anchorPoint.y() + 5);
}

void MenuDialog::showEvent(QShowEvent* event)
{
    MenuUI::showEvent(event);
    adjustSize();
    // Opened with Space on its button, the menu takes the keys from there.
    activateWindow();
    // Opened from the keyboard, the first command shows that it has the
    // focus, as the next one does after an arrow; opened with the mouse it
    // stays unmarked until a key moves the focus.
    if (menuButton != nullptr && menuButton->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        setAttribute(Qt::WA_KeyboardFocusChange);
    if (QToolButton* first = commandButton(0))
        first->setFocus(Qt::ActiveWindowFocusReason);
}

QToolButton* MenuDialog::commandButton(int position) const
{
    if (position < 0 || position >= actionsList.size())
        return nullptr;
    return qobject_cast<QToolButton*>(toolBarsList.at(position / commandsPerRow)->widgetForAction(actionsList.at(position)));
}

void MenuDialog::reachFromTheKeyboard()
{
    for (QToolBar* toolBar : toolBarsList)
        Utilities::reachFromTheKeyboard(toolBar);
    QWidget* previous = nullptr;
    for (int position = 0; position < actionsList.size(); ++position) {
        QToolButton* button = commandButton(position);
        if (button == nullptr)
            continue;
        button->installEventFilter(this);
        if (previous != nullptr)
            setTabOrder(previous, button);
        previous = button;
    }
}

bool MenuDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return MenuUI::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* watchedButton = qobject_cast<QToolButton*>(watched);
    const int position = watchedButton != nullptr ? int(actionsList.indexOf(watchedButton->defaultAction())) : -1;
    if (position < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return MenuUI::eventFilter(watched, event);
    // The arrows follow the rows as the window shows them: mirrored in a
    // right-to-left menu, and into the row above or below, to its last
    // command where that row is shorter.
    const bool rightToLeft = isRightToLeft();
    int target = -1;
    switch (key->key()) {
    case Qt::Key_Right: target = rightToLeft ? position - 1 : position + 1; break;
    case Qt::Key_Left: target = rightToLeft ? position + 1 : position - 1; break;
    case Qt::Key_Down:
        target = (position / commandsPerRow + 1) * commandsPerRow < actionsList.size()
            ? std::min(position + commandsPerRow, int(actionsList.size()) - 1)
            : -1;
        break;
    case Qt::Key_Up: target = position - commandsPerRow; break;
    default: return MenuUI::eventFilter(watched, event);
    }
    if (QToolButton* button = commandButton(target))
        button->setFocus(Qt::TabFocusReason);
    return true;
}

void MenuDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the menu as a second click on its button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeMenu();
        return;
    }
    MenuUI::keyPressEvent(event);
}

QAction* MenuDialog::addCommand(Icon icon, void (MenuDialog::*slot)())
{
    auto* action = new QAction(value(icon), QString(), this);
    connect(action, &QAction::triggered, this, slot);
    addActionToMenu(action);
    return action;
}

void MenuDialog::addActionToMenu(QAction* action)
{
    actionsList.append(action);
    toolBarsList.at((actionsList.size() - 1) / commandsPerRow)->addAction(action);
}

void MenuDialog::closeMenu()
{
    if (menuButton)
        menuButton->setChecked(false);
    close();
}

void MenuDialog::settingsActionTriggered()
{
    operation([this] {
        if (MyQDialog* settings = SettingsWindow::factory()()) {
            settings->setAttribute(Qt::WA_DeleteOnClose);
            settings->setModal(false);
            settings->show();
        }
        closeMenu();
    });
}

void MenuDialog::editPasswordActionTriggered()
{
    operation([this] {
        // Shown without waiting for it, and modal like every dialog: the
        // other windows wait until the password is changed or left.
        auto* dialog = MyQDialog::create<ChangePasswordDialog>();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        closeMenu();
    });
}

void MenuDialog::backupActionTriggered()
{
    closeMenu();
    operation([] {
        FileDialogRequest request;
        request.parent = fileDialogParent();
        request.nameFilter = backupNameFilter();
        request.defaultSuffix = TextConstant::BACKUP_EXTENSION;
        const std::optional<QString> path = UserInteraction::current().chooseFileToSave(request);
        if (!path)
            return;
        DatabaseDAO::instance()->backup(withBackupExtension(*path));
        Utilities::showSuccessMessage(TextKey::dataBackedUp);
    });
}

void MenuDialog::restoreActionTriggered()
{
    closeMenu();
    const QString safetyCopy = safetyCopyPath();
    std::optional<QString> chosenFile;
    try {
        if (Utilities::showWarningMessageWithConfirmation(TextKey::dataRestorationWarning) != Choice::OK)
            return;
        FileDialogRequest request;
        request.parent = fileDialogParent();
        request.nameFilter = backupNameFilter();
        chosenFile = UserInteraction::current().chooseFileToOpen(request);
    } catch (...) {
        Logging::error(*logger(), QString(), std::current_exception());
        Utilities::showErrorMessage(TextKey::errorOccurred);
        return;
    }
    if (!chosenFile)
        return;
    // The automatic backup holds the database's administration for its
    // whole run, minutes for a large practice: the restore waits for its end
    // and its file, and says so rather than freeze without a word. Held from
    // the safety copy to the end, so that no backup comes in between.
    std::optional<DatabaseAdministrationLock> administration;
    administration.emplace(std::try_to_lock);
    if (!administration->ownsLock()) {
        Utilities::showInformationMessage(TextKey::restorationWaitsForAutomaticBackup);
        administration.emplace();
    }
    // The backup writes under a temporary name and takes the name only when
    // complete, so an older file left by an earlier failed recovery is never
    // taken for the copy of this restore. Without a copy the restore does
    // not start: nothing could bring the data back.
    try {
        DatabaseDAO::instance()->backup(safetyCopy);
    } catch (...) {
        Logging::error(*logger(), QStringLiteral("The safety copy of the data could not be written"),
                       std::current_exception());
        Utilities::showErrorMessage(TextKey::dataRestorationFailed);
        return;
    }
    restoreFrom(*chosenFile, safetyCopy);
}

void MenuDialog::restoreFrom(const QString& chosenFile, const QString& safetyCopy)
{
    // A restore that fails has left the live data as they were: reading the
    // safety copy back would only wait on whatever made it fail, and could
    // end the program over data that never changed.
    try {
        DatabaseDAO::instance()->restore(chosenFile);
    } catch (const ValidationException& refusal) {
        // Refused before it began, for a cause the user can mend.
        logger()->warn("The restoration did not start: {}", refusal.what());
        Utilities::showErrorMessage(refusal.textKey(), refusal.arguments());
        QFile::remove(safetyCopy);
        return;
    } catch (...) {
        Logging::error(*logger(), QStringLiteral("An error occurred during the restoration process"),
                       std::current_exception());
        Utilities::showErrorMessage(TextKey::dataRestorationFailed);
        QFile::remove(safetyCopy);
        return;
    }
    try {
        DatabaseDAO::instance()->upgrade(ApplicationState::versionCode(), ApplicationState::versionName());
        Utilities::showSuccessMessage(TextKey::dataRestored);
        reloadAfterRestore();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            DatabaseDAO::instance()->restore(safetyCopy);
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("Fatal error during database recovery"), std::current_exception());
            Utilities::showErrorMessage(TextKey::errorOccurred);
            // The safety copy stays: it is the only copy of the data.
            Main::endProgram(1);
            return;
        }
        Logging::error(*logger(), QStringLiteral("An error occurred during the restoration process"), failure);
        // The caches may already hold the restored data's presets.
        try {
            reloadAfterRestore();
        } catch (...) {
            Logging::error(*logger(), QString(), std::current_exception());
        }
        Utilities::showErrorMessage(TextKey::dataRestorationFailed);
    }
    QFile::remove(safetyCopy);
}

void MenuDialog::reloadAfterRestore()
{
    ApplicationUtilities::loadPresets();
    ApplicationUtilities::loadTemplates();
    ApplicationUtilities::loadSettings();
    // The text bundle stays; the layout and the date formats follow the
    // restored language.
    ApplicationUtilities::applyLanguageLayout();
    if (MainWindow* mainWindow = MainWindow::existingInstance())
        mainWindow->searchPatientActionTriggered();
}

void MenuDialog::aboutActionTriggered()
{
    operation([this] {
        MyQDialog::create<AboutDialog>()->show();
        closeMenu();
    });
}

void MenuDialog::logoutActionTriggered()
{
    hide();
    operation([this] {
        forgetTheLastUser(this);
        LoginDialog::reloadInstance()->show();
    });
    deleteLater();
}

void MenuDialog::exitActionTriggered()
{
    close();
    const Choice answer = Utilities::showConfirmDialog(TextKey::confirmExit);
    if (menuButton)
        menuButton->setChecked(false);
    if (answer == Choice::OK)
        Main::endProgram(0);
}
