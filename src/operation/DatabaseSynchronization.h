#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/model/AbstractModel.h"
#include "database/search/AbstractSearch.h"
#include "operation/SchedulerClock.h"
#include "webservice/client/SynchronizationWebServiceClient.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

// The offline synchronisation: brings this computer's own database (the
// running container of the data-access layer) up to date from the main
// computer's synchronisation service, once an hour on a thread of its own.
// No entry of the program starts it.
//
// A run (synchronizeDatabase) has two passes over fifteen tables:
//  1. download, in this order: application information, settings,
//     templates, patients, medical problems, medications, allergies, patient
//     visits, complaints, investigations, investigation files, diagnoses,
//     treatments, prescriptions, patient files; each table page by page,
//     90 records a page (investigation files and patient files one at a
//     time, their bytes being part of the record), written under their own
//     keys by DatabaseDAO::copy (inserted, or updated where the key is
//     stored, in the columns of the members the answer carried: a member
//     left out keeps the stored value), each page in one transaction;
//  2. removal, in the reverse order (children before their owners): the
//     local records of each table whose keys the main computer no longer
//     holds are deleted, one transaction a table. An empty list of keys from
//     the main computer removes every local record of the table: the local
//     database is a copy, and the next run downloads it again.
// The application information is asked for in both passes like every
// table, but never written or removed here: its row is the version of this
// database file's own schema, which the start-up's upgrade keeps.
//
// Failures: one counter of consecutive failed attempts serves every page
// and every removal step of both passes. A failed attempt is logged ("Error
// during synchronization") and repeated at once with the same request;
// a success sets the counter to 0; the tenth failure in a row sets it to 0
// and ends the run (SynchronizationException MaximumFailedAttemptsReached),
// so no later table is downloaded and, after a download failure, nothing is
// removed in that run. Records written before stay; the next run starts
// from the first table.
//
// Threads: the scheduled runs happen on the scheduler's one worker thread;
// nothing escapes it (runScheduledTask logs every failure as "Fatal error
// during synchronization"). The state (client, counter) is that thread's;
// the functions below may also be called from another thread (tests) while
// no schedule runs. Each data-access call uses the calling thread's own
// connection.
class DatabaseSynchronization final {
public:
    DatabaseSynchronization() = delete;

    // Page sizes of the download pass.
    static constexpr int recordsPerPage = 90;
    static constexpr int filesPerPage = 1;
    // Failed attempts in a row after which a run gives up.
    static constexpr int maximumNumberOfFailedAttempts = 10;

    // One page of one table: the records that the table's download
    // operation answers for the search, sent in an envelope with the
    // logged-in user's credentials.
    class ServiceCall {
    public:
        virtual ~ServiceCall() = default;
        virtual QList<std::shared_ptr<AbstractModel>> start(const AbstractSearch& search) = 0;
    };

    // Every key that the main computer holds for one table.
    class IdsRetrievalServiceCall {
    public:
        virtual ~IdsRetrievalServiceCall() = default;
        virtual QList<qint64> ids() = 0;
    };

    // When the runs happen.
    struct Schedule {
        std::shared_ptr<SchedulerClock> clock;       // none: SchedulerClock::steady()
        std::chrono::milliseconds firstDelay{0};
        std::chrono::milliseconds delayBetweenRuns{0};

        // The first run 2 minutes after start (at once in the development
        // stage), each later one 60 minutes after the end of the one before.
        static Schedule standard();
    };

    // Sets up the hourly runs on the standard schedule, or on the given one;
    // while a schedule exists, a further call does nothing. The schedule
    // lives until stop(), which the application object's end calls.
    static void start();
    static void start(Schedule schedule);
    static bool started();
    // Ends the schedule: no run starts any more, a run in progress ends after
    // the request it waits for (logged, not as a failure), and the call
    // returns when the thread has ended. Afterwards start() may set up a
    // new schedule. Not from the schedule's own thread.
    static void stop();

    // One scheduled run: nothing when no user is logged in
    // (ApplicationState::username() empty); otherwise a new client
    // (clientFactory()) is kept as synchronizationWebServiceClient() and
    // synchronizeDatabase() runs. Every failure is logged as "Fatal error
    // during synchronization"; nothing leaves it.
    static void runScheduledTask() noexcept;

    // One run over the kept client and the running container's data-access
    // objects: the download pass, then the removal pass. The first failure
    // that leaves synchronizeTable or removeNonExistingRecords ends it.
    static void synchronizeDatabase();

    // Downloads one table page by page into the local database: the search
    // must hold a limit of at least 1 (else LimitNotSpecified); its fromLastUpdateDate is
    // cleared, so the whole table is asked for; after a page of at least
    // limit records, fromId becomes the page's highest key (signed) plus 1
    // and the next page is asked for; a shorter page ends the table. A page
    // whose highest key is the largest 64-bit value ends it too, as no key
    // can follow. The search is changed in place.
    static void synchronizeTable(AbstractSearch& search, ServiceCall& serviceCall);

    // Removes the local records of one table whose keys the ids call does
    // not answer. The difference is taken in memory from the table's local
    // keys, never as one statement over every key, and the deletion runs in
    // statements that fit the engine's parameter limit, in one transaction.
    template <class T, class Y, class U>
    static void removeNonExistingRecords(IdsRetrievalServiceCall& idsCall, AbstractDAO<T, Y, U>& dataAccessObject)
    {
        removeNonExistingRecords(
            idsCall, [&dataAccessObject] { return dataAccessObject.ids(); },
            [&dataAccessObject](const QList<qint64>& ids) { dataAccessObject.remove(ids); });
    }
    static void removeNonExistingRecords(IdsRetrievalServiceCall& idsCall,
                                         const std::function<QList<qint64>()>& localIds,
                                         const std::function<void(const QList<qint64>&)>& removeLocal);

    // The consecutive failed attempts so far.
    static int numberOfFailedAttempts();

    // The client of the current run; tests set their own before calling
    // synchronizeDatabase() directly.
    static std::shared_ptr<SynchronizationWebServiceClient> synchronizationWebServiceClient();
    static void synchronizationWebServiceClient(std::shared_ptr<SynchronizationWebServiceClient> client);

    // How a run builds its client: by default createClient(); tests put a
    // client of their own address here. An empty function restores the
    // default.
    using ClientFactory = std::function<std::shared_ptr<SynchronizationWebServiceClient>()>;
    static void clientFactory(ClientFactory factory);
    // The program's client: the main web service's address
    // (ApplicationUtilities::assembleWebServiceURL) with the time-out of
    // WebServiceTimeouts::synchronizationInMilliseconds.
    static std::shared_ptr<SynchronizationWebServiceClient> createClient();

private:
    // Runs the step until it succeeds, by the failure rule above.
    static void attempt(const std::function<void()>& step);
    static void throwIfStopping();
};
