/*
 * Keeps the local database in step with the main computer by a repeated background run. start()
 * creates a scheduler for runScheduledTask(), which stores a new client in currentClient and calls
 * synchronizeDatabase(). That first downloads the tables page by page into the local database,
 * then goes through them backwards and removes rows whose keys the service no longer lists.
 * Requests and the local writes that belong to them run inside attempt(), which repeats a failed
 * step and counts failures in failedAttempts until the run is given up. stop() raises a flag that
 * attempt() reads before each try.
 */
#include "operation/DatabaseSynchronization.h"

#include "bean/ApplicationState.h"
#include "webservice/Payload.h"
#include "database/dao/AllergyDAO.h"
#include "database/dao/ApplicationInformationDAO.h"
#include "database/dao/ComplaintDAO.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/DiagnosisDAO.h"
#include "database/dao/InvestigationDAO.h"
#include "database/dao/InvestigationFileDAO.h"
#include "database/dao/MedicalProblemDAO.h"
#include "database/dao/MedicationDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientFileDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PrescriptionDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/dao/TreatmentDAO.h"
#include "operation/FixedDelayScheduler.h"
#include "operation/SynchronizationException.h"
#include "utility/Logging.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QCoreApplication>
#include <QSet>

#include <atomic>
#include <limits>
#include <mutex>
#include <type_traits>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("DatabaseSynchronization");
    return log;
}

using Client = SynchronizationWebServiceClient;
using ClientPointer = std::shared_ptr<Client>;
using ModelList = QList<std::shared_ptr<AbstractModel>>;

// ---- state -------------------------------------------------------------------

std::atomic<int> failedAttempts{0};
// Read and replaced whole, with one atomic exchange.
ClientPointer currentClient;
// Set while stop() ends the schedule: a run in progress ends at its next request.
std::atomic<bool> stopping{false};

// The mutex guards both members below it. A scheduler that is not null is what counts as started.
struct ScheduleHolder {
    std::mutex mutex;
    std::unique_ptr<FixedDelayScheduler> scheduler;
    DatabaseSynchronization::ClientFactory clientFactory;
};

// Never destroyed: the schedule ends with the application object
// (qAddPostRoutine), before the data-access container closes, and never
// during the destruction of statics.
ScheduleHolder& holder()
{
    static ScheduleHolder* const instance = new ScheduleHolder;
    return *instance;
}

void stopAtApplicationEnd()
{
    DatabaseSynchronization::stop();
}

// ---- the calls of one table ----------------------------------------------------

template <class Record, class Search>
class DownloadCall final : public DatabaseSynchronization::ServiceCall {
public:
    using Operation = QList<std::shared_ptr<Record>> (Client::*)(const Payload&);

    DownloadCall(ClientPointer client, std::shared_ptr<Search> Payload::*slot, Operation operation)
        : m_client(std::move(client)), m_slot(slot), m_operation(operation)
    {
    }

    // Fetches one page: the search goes into the payload member that m_slot points to, the client
    // method m_operation is called with it, and the typed records are passed on as AbstractModel
    // pointers.
    ModelList start(const AbstractSearch& search) override
    {
        const auto* typed = dynamic_cast<const Search*>(&search);
        if (typed == nullptr)
            throw std::invalid_argument("The search is not of the table's type");
        Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
        // A copy, because synchronizeTable() goes on changing the caller's search between pages.
        payload.*m_slot = std::make_shared<Search>(*typed);
        ModelList page;
        for (std::shared_ptr<Record>& record : ((*m_client).*m_operation)(payload))
            page.append(std::move(record));
        return page;
    }

private:
    ClientPointer m_client;
    std::shared_ptr<Search> Payload::*m_slot;
    Operation m_operation;
};

class IdsCall final : public DatabaseSynchronization::IdsRetrievalServiceCall {
public:
    using Operation = QList<qint64> (Client::*)(const Payload&);

    IdsCall(ClientPointer client, Operation operation) : m_client(std::move(client)), m_operation(operation) {}

    QList<qint64> ids() override
    {
        return ((*m_client).*m_operation)(ApplicationUtilities::payLoadWithAuthenticationDetails());
    }

private:
    ClientPointer m_client;
    Operation m_operation;
};

// One synchronised table: its download (a new search with the page size,
// the call) and its removal (the ids call against the local data access).
struct Table {
    std::function<void(const ClientPointer&)> download;
    std::function<void(const ClientPointer&)> removeNonExisting;
};

