#pragma once

#include "enumeration/TextKey.h"
#include "operation/ApplicationUtilitiesStartup.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

// The standalone entry of the program: the toolkit's application object,
// the shared start-up, the language choice on the very first start and the
// main window, with the fatal path for any failure on the way. src/Main.cpp
// only calls Main::main(); the steps after the application object exists
// are start(), which the tests run in-process.
//
// Window thread only.
namespace Main {

// The message of the fatal path, shown in a plain box titled "Error".
inline const QString fatalErrorTitle = QStringLiteral("Error");
inline const QString fatalErrorMessage = QStringLiteral("Fatal error during program initialization. Program will now exit");
// What the log gets with the failure.
inline const QString fatalErrorLogMessage = QStringLiteral("Fatal error during program initialization");

// The windows the start-up opens: by default the first-start language
// choice (LanguageSelectDialog, run modally) and MainWindow::reloadInstance().
// Tests put their own in place.
struct Windows {
    // Shown modally on the first start; returns when the user has closed it.
    std::function<void()> chooseLanguage;
    // A new main window, not shown yet, deleted when closed.
    std::function<QWidget*()> createMainWindow;
};
Windows& windows();
// The program's own windows above, for putting them back.
Windows programWindows();

// The one main window of the program; none before start() has shown it
// and after it was closed.
QWidget* mainWindow();

// Qt 6's style for the system: the native Windows style on Windows 8 and
// Windows 10 (their names contain "windows 8" or "windows 10", lower-cased),
// none (the toolkit's default) elsewhere.
std::optional<QString> windowStyleFor(const QString& operatingSystemName);

// With the application object: the window style for the system and the
// program's window icon.
void prepareApplication();

// Routes the browser of Utilities::browse() through the user-interaction
// seam. Run by start(); the client entry runs it too.
void connectDesktopToUserInteraction();

// Ends the program: the background schedule and the database are stopped,
// then the process ends with the status through the user-interaction seam
// (which returns in tests).
void endProgram(int status);

// Hand discovery's client listener (MulticastResponseService) and its
// answering side (MulticastServer) to the shared worker pool, where each
// holds a thread until Discovery::endAll(), which the end of the process
// calls so that the pool does not wait for them. No start-up of the
// standalone entry calls either; the client entry starts the listener.
void initializeMulticastResponseService();
void initializeMulticastServer();

// The fatal path of a failed start-up: logged with the failure, the plain
// error box, the background work and the database stopped, the process
// ended with status 1 through the user-interaction seam.
void takeFatalPath(const std::exception_ptr& failure);

// The end of a start-up that did not get the lock of its database
// (ValidationException with TextKey::programAlreadyRunning, another copy
// runs on it, or TextKey::lockFileInTheWay, an entry in the lock's place
// cannot be taken over), or that could not open its database for a cause
// the user can mend (TextKey::databaseFolderCannotBeWritten): logged, the
// error box of the refusal's text in the current language through the
// user-interaction seam, the process ended with status 1 through the seam.
// Nothing is asked.
void endWithoutTheLock(TextKey refusal);
// The refusal's text when the failure is one of those.
std::optional<TextKey> lockRefusal(const std::exception_ptr& failure);

// With the application object in place: initializeApplication, the language
// choice when the start counter reads 1, then the main window, created,
// recorded and shown. True when the window is shown. A copy refused the lock
// of its database ends by endWithoutTheLock(). Any other failure takes the
// fatal path: logged with the failure, the plain error box, the background
// schedule and the database stopped, and the process ended with status 1
// through the user-interaction seam; false is returned where the seam
// returns (in tests).
bool start(const ApplicationUtilities::StartupOptions& options = ApplicationUtilities::StartupOptions());

// The whole entry; the command line is not passed on to the toolkit (only
// the program's name). Returns the process's exit status.
int main(int argc, char* argv[]);

} // namespace Main
