#include "operation/ApplicationUtilitiesStartup.h"

#include "bean/ApplicationState.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/DatabaseDAO.h"
#include "database/DatabaseCredentials.h"
#include "database/model/Settings.h"
#include "database/SpringConfiguration.h"
#include "enumeration/Language.h"
#include "enumeration/NumericConstant.h"
#include "enumeration/TextConstant.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "operation/AutomaticBackup.h"
#include "operation/InvestigationsDownloadRunnable.h"
#include "operation/LanguageSwitch.h"
#include "operation/SendingToServerAppender.h"
#include "operation/SingleInstanceLock.h"
#include "operation/UtilitiesDesktop.h"
#include "utility/Logging.h"
#include "utility/Preferences.h"
#include "webservice/client/ApplicationUtilitiesDiscovery.h"

#include <QDateTime>
#include <QSettings>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ApplicationUtilities {

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

// ---- the data-access layer ----------------------------------------------------

// The container over the database file of the folder, made ready at once,
// so that a missing file is created and a file the key does not open is
// refused here, before anything is loaded.
std::shared_ptr<SpringConfiguration> startDataAccessContainer(const QString& programFolder)
{
    const QString path = SpringConfiguration::databasePath(programFolder, true);
    SqlCipherDriver::Options options;
    options.logStatements = ApplicationState::developmentStage();
    auto container = std::make_shared<SpringConfiguration>(path, DatabaseCredentials::databaseKey(), options);
    container->initialize();
    ApplicationState::connectionURL(path);
    DataAccessObject::initializeSpringContainer(container);
    // A file of an earlier version gains what this one adds (the search
    // indexes), before anything reads it.
    DatabaseDAO::instance()->upgrade(ApplicationState::versionCode(), ApplicationState::versionName());
    return container;
}

// ---- one-shot schedule -------------------------------------------------------

// Runs one task once after a delay on a thread of its own; destroying it
// cancels the task if it has not started and waits for it if it has.
class OneShotSchedule {
public:
    OneShotSchedule(std::chrono::milliseconds delay, std::function<void()> task)
        : m_thread([this, delay, task = std::move(task)] { run(delay, task); })
    {
    }

    ~OneShotSchedule()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    OneShotSchedule(const OneShotSchedule&) = delete;
    OneShotSchedule& operator=(const OneShotSchedule&) = delete;

private:
    void run(std::chrono::milliseconds delay, const std::function<void()>& task)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, delay, [this] { return m_cancelled; }))
                return;
        }
        // Nothing may leave the thread: an escaped exception ends the process.
        try {
            task();
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("A scheduled task failed"), std::current_exception());
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::thread m_thread; // last: started once the members above exist
};

std::mutex& scheduleMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<OneShotSchedule>& backupSchedule()
{
    static std::unique_ptr<OneShotSchedule> schedule;
    return schedule;
}

void scheduleAutomaticBackup(const Settings& settings, std::shared_ptr<SpringConfiguration> container,
                             const QString& programFolder)
{
    AutomaticBackup::Services services = AutomaticBackup::services(std::move(container));
    services.programLocation = [programFolder] { return programFolder; };
    auto task = std::make_shared<AutomaticBackup>(settings, std::move(services));
    auto schedule = std::make_unique<OneShotSchedule>(automaticBackupDelay(), [task] { task->run(); });
    std::unique_ptr<OneShotSchedule> replaced;
    {
        std::lock_guard<std::mutex> lock(scheduleMutex());
        replaced = std::move(backupSchedule());
        backupSchedule() = std::move(schedule);
    }
}

// ---- start-up steps ----------------------------------------------------------

void countThisStart()
{
    const std::unique_ptr<QSettings> preferences = Preferences::open();
    const int count = preferences->value(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, 0).toInt();
    preferences->setValue(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, count + 1);
    preferences->sync();
    if (preferences->status() != QSettings::NoError)
        logger()->warn("The start counter could not be written to {}", preferences->fileName());
}

// The settings must name a language and say whether to back up: the
// language switch and the backup schedule cannot guess either.
void checkSettings(const std::shared_ptr<Settings>& settings)
{
    if (!settings)
        throw std::runtime_error("No settings record was loaded");
    if (!Enums::fromValue<Language>(settings->language))
        throw std::runtime_error("The settings name no known language");
    if (!settings->automaticBackup)
        throw std::runtime_error("The settings do not say whether to back up automatically");
}

} // namespace

void initializeApplication()
{
    initializeApplication(StartupOptions());
}