// Only Dao is named by the caller; Record and Search are deduced from the member pointers. A slot,
// download and ids call of different tables can still compile together where their types agree, as
// the ids calls all do, so check each row of tables() by eye.
template <class Dao, class Record, class Search>
Table table(int limit, std::shared_ptr<Search> Payload::*slot,
            QList<std::shared_ptr<Record>> (Client::*download)(const Payload&),
            QList<qint64> (Client::*ids)(const Payload&))
{
    Table made;
    made.download = [limit, slot, download](const ClientPointer& client) {
        // A new search for every run, so the fromId reached by the last run does not carry over
        // and skip records.
        Search search;
        search.limit = limit;
        DownloadCall<Record, Search> call(client, slot, download);
        DatabaseSynchronization::synchronizeTable(search, call);
    };
    made.removeNonExisting = [ids](const ClientPointer& client) {
        IdsCall call(client, ids);
        if constexpr (std::is_same_v<Record, ApplicationInformation>) {
            // The service is asked as for every table, but the local version
            // row is never removed: it is this database's own (see below).
            DatabaseSynchronization::removeNonExistingRecords(
                call, [] { return QList<qint64>(); }, [](const QList<qint64>&) {});
        } else {
            DatabaseSynchronization::removeNonExistingRecords(call, *Dao::instance());
        }
    };
    return made;
}

// The fifteen tables in the order of the download pass: owners before what
// they own, so that every link finds its row.
const QList<Table>& tables()
{
    constexpr int records = DatabaseSynchronization::recordsPerPage;
    constexpr int files = DatabaseSynchronization::filesPerPage;
    // Built once and shared by all runs, which works because the entries hold no client; it is
    // handed in with each call.
    static const QList<Table> list = {
        table<ApplicationInformationDAO>(records, &Payload::applicationInformationSearch,
                                         &Client::applicationInformation, &Client::applicationInformationIds),
        table<SettingsDAO>(records, &Payload::applicationSettingsSearch, &Client::applicationSettings,
                           &Client::applicationSettingsIds),
        table<TemplateDAO>(records, &Payload::templateSearch, &Client::templates, &Client::templateIds),
        table<PatientDAO>(records, &Payload::patientSearch, &Client::patients, &Client::patientIds),
        table<MedicalProblemDAO>(records, &Payload::medicalProblemSearch, &Client::medicalProblems,
                                 &Client::medicalProblemIds),
        table<MedicationDAO>(records, &Payload::medicationSearch, &Client::medications, &Client::medicationIds),
        table<AllergyDAO>(records, &Payload::allergySearch, &Client::allergies, &Client::allergyIds),
        table<PatientVisitDAO>(records, &Payload::patientVisitSearch, &Client::patientVisits, &Client::patientVisitIds),
        table<ComplaintDAO>(records, &Payload::complaintSearch, &Client::complaints, &Client::complaintIds),
        table<InvestigationDAO>(records, &Payload::investigationSearch, &Client::investigations,
                                &Client::investigationIds),
        table<InvestigationFileDAO>(files, &Payload::investigationFileSearch, &Client::investigationFiles,
                                    &Client::investigationFileIds),
        table<DiagnosisDAO>(records, &Payload::diagnosisSearch, &Client::diagnoses, &Client::diagnosisIds),
        table<TreatmentDAO>(records, &Payload::treatmentSearch, &Client::treatments, &Client::treatmentIds),
        table<PrescriptionDAO>(records, &Payload::prescriptionSearch, &Client::prescriptions, &Client::prescriptionIds),
        table<PatientFileDAO>(files, &Payload::patientFileSearch, &Client::patientFiles, &Client::patientFileIds),
    };
    return list;
}

// The records of a page that are written locally: all but the version rows.
// The application-information row says which schema this database file
// holds and which upgrade scripts it has had; the main computer's row says
// the same of its own file. Copied here it would make the next start refuse
// the file (a newer version) or run upgrade scripts again over the current
// schema.
ModelList storedPart(const ModelList& page)
{
    ModelList stored;
    stored.reserve(page.size());
    for (const std::shared_ptr<AbstractModel>& record : page) {
        if (!std::dynamic_pointer_cast<ApplicationInformation>(record))
            stored.append(record);
    }
    return stored;
}

