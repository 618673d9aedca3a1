#pragma once

#include <QString>

#include <chrono>

class QSettings;
class QThreadPool;

// The start-up that both entries share, the application-wide worker pool,
// the one-shot automatic backup schedule and the decision whether the
// feedback page is offered when the main window closes.
namespace ApplicationUtilities {

struct StartupOptions {
    // The folder that holds the database file, ending in "/"; empty: the
    // program's own folder (ApplicationState::programLocation()).
    QString programFolder;
};

// The shared initialisation, on the window thread, in this order:
//  1. the logging is set up (Logging::initialize()), which also routes Qt's
//     own messages into it;
//  2. on the main computer (ApplicationState::standaloneMode()), the
//     database file "data" in the program folder is locked for this process
//     (SingleInstanceLock): while another copy of the program runs on it,
//     ValidationException(TextKey::programAlreadyRunning) ends the start-up
//     here, and ValidationException(TextKey::lockFileInTheWay) when an entry
//     left in the lock's place cannot be taken over; a client takes no lock;
//  3. the start counter "notpo" of the preferences store is raised by one;
//     in client mode it returns here;
//  4. the container of the data-access layer is started over the database
//     file "data" of the program folder: a missing file is created with its
//     schema and seed rows, a file that does not open with the key is
//     refused (and left as it is); then its schema is brought up to the
//     program's version (DatabaseDAO::upgrade(): a file newer than the
//     program is refused with DatabaseVersionException);
//  5. the presets, then the templates, then the settings are loaded into
//     ApplicationState;
//  6. the language switch of the settings' language (layout direction,
//     display formats, default locale, text bundle);
//  7. when automatic backup is on, one backup is scheduled for 60 minutes
//     later (1 minute in the development stage) on a thread of its own.
// Every failure propagates; a settings record without a known language or
// without an automatic-backup flag is a failure (std::runtime_error) too.
void initializeApplication();
void initializeApplication(const StartupOptions& options);

// The start counter: how many times this user started the program, 0 when
// absent. Window thread.
qint64 numberOfTimesProgramOpened();

// The shared worker pool: three threads, an unbounded queue in submission
// order, made on first use and shut down only by endBackgroundWork(). Any
// thread.
QThreadPool& executorService();

// The end of the process's own threads, for the end of the process, before
// its static objects go: discovery's listeners and answering sides are asked
// to end (Discovery::endAll()), a scheduled backup is cancelled or awaited,
// the shared pool drops its queued tasks, a running investigation download
// is asked to stop after the investigation under way, and the pool waits
// until every running task has returned and every thread of the pool has
// ended (a task that waits for the main computer ends within its time-out),
// and then the logging is closed (Logging::close()). Window thread; the
// process ends afterwards.
void endBackgroundWork();

// ---- automatic backup schedule --------------------------------------------

// 60 minutes; 1 minute in the development stage.
std::chrono::milliseconds automaticBackupDelay();

// Whether this run has a backup scheduled (pending or done). Any thread.
bool automaticBackupScheduled();

// Cancels a backup that has not started and waits for one that runs; for the
// end of the process and for tests. Any thread but the backup's own.
void stopScheduledTasks();

// ---- feedback prompt --------------------------------------------------------

// The preferences that decide the feedback prompt, as stored ("notpo",
// "notfds", "fybcd", "fnbcd", "fybc"); absent counters are 0, absent times -1.
struct FeedbackState {
    qint64 numberOfTimesProgramOpened = 0;
    qint64 numberOfTimesFeedbackShown = 0;
    qint64 yesClickDate = -1; // milliseconds since 1970; -1: never
    qint64 noClickDate = -1;
    bool yesClicked = false;
};
FeedbackState readFeedbackState(QSettings& preferences);

// True when the feedback page is to be offered now: the maker's web site
// answers (Utilities::internetIsAvailable, bounded), and then the rules of
// the overload below over the stored state and the current time. Called by
// the main window when it closes; window thread.
bool feedbackDialogShouldBeDisplayed();
// The rules, first decisive one wins: an unreachable site gives false; the
// development stage true; fewer than 18 starts false; offered more than 9
// times false; accepted in the future true, accepted less than 99 days ago
// false; never declined, or declined in the future, true; otherwise true
// once 99 days (ever accepted) or 9 days (never accepted) have passed since
// the decline.
bool feedbackDialogShouldBeDisplayed(bool siteReachable, const FeedbackState& state, qint64 nowInMilliseconds);

// ---- the database ------------------------------------------------------------

// Starts the container exactly as the start-up does (over the program's own
// folder). No road of the program calls it.
void initializeDatabase();
// Closes every connection and the container; the next data operation then
// fails until the container is started again. No road of the program calls
// it apart from tests.
void shutdownDatabase();

} // namespace ApplicationUtilities