void initializeApplication(const StartupOptions& options)
{
    Logging::initialize();
    Logging::sendingToServerAppender();
    const QString programFolder =
        options.programFolder.isEmpty() ? ApplicationState::programLocation() : options.programFolder;
    // Before anything of the database is read: a copy that is refused here
    // has touched nothing, not even the start counter. A client opens no
    // database file, so any number of clients may run on one computer, and
    // one whose folder cannot be written still starts.
    if (ApplicationState::standaloneMode())
        SingleInstanceLock::acquire(SpringConfiguration::databasePath(programFolder, true));
    countThisStart();
    if (!ApplicationState::standaloneMode())
        return;

    const std::shared_ptr<SpringConfiguration> container = startDataAccessContainer(programFolder);
    loadPresets();
    loadTemplates();
    const std::shared_ptr<Settings> settings = loadSettings();
    checkSettings(settings);

    switchLanguage();

    if (*settings->automaticBackup)
        scheduleAutomaticBackup(*settings, container, programFolder);
}

qint64 numberOfTimesProgramOpened()
{
    return Preferences::open()->value(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, 0).toLongLong();
}

QThreadPool& executorService()
{
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(3);
        // Idle threads stay for the life of the process.
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(configured)
    return pool;
}

void endBackgroundWork()
{
    Discovery::endAll();
    stopScheduledTasks();
    QThreadPool& pool = executorService();
    pool.clear();
    // A download of a practice's files can run for minutes: it ends with the
    // investigation under way instead of being waited for.
    InvestigationsDownloadRunnable::stopAll();
    // Waits for the threads themselves: a thread that ended after the
    // process's static objects would find its thread-local storage's owner
    // gone and warn into a logging that is being destroyed.
    if (!pool.waitForDone(60000))
        logger()->warn("A task of the worker pool was still running at the end of the process");
    Logging::close();
}

std::chrono::milliseconds automaticBackupDelay()
{
    return ApplicationState::developmentStage() ? std::chrono::minutes(1) : std::chrono::minutes(60);
}

bool automaticBackupScheduled()
{
    std::lock_guard<std::mutex> lock(scheduleMutex());
    return backupSchedule() != nullptr;
}

void stopScheduledTasks()
{
    std::unique_ptr<OneShotSchedule> stopped;
    {
        std::lock_guard<std::mutex> lock(scheduleMutex());
        stopped = std::move(backupSchedule());
    }
}

FeedbackState readFeedbackState(QSettings& preferences)
{
    FeedbackState state;
    state.numberOfTimesProgramOpened =
        preferences.value(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED, 0).toLongLong();
    state.numberOfTimesFeedbackShown =
        preferences.value(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN, 0).toLongLong();
    state.yesClickDate = preferences.value(TextConstant::FEEDBACK_YES_BUTTON_CLICK_DATE, -1).toLongLong();
    state.noClickDate = preferences.value(TextConstant::FEEDBACK_NO_BUTTON_CLICK_DATE, -1).toLongLong();
    state.yesClicked = preferences.value(TextConstant::FEEDBACK_YES_BUTTON_CLICKED, false).toBool();
    return state;
}

bool feedbackDialogShouldBeDisplayed()
{
    // The site is asked first: an unreachable one decides before any counter.
    if (!Utilities::internetIsAvailable())
        return false;
    const std::unique_ptr<QSettings> preferences = Preferences::open();
    return feedbackDialogShouldBeDisplayed(true, readFeedbackState(*preferences),
                                           QDateTime::currentMSecsSinceEpoch());
}

bool feedbackDialogShouldBeDisplayed(bool siteReachable, const FeedbackState& state, qint64 nowInMilliseconds)
{
    if (!siteReachable)
        return false;
    if (ApplicationState::developmentStage())
        return true;
    if (state.numberOfTimesProgramOpened < NumericConstant::MINIMUM_TIMES_PROGRAM_OPENED_BEFORE_FEEDBACK_APPEARS())
        return false;
    if (state.numberOfTimesFeedbackShown > NumericConstant::MAXIMUM_NUMBER_OF_TIMES_ALLOWED_FOR_SHOWING_FEEDBACK_DIALOG)
        return false;
    const qint64 afterYes = NumericConstant::MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_IF_USER_SELECTED_YES_IN_MILLISECONDS;
    if (state.yesClickDate != -1) {
        if (state.yesClickDate > nowInMilliseconds)
            return true;
        if (nowInMilliseconds - state.yesClickDate < afterYes)
            return false;
    }
    if (state.noClickDate == -1 || state.noClickDate > nowInMilliseconds)
        return true;
    const qint64 wait = state.yesClicked
        ? afterYes
        : NumericConstant::MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_AFTER_FIRST_TIME_IN_MILLISECONDS();
    return nowInMilliseconds - state.noClickDate >= wait;
}

void initializeDatabase()
{
    startDataAccessContainer(ApplicationState::programLocation());
}

void shutdownDatabase()
{
    DataAccessObject::shutdownSpringContainer();
}

} // namespace ApplicationUtilities