// The largest key of the page, compared as signed 64-bit numbers.
qint64 highestId(const ModelList& page)
{
    qint64 highest = std::numeric_limits<qint64>::min();
    for (const std::shared_ptr<AbstractModel>& record : page) {
        const std::optional<qint64> key = record ? record->id() : std::nullopt;
        // Without a key the next page has no starting point. Thrown inside attempt(), this counts
        // as a failed try and the page is requested again.
        if (!key)
            throw std::invalid_argument("A downloaded record has no key");
        highest = std::max(highest, *key);
    }
    return highest;
}

} // namespace

// ---- schedule ----------------------------------------------------------------------

DatabaseSynchronization::Schedule DatabaseSynchronization::Schedule::standard()
{
    Schedule schedule;
    schedule.clock = SchedulerClock::steady();
    schedule.firstDelay = ApplicationState::developmentStage() ? std::chrono::minutes(0) : std::chrono::minutes(2);
    schedule.delayBetweenRuns = std::chrono::minutes(60);
    return schedule;
}

void DatabaseSynchronization::start()
{
    start(Schedule::standard());
}

void DatabaseSynchronization::start(Schedule schedule)
{
    std::lock_guard<std::mutex> lock(holder().mutex);
    // A second start keeps the running schedule and ignores the new one.
    if (holder().scheduler)
        return;
    if (!schedule.clock)
        schedule.clock = SchedulerClock::steady();
    // The mutex is held here and the task locks it too, so the scheduler must not run the task on
    // the calling thread from its constructor, even with a first delay of zero.
    holder().scheduler = std::make_unique<FixedDelayScheduler>(schedule.clock, schedule.firstDelay,
                                                               schedule.delayBetweenRuns, &runScheduledTask);
    if (QCoreApplication::instance()) {
        static std::once_flag hookRegistered;
        // start() may be called again after stop(), but the routine is registered once. It does no
        // harm when nothing is running, since stop() then returns early.
        std::call_once(hookRegistered, [] { qAddPostRoutine(stopAtApplicationEnd); });
    }
}

bool DatabaseSynchronization::started()
{
    std::lock_guard<std::mutex> lock(holder().mutex);
    return holder().scheduler != nullptr;
}

void DatabaseSynchronization::stop()
{
    std::unique_ptr<FixedDelayScheduler> stopped;
    {
        std::lock_guard<std::mutex> lock(holder().mutex);
        // Taken out under the lock but destroyed after it is released: a run in progress may need
        // the same mutex to read the client factory, and waiting for that run with the mutex held
        // would block both.
        stopped = std::move(holder().scheduler);
    }
    if (!stopped)
        return;
    stopping = true;
    stopped.reset();
    // Lowered again so that a later start() can work. This relies on reset() returning only once
    // the run has ended; a run still going would miss the flag.
    stopping = false;
}

// ---- one run -----------------------------------------------------------------------

void DatabaseSynchronization::runScheduledTask() noexcept
{
    try {
        const std::optional<QString> username = ApplicationState::username();
        if (!username || username->isEmpty())
            return;
        ClientFactory factory;
        {
            std::lock_guard<std::mutex> lock(holder().mutex);
            // Copied under the lock and called outside it, so a slow factory does not hold up
            // start(), started() or stop().
            factory = holder().clientFactory;
        }
        synchronizationWebServiceClient(factory ? factory() : createClient());
        synchronizeDatabase();
    } catch (const SynchronizationException& failure) {
        if (failure.reason() == SynchronizationException::Reason::Stopped)
            logger()->info("The synchronization stopped with the program");
        else
            Logging::error(*logger(), QStringLiteral("Fatal error during synchronization"), failure);
    } catch (...) {
        Logging::error(*logger(), QStringLiteral("Fatal error during synchronization"), std::current_exception());
    }
}

void DatabaseSynchronization::synchronizeDatabase()
{
    // One client serves the whole run, even if another is set meanwhile.
    const ClientPointer client = synchronizationWebServiceClient();
    if (!client)
        throw std::logic_error("The synchronization has no client of the main computer");
    for (const Table& entry : tables())
        entry.download(client);
    // Backwards, so owned rows go before their owners. Removal begins only when every download has
    // succeeded, because a table that fails for good throws out of the loop above.
    for (auto entry = tables().crbegin(); entry != tables().crend(); ++entry)
        entry->removeNonExisting(client);
}

