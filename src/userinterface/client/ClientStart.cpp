/*
 * Takes a client computer from process entry to the shown login window. main() prepares the time
 * zone and the toolkit; start() then initializes the application, holds settings made from the
 * preferences, switches the language and shows the login without waiting for it, and the event
 * loop begins after that. An exception in either half goes to Main::takeFatalPath(), and the
 * status is 1 if that returns.
 */
#include "userinterface/client/ClientStart.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "enumeration/Language.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/LanguageSwitch.h"
#include "utility/Utilities.h"
#include "userinterface/client/LoginDialog.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "webservice/client/ClientPreferences.h"

#include <QApplication>

namespace Client {

namespace {

// A client has no settings table: until the first login brings the main
// computer's record, it holds one made of what its preferences keep.
void holdOwnSettings()
{
    auto settings = std::make_shared<Settings>();
    const std::optional<QString> kept = ClientPreferences::language();
    // A kept language counts only when it is a known Language value; otherwise the client starts
    // in English.
    settings->language = kept && Enums::fromValue<Language>(kept) ? *kept : value(Language::ENGLISH);
    settings->mainComputerAddress = ClientPreferences::mainComputerAddress();
    ApplicationState::settings(settings);
}

} // namespace

std::function<void()>& startListener()
{
    static std::function<void()> start = &Main::initializeMulticastResponseService;
    return start;
}

bool start(const ApplicationUtilities::StartupOptions& options)
{
    try {
        ApplicationState::standaloneMode(false);
        Main::connectDesktopToUserInteraction();
        ApplicationUtilities::initializeApplication(options);
        holdOwnSettings();
        // Comes after holdOwnSettings(), because the language to switch to lies in the settings
        // held there.
        ApplicationUtilities::switchLanguage();
        if (ApplicationUtilities::numberOfTimesProgramOpened() == 1)
            Main::windows().chooseLanguage();
        startListener()();
        LoginDialog::instance()->show();
        return true;
    } catch (...) {
        Main::takeFatalPath(std::current_exception());
        return false;
    }
}

int main(int argc, char* argv[])
{
    ApplicationState::standaloneMode(false);
    Utilities::prepareTimeZone();
    // The toolkit's own options on the command line take effect here.
    QApplication application(argc, argv);
    try {
        Main::prepareApplication();
    } catch (...) {
        Main::takeFatalPath(std::current_exception());
        return 1;
    }
    if (!start())
        return 1;
    const int status = QApplication::exec();
    // Runs after the event loop has ended but while the application object still exists, as that
    // is destroyed on return.
    ApplicationUtilities::endBackgroundWork();
    return status;
}

} // namespace Client
