#include "userinterface/mainwindow/ProgramStart.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "enumeration/TextConstant.h"
#include "exception/ValidationException.h"
#include "operation/LanguageSwitch.h"
#include "operation/UtilitiesDesktop.h"
#include "userinterface/framework/UserInteraction.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "userinterface/mainwindow/LanguageSelectDialog.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "utility/Logging.h"
#include "utility/Utilities.h"

#include "webservice/client/MulticastResponseService.h"
#include "webservice/client/MulticastServer.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QThreadPool>

#include <cstdlib>
#include <exception>

namespace Main {

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

QPointer<QWidget>& currentMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

void chooseTheLanguage()
{
    LanguageSelectDialog dialog;
    dialog.exec();
}

QWidget* createMainWindow()
{
    return MainWindow::reloadInstance();
}

void endDiscoveryAtExit()
{
    Discovery::endAll();
}

// The pool's threads end with the process only once their tasks return.
void endDiscoveryWithTheProcess()
{
    static const bool registered = [] {
        ApplicationUtilities::executorService();
        return std::atexit(&endDiscoveryAtExit) == 0;
    }();
    Q_UNUSED(registered)
}

// A discovery piece on a thread of the shared pool until discovery ends.
template <typename Piece>
void runOnThePool()
{
    endDiscoveryWithTheProcess();
    ApplicationUtilities::executorService().start([] {
        try {
            Piece().run();
        } catch (...) {
            Logging::error(*logger(), QString(), std::current_exception());
        }
    });
}

} // namespace

// A plain box of its own, not one of the program's message boxes: the text
// bundle and the settings may be what failed.
void takeFatalPath(const std::exception_ptr& failure)
{
    Logging::error(*logger(), fatalErrorLogMessage, failure);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        MessageBoxRequest request;
        request.icon = QMessageBox::Critical;
        request.title = fatalErrorTitle;
        request.text = fatalErrorMessage;
        request.buttons = {MessageBoxButton{QStringLiteral("OK"), QMessageBox::AcceptRole}};
        request.defaultButton = 0;
        UserInteraction::current().showMessage(request);
    }
    // Nothing may still run or hold the database when the process ends; the
    // crash report of this failure gets its bounded time to leave.
    ApplicationUtilities::stopScheduledTasks();
    ApplicationUtilities::shutdownDatabase();
    Logging::shutdown();
    UserInteraction::current().exitProcess(1);
}

std::optional<TextKey> lockRefusal(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ValidationException& refusal) {
        if (refusal.textKey() == TextKey::programAlreadyRunning || refusal.textKey() == TextKey::lockFileInTheWay
            || refusal.textKey() == TextKey::databaseFolderCannotBeWritten)
            return refusal.textKey();
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

void endWithoutTheLock(TextKey refusal)
{
    logger()->info("This copy did not get the use of its database and ends ({})", Enums::name(refusal).toStdString());
    // The practice's language is kept in the database that this copy must
    // not open: without texts of its own yet it speaks the language of the
    // first start.
    if (!ApplicationState::textBundle()) {
        try {
            auto settings = std::make_shared<Settings>();
            settings->language = value(Language::ENGLISH);
            ApplicationState::settings(settings);
            ApplicationUtilities::switchLanguage();
        } catch (...) {
            Logging::error(*logger(), QString(), std::current_exception());
        }
    }
    Utilities::showErrorMessage(refusal);
    endProgram(1);
}

void prepareApplication()
{
    const std::optional<QString> style = windowStyleFor(Utilities::operatingSystemName());
    if (style && QStyleFactory::keys().contains(*style, Qt::CaseInsensitive))
        QApplication::setStyle(*style);
    QApplication::setWindowIcon(value(Icon::APPLICATION));
}

void initializeMulticastResponseService()
{
    runOnThePool<MulticastResponseService>();
}

void initializeMulticastServer()
{
    runOnThePool<MulticastServer>();
}

Windows programWindows()
{
    return Windows{&chooseTheLanguage, &createMainWindow};
}

Windows& windows()
{
    static Windows current = programWindows();
    return current;
}

void endProgram(int status)
{
    // Nothing may still run or hold the database when the process ends.
    ApplicationUtilities::stopScheduledTasks();
    ApplicationUtilities::shutdownDatabase();
    UserInteraction::current().exitProcess(status);
}

QWidget* mainWindow()
{
    return currentMainWindow().data();
}

std::optional<QString> windowStyleFor(const QString& operatingSystemName)
{
    const QString name = operatingSystemName.toLower();
    // The XP style of these systems lives on in Qt 6 as "windowsvista".
    if (name.contains(QLatin1String("windows 8")) || name.contains(QLatin1String("windows 10")))
        return QStringLiteral("windowsvista");
    return std::nullopt;
}

void connectDesktopToUserInteraction()
{
    Utilities::setDesktopBrowser([](const QUrl& url) { return UserInteraction::current().openUrl(url); });
}

bool start(const ApplicationUtilities::StartupOptions& options)
{
    try {
        connectDesktopToUserInteraction();
        ApplicationUtilities::initializeApplication(options);
        if (ApplicationUtilities::numberOfTimesProgramOpened() == 1)
            windows().chooseLanguage();
        QWidget* window = windows().createMainWindow();
        if (window == nullptr)
            throw std::runtime_error("The main window could not be built");
        if (QWidget* previous = currentMainWindow().data(); previous != nullptr && previous != window)
            previous->deleteLater();
        currentMainWindow() = window;
        window->show();
        return true;
    } catch (...) {
        if (const std::optional<TextKey> refusal = lockRefusal(std::current_exception()))
            endWithoutTheLock(*refusal);
        else
            takeFatalPath(std::current_exception());
        return false;
    }
}

int main(int argc, char* argv[])
{
    Utilities::prepareTimeZone();
    // Only the program's name reaches the toolkit: the command line is not read.
    char fallbackName[] = "cliniveron";
    char* arguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
    int argumentCount = 1;
    QApplication application(argumentCount, arguments);
    try {
        prepareApplication();
    } catch (...) {
        takeFatalPath(std::current_exception());
        return 1;
    }
    if (!start())
        return 1;
    const int status = QApplication::exec();
    delete currentMainWindow().data();
    ApplicationUtilities::stopScheduledTasks();
    ApplicationUtilities::shutdownDatabase();
    ApplicationUtilities::endBackgroundWork();
    return status;
}

} // namespace Main