// Pages by key, not by offset: each request starts one above the highest key received. With a
// limit of 3, a page with keys 4, 7 and 9 is full and sets fromId to 10; a next page with only 12
// is short and ends the table. The service must therefore give the lowest keys first, as a smaller
// key left out of a page is not asked for again.
void DatabaseSynchronization::synchronizeTable(AbstractSearch& search, ServiceCall& serviceCall)
{
    // A page size below 1 would never give a short page: the same as none.
    if (!search.limit || *search.limit < 1)
        throw SynchronizationException(SynchronizationException::Reason::LimitNotSpecified);
    search.fromLastUpdateDate.reset();
    const std::shared_ptr<DatabaseDAO> database = DatabaseDAO::instance();
    for (;;) {
        ModelList page;
        qint64 highest = 0;
        // Download and storing form one step, so a failed write fetches the page again. fromId has
        // not moved by then, and copy() must accept records it has already stored.
        attempt([&] {
            page = serviceCall.start(search);
            database->copy(storedPart(page));
            if (!page.isEmpty())
                highest = highestId(page);
        });
        failedAttempts = 0;
        // Measures the page as received, not the part stored. A full last page costs one more
        // request, which comes back empty. The second test keeps highest + 1 from overflowing.
        if (page.size() < *search.limit || highest == std::numeric_limits<qint64>::max())
            return;
        search.fromId = highest + 1;
    }
}

void DatabaseSynchronization::removeNonExistingRecords(IdsRetrievalServiceCall& idsCall,
                                                       const std::function<QList<qint64>()>& localIds,
                                                       const std::function<void(const QList<qint64>&)>& removeLocal)
{
    // The ids are requested again on each try, so a repeat compares fresh lists. If the service
    // holds 1, 2 and 5 and the local table 1, 3, 5 and 8, then 3 and 8 are dropped; an empty
    // answer drops every local key.
    attempt([&] {
        const QList<qint64> held = idsCall.ids();
        const QSet<qint64> kept(held.cbegin(), held.cend());
        QList<qint64> dropped;
        for (const qint64 key : localIds()) {
            if (!kept.contains(key))
                dropped.append(key);
        }
        // Called even when nothing is dropped, so it must accept an empty list.
        removeLocal(dropped);
    });
    failedAttempts = 0;
}

// Repeats the step at once, without a pause, until it succeeds or the limit is reached. The
// callers set the counter to 0 after a success, so it counts failures in a row. With a limit of 3,
// two failures raise it to 1 and 2; the third finds 2 + 1 >= 3, clears it and throws.
void DatabaseSynchronization::attempt(const std::function<void()>& step)
{
    for (;;) {
        // Outside the try block, so that a stop leaves the loop instead of being counted as a
        // failure and repeated.
        throwIfStopping();
        try {
            step();
            return;
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("Error during synchronization"), std::current_exception());
            if (failedAttempts + 1 >= maximumNumberOfFailedAttempts) {
                failedAttempts = 0;
                throw SynchronizationException(SynchronizationException::Reason::MaximumFailedAttemptsReached);
            }
            ++failedAttempts;
        }
    }
}

void DatabaseSynchronization::throwIfStopping()
{
    if (stopping)
        throw SynchronizationException(SynchronizationException::Reason::Stopped);
}

// ---- state -----------------------------------------------------------------------------

int DatabaseSynchronization::numberOfFailedAttempts()
{
    // A 0 does not show that the last run went well, since giving up clears the counter too.
    return failedAttempts;
}

std::shared_ptr<SynchronizationWebServiceClient> DatabaseSynchronization::synchronizationWebServiceClient()
{
    // Other threads may replace the pointer meanwhile, so currentClient must be reached only
    // through these atomic calls. The returned copy keeps its client alive after a replacement.
    return std::atomic_load(&currentClient);
}

void DatabaseSynchronization::synchronizationWebServiceClient(std::shared_ptr<SynchronizationWebServiceClient> client)
{
    std::atomic_store(&currentClient, std::move(client));
}

// Takes effect at the next run, as a run fetches its factory once at the beginning. An empty
// factory brings back createClient().
void DatabaseSynchronization::clientFactory(ClientFactory factory)
{
    std::lock_guard<std::mutex> lock(holder().mutex);
    holder().clientFactory = std::move(factory);
}

std::shared_ptr<SynchronizationWebServiceClient> DatabaseSynchronization::createClient()
{
    // The address is assembled at each call, so a run does not depend on the one an earlier client
    // was given.
    return Utilities::createWebServiceClient<SynchronizationWebServiceClient>(
        ApplicationUtilities::assembleWebServiceURL(), WebServiceTimeouts::synchronizationInMilliseconds);
}
