// Measures the data access on a generated practice: the patient searches of
// the patients page and of the patient chooser, a patient's visit history,
// and the saving of a visit. Each figure is the median of repeated runs, set
// beside the same SQL run straight through the SQLCipher C API in the same
// process (the statements that the data access ran, with their values, read
// row by row), so that the ratio shows what the data access adds to the
// engine's own work. The peak memory of the process ends the report.
//
//   cliniveron-bench --patients 100000 --database /tmp/practice/data
//
// With --database, a practice made there before (with its ".practice" file)
// is used again; otherwise one is generated into a temporary folder. A
// result of an unexpected size ends the program with a failure, so that the
// smoke test catches a broken query as well as a crash.

#include "BenchmarkSupport.h"
#include "PracticeGenerator.h"

#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseStatement.h"
#include "database/SpringConfiguration.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PresetDAO.h"
#include "utility/Utilities.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// The statements run on a connection while it lives, with their values
// written in (the engine's expanded text).
class StatementRecorder {
public:
    // SQLite holds one trace callback for a connection, so registering here replaces an earlier
    // one. Two recorders on the same handle would not both record.
    explicit StatementRecorder(sqlite3* handle)
        : m_handle(handle)
    {
        // The engine hands this pointer back to trace() at each statement, so the recorder must
        // stay at one address while it is registered. That is why it can't be copied.
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementRecorder::trace, this);
    }
    // An empty mask and a null callback turn tracing off. The connection must still be open here,
    // and without this step the engine would call back into a destroyed object.
    ~StatementRecorder() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    // The reference is good for as long as the recorder lives. measure() copies the list before
    // its recorder goes out of scope.
    const QList<QByteArray>& statements() const { return m_statements; }

private:
    // Called by the engine as a statement begins to run. Trigger programs are reported with a text
    // that starts with "--" and are skipped, since replaying the outer statement fires its
    // triggers again and would otherwise do their work twice.
    static int trace(unsigned type, void* context, void* statement, void* text)
    {
        if (type != SQLITE_TRACE_STMT || qstrncmp(static_cast<const char*>(text), "--", 2) == 0)
            return 0;
        // The text has the values bound at this moment written in as literals, so replay() needs
        // no binding. The engine allocates it and the caller must give it back with sqlite3_free,
        // after QByteArray has made its own copy.
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        if (expanded != nullptr) {
            static_cast<StatementRecorder*>(context)->m_statements.append(QByteArray(expanded));
            sqlite3_free(expanded);
        }
        return 0;
    }

    // Borrowed from the container's connection, not closed here.
    sqlite3* m_handle;
    QList<QByteArray> m_statements;
};

// What the replay read, so that the reading is not optimised away.
volatile quint64 replayChecksum = 0;

// Runs the statements as they are, reading every column of every row.
void replay(sqlite3* handle, const QList<QByteArray>& statements)
{
    // Unsigned, so that a sum too large for 64 bits simply wraps around.
    quint64 touched = 0;
    for (const QByteArray& sql : statements) {
        sqlite3_stmt* statement = nullptr;
        // Each statement is prepared anew on each replay, so the raw time includes parsing and
        // planning as well as stepping. When preparing fails the statement stays null, and there
        // is nothing to finalize before the throw.
        if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(handle));
        int result;
        // An INSERT or DELETE without rows to return gives SQLITE_DONE at the first step and skips
        // the body. Errors end the loop too and are told apart below.
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int column = 0; column < columns; ++column) {
                // The type is asked before the value is read, because a conversion by one of the
                // column functions could change it. Each case then reads the value in its own
                // type.
                switch (sqlite3_column_type(statement, column)) {
                case SQLITE_INTEGER:
                    touched += static_cast<quint64>(sqlite3_column_int64(statement, column));
                    break;
                case SQLITE_FLOAT:
                    touched += static_cast<quint64>(sqlite3_column_double(statement, column));
                    break;
                case SQLITE_TEXT:
                    // The pointer is dropped, but the call makes the engine produce the text as
                    // UTF-8, and the byte count that follows refers to that form.
                    sqlite3_column_text(statement, column);
                    touched += static_cast<quint64>(sqlite3_column_bytes(statement, column));
                    break;
                case SQLITE_BLOB:
                    sqlite3_column_blob(statement, column);
                    touched += static_cast<quint64>(sqlite3_column_bytes(statement, column));
                    break;
                // NULL has no content to read and adds nothing.
                default:
                    break;
                }
            }
        }
        // Finalized before the result is examined, so that the statement is released on the
        // failing path too. The outcome of the last step is already kept in result.
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(handle));
    }
    replayChecksum = touched;
}

// One figure of the report. Benchmark::measure() calls run once to warm up and once under the
// recorder, then recorded, then run for each timed round, and last undo and a replay for each raw
// round. With 7 rounds that is 9 calls of run and 7 of undo.
struct Workload {
    Workload(QString name, std::function<qint64()> run, qint64 expected = -1, std::function<void()> undo = {},
             std::function<void()> recorded = {})
        : name(std::move(name))
        , run(std::move(run))
        , expected(expected)
        , undo(std::move(undo))
        , recorded(std::move(recorded))
    {
    }

    QString name;
    // One run through the data access; returns the number of records.
    std::function<qint64()> run;
    // The rows that run() must give; -1 for any number of at least one.
    qint64 expected;
    // Before each raw replay: undoes what the recorded run wrote (not timed).
    std::function<void()> undo;
    // Right after the run whose statements are recorded.
    std::function<void()> recorded;
};

// Measures one workload at a time and prints its line. It keeps references to the container and
// the stream, so both must outlive it.
class Benchmark {
public:
    Benchmark(SpringConfiguration& container, int runs, QTextStream& out)
        : m_container(container)
        , m_runs(runs)
        , m_out(out)
    {
    }

    // Prints the figure's line; false when the result was not as expected.
    bool measure(const Workload& workload)
    {
        // Recording and replay use the container's own connection, so the raw statements meet the
        // same open database and page cache as the data access.
        sqlite3* handle = m_container.connection().handle();
        const qint64 rows = workload.run(); // warms the cache
        // With expected -1, no rows is a failure and any other count passes. With expected 0, as
        // for a name that nobody has, 0 rows passes and 1 fails.
        if ((workload.expected < 0 && rows < 1) || (workload.expected >= 0 && rows != workload.expected)) {
            m_out << workload.name << ": FAILED, " << rows << " records\n";
            return false;
        }
        QList<QByteArray> statements;
        {
            // The block limits the recorder to this one run. Were it still registered below, the
            // timed runs would also pay for expanding and copying each statement.
            StatementRecorder recorder(handle);
            workload.run();
            statements = recorder.statements();
        }
        // Must come before the timed runs, which call run() again and overwrite what it left
        // behind, such as the key of the last saved visit.
        if (workload.recorded)
            workload.recorded();
        QList<double> dataAccess;
        QList<double> raw;
        QElapsedTimer timer;
        // All data access rounds come before the raw ones. The list of statements stays that of
        // the recorded run, whatever these rounds write.
        for (int run = 0; run < m_runs; ++run) {
            timer.start();
            workload.run();
            // Nanoseconds to milliseconds: 2500000 ns becomes 2.5.
            dataAccess.append(timer.nsecsElapsed() / 1e6);
        }
        for (int run = 0; run < m_runs; ++run) {
            // Done before the timer starts, so that clearing the way for the replay is not counted
            // as the engine's work.
            if (workload.undo)
                workload.undo();
            timer.start();
            replay(handle, statements);
            raw.append(timer.nsecsElapsed() / 1e6);
        }
        const double measured = BenchmarkSupport::median(dataAccess);
        const double engine = BenchmarkSupport::median(raw);
        // A data access median of 3.00 ms beside a raw one of 2.00 ms prints the ratio 1.50; a raw
        // median of zero prints 0.00 instead of dividing by it. The name is filled in first, so it
        // must not itself hold a marker such as %2, which a later arg() would replace.
        m_out << QStringLiteral("%1: %2 ms (SQL through the C API %3 ms, ratio %4), %5 records, %6 statements\n")
                     .arg(workload.name)
                     .arg(measured, 0, 'f', 2)
                     .arg(engine, 0, 'f', 2)
                     .arg(engine > 0 ? measured / engine : 0.0, 0, 'f', 2)
                     .arg(rows)
                     .arg(statements.size());
        // Written out at once, so that finished figures can be seen while a long run goes on and
        // are not lost if a later workload crashes.
        m_out.flush();
        return true;
    }

private:
    SpringConfiguration& m_container;
    int m_runs;
    QTextStream& m_out;
};

// Builds 3 complaints, 3 prescriptions, 2 diagnoses and 2 treatments, ten items in all;
// investigations are left unset. Each save gets a new object, because saving puts the new key into
// the visit.
std::shared_ptr<PatientVisit> visitWithTenItems(qint64 patientKey)
{
    auto visit = std::make_shared<PatientVisit>();
    visit->patientId = patientKey;
    visit->visitDate = QDateTime::currentDateTime();
    visit->temperature = 37;
    visit->temperatureUnit = QStringLiteral("Celsius");
    visit->systolicBloodPressure = 120;
    visit->diastolicBloodPressure = 80;
    // The four lists get an empty value first, because the loops below append through them.
    visit->complaints = QList<std::shared_ptr<Complaint>>{};
    visit->diagnoses = QList<std::shared_ptr<Diagnosis>>{};
    visit->treatments = QList<std::shared_ptr<Treatment>>{};
    visit->prescriptions = QList<std::shared_ptr<Prescription>>{};
    for (int index = 0; index < 3; ++index) {
        auto complaint = std::make_shared<Complaint>();
        // The keys run with the index, here 1000 to 1002, so no preset occurs twice in a visit.
        complaint->complaintPresetId = 1000 + index;
        visit->complaints->append(complaint);
        auto prescription = std::make_shared<Prescription>();
        prescription->medicinePresetId = 2000 + index;
        prescription->instruction = QStringLiteral("Twice a day for five days");
        prescription->medicineConcentration = 500.0f;
        prescription->medicineConcentrationUnit = QStringLiteral("Milligram");
        visit->prescriptions->append(prescription);
    }
    for (int index = 0; index < 2; ++index) {
        auto diagnosis = std::make_shared<Diagnosis>();
        diagnosis->diagnosisPresetId = 3000 + index;
        visit->diagnoses->append(diagnosis);
        auto treatment = std::make_shared<Treatment>();
        treatment->treatmentDescription = QStringLiteral("Rest and plenty of fluids");
        visit->treatments->append(treatment);
    }
    return visit;
}

} // namespace

// Prepares the practice, opens and if need be upgrades it, lists the workloads and then measures
// them. The exit status is 0 when all of them gave the expected counts and 1 otherwise.
int main(int argc, char* argv[])
{
    // The records' dates are read as the program reads them.
    Utilities::prepareTimeZone();
    QCoreApplication application(argc, argv);
    // Declared outside the try block, so that the handler below can still write to it.
    QTextStream out(stdout);
    try {
        // Removes its folder when destroyed. Being declared before the container, it outlives the
        // local pointer to it.
        QTemporaryDir folder;
        const BenchmarkSupport::PracticeRun practice = BenchmarkSupport::preparePractice(
            application, QStringLiteral("Measures the data access on a generated practice."), QStringLiteral("7"),
            folder, out);
        const Practice::Size& size = practice.size;
        const QString& path = practice.path;
        const int runs = practice.runs;

        // Names, numbers and keys are worked out from the size alone, so this must be the size the
        // practice was generated with. Otherwise the searches look for patients who are not there.
        const Practice::Facts facts(size);
        auto container = std::make_shared<SpringConfiguration>(path, DatabaseCredentials::databaseKey());
        container->initialize();
        // The container is opened first and then shared with the data access objects, which are
        // used from here on for the upgrade and the workloads.
        DataAccessObject::initializeSpringContainer(container);
        {
            // A practice made by an older program gains the search indexes
            // here, as the program's own upgrade gives them.
            int storedVersion = 0;
            {
                // The inner block destroys this statement before the upgrade starts. It is stepped
                // once and not run to its end, so it would otherwise still be open on the table.
                // Without a row the version stays 0 and the upgrade runs.
                DatabaseStatement version(container->connection(),
                                          QStringLiteral("SELECT version_code FROM application_information"));
                if (version.step())
                    storedVersion = static_cast<int>(version.columnInt64(0));
            }
            if (storedVersion < ApplicationState::versionCode()) {
                // Timed and reported on its own, so that building the indexes does not fall into
                // the first workload.
                QElapsedTimer timer;
                timer.start();
                DatabaseDAO::instance()->upgrade(ApplicationState::versionCode(), ApplicationState::versionName());
                out << QStringLiteral("Upgrade from version %1 (the search indexes built): %2 s\n")
                           .arg(storedVersion)
                           .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
                out.flush();
            }
        }
        const std::shared_ptr<PatientDAO> patients = PatientDAO::instance();
        const std::shared_ptr<PresetDAO> presets = PresetDAO::instance();
        const std::shared_ptr<PatientVisitDAO> visits = PatientVisitDAO::instance();

        // An index, not a key: 33333 for 100000 patients, and 0 for one or two. It picks the
        // patient that the searches for a single person look for.
        const qint64 someone = size.patients / 3;
        const qint64 busyKey = facts.patientKey(facts.busyPatient());
        // Taken once, so that the visit history has the same upper bound in each run.
        const QDateTime now = QDateTime::currentDateTime();

        // The patients page asks for its rows a page at a time.
        const int page = 50;
        // The search comes by value, so the order and limit set here don't reach the caller. An
        // empty limit asks for all matches.
        const auto patientsPage = [&](PatientSearch search, std::optional<int> limit) {
            search.orderByCreationDateDescending = true;
            search.limit = limit;
            return static_cast<qint64>(patients->find(&search).size());
        };
        const auto byName = [](const QString& text) {
            PatientSearch search{};
            search.nameContains = text;
            return search;
        };
        const auto byNumber = [](const QString& text) {
            PatientSearch search{};
            search.identificationCardOrTelephoneOrMobileContains = text;
            return search;
        };
        const QString common = facts.familyName(5);
        // The full name is expected to match exactly one patient, so the generator must not give
        // it to another.
        const QString rareName = facts.patientName(someone);
        const QString mobile = facts.patientMobile(someone);

        // The lambdas mostly capture by reference and run only in the loop near the end, so what
        // they use must live in this scope until then. The order matters as well: the workload
        // that writes comes last, after the searches have been measured.
        QList<Workload> workloads;
        workloads.append({QStringLiteral("Patients page, name contains \"%1\", first page").arg(common),
                          [&] { return patientsPage(byName(common), page); }});
        workloads.append({QStringLiteral("Patients page, name contains \"%1\", every match").arg(common),
                          [&] { return patientsPage(byName(common), std::nullopt); }});
        workloads.append({QStringLiteral("Patients page, name contains \"%1\" (rare), every match").arg(rareName),
                          [&] { return patientsPage(byName(rareName), std::nullopt); }, 1});
        // In a practice of 20 patients the expected count is 20, which holds only if each of those
        // names contains an "a"; from 50 patients on it is a full page.
        workloads.append({QStringLiteral("Patients page, name contains \"a\", first page"),
                          [&] { return patientsPage(byName(QStringLiteral("a")), page); },
                          std::min<qint64>(page, size.patients)});
        // Every trigram common, their combination less so.
        workloads.append({QStringLiteral("Patients page, name contains \"med Ahm\", first page"),
                          [&] { return patientsPage(byName(QStringLiteral("med Ahm")), page); }});
        // The text is shorter than a trigram, and no generated name may contain it.
        workloads.append({QStringLiteral("Patients page, name contains \"zq\" (none), every match"),
                          [&] { return patientsPage(byName(QStringLiteral("zq")), std::nullopt); }, 0});
        // A text as long as the search field takes, pasted: its cost follows
        // its distinct pieces, not its length.
        const int fieldLength = 32767;
        // Appends whole units until the length is reached and cuts the rest: a unit of 6
        // characters is added 5462 times, giving 32772, and cut to 32767. The unit must not be
        // empty, or the loop would not end.
        const auto repeated = [fieldLength](const QString& unit) {
            QString text;
            while (text.size() < fieldLength)
                text += unit;
            return text.left(fieldLength);
        };
        // Both texts are built here, outside the lambdas, so that building them is not timed.
        const QString pastedLetter = repeated(QStringLiteral("a"));
        const QString pastedName = repeated(common + QLatin1Char(' '));
        workloads.append({QStringLiteral("Patients page, name contains \"a\" x %1 (pasted), first page").arg(fieldLength),
                          [&] { return patientsPage(byName(pastedLetter), page); }, 0});
        workloads.append({QStringLiteral("Patients page, name contains \"%1 \" repeated to %2 (pasted), first page")
                              .arg(common)
                              .arg(fieldLength),
                          [&] { return patientsPage(byName(pastedName), page); }, 0});
        // The chosen patient's own number ends in these four digits, so at least one record must
        // come back and no exact count is needed.
        workloads.append({QStringLiteral("Patients page, number contains \"%1\", first page").arg(mobile.right(4)),
                          [&] { return patientsPage(byNumber(mobile.right(4)), page); }});
        workloads.append({QStringLiteral("Patients page, by number (a whole mobile number)"),
                          [&] {
                              PatientSearch search{};
                              search.identificationCardOrTelephoneOrMobileContains = facts.patientMobile(someone);
                              search.orderByCreationDateDescending = true;
                              return static_cast<qint64>(patients->find(&search).size());
                          },
                          1});
        // Six characters from the middle, with neither the start nor the end of the number to go
        // by: 0123456789 would give 345678.
        workloads.append({QStringLiteral("Patients page, number contains \"%1\", every match").arg(mobile.mid(3, 6)),
                          [&] { return patientsPage(byNumber(mobile.mid(3, 6)), std::nullopt); }});
        // The sixth character gives way to an underscore, which stands for any one character in
        // LIKE: 0123456789 would become 01234_6789. The chosen patient must still be found.
        const QString wildcard = mobile.left(5) + QLatin1Char('_') + mobile.mid(6);
        workloads.append({QStringLiteral("Patients page, number contains \"%1\" (a wildcard), every match").arg(wildcard),
                          [&] { return patientsPage(byNumber(wildcard), std::nullopt); }});
        workloads.append({QStringLiteral("Patients page, empty search, first 50"),
                          [&] {
                              PatientSearch search{};
                              search.orderByCreationDateDescending = true;
                              search.limit = 50;
                              return static_cast<qint64>(patients->find(&search).size());
                          },
                          std::min<qint64>(50, size.patients)});
        workloads.append({QStringLiteral("Patient by exact telephone or mobile"),
                          [&] {
                              PatientSearch search{};
                              search.telephoneOrMobile = facts.patientMobile(someone);
                              return static_cast<qint64>(patients->find(&search).size());
                          },
                          1});
        workloads.append({QStringLiteral("Patients for selection, name contains \"%1\"").arg(facts.givenNames(someone)),
                          [&] {
                              PatientSearch search{};
                              search.nameContains = facts.givenNames(someone);
                              return static_cast<qint64>(patients->find(&search).size());
                          }});
        // Limited to a page like the patients page, but without asking for the newest first.
        workloads.append({QStringLiteral("Patient chooser, name contains \"%1\", first page").arg(facts.givenNames(someone)),
                          [&] {
                              PatientSearch search = byName(facts.givenNames(someone));
                              search.limit = page;
                              return static_cast<qint64>(patients->find(&search).size());
                          }});
        // One filter is shorter than a trigram and one longer. The filter is captured by value,
        // since the loop variable is gone by the time the workload runs.
        for (const QString& filter : {QStringLiteral("me"), QStringLiteral("icine 42")}) {
            workloads.append({QStringLiteral("Medicine chooser, name contains \"%1\"").arg(filter), [&, filter] {
                                  PresetSearch search{};
                                  search.presetType = QStringLiteral("Medicine");
                                  search.nameContains = filter;
                                  return static_cast<qint64>(presets->find(&search).size());
                              }});
        }
        // The range from 1990 to now must enclose all generated visits of this patient, as the
        // full number is expected.
        workloads.append({QStringLiteral("Visit history of a patient with %1 visits").arg(size.busyVisits()),
                          [&] {
                              PatientVisitSearch search{};
                              search.patientId = busyKey;
                              search.fromVisitDate = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
                              search.toVisitDate = now;
                              search.patientSearch = std::make_shared<PatientSearch>();
                              return static_cast<qint64>(visits->find(&search).size());
                          },
                          size.busyVisits()});
        workloads.append({QStringLiteral("The same visits with their five lists"),
                          [&] {
                              PatientVisitSearch search{};
                              search.patientId = busyKey;
                              search.complaintSearch = std::make_shared<ComplaintSearch>();
                              search.diagnosisSearch = std::make_shared<DiagnosisSearch>();
                              search.investigationSearch = std::make_shared<InvestigationSearch>();
                              search.treatmentSearch = std::make_shared<TreatmentSearch>();
                              search.prescriptionSearch = std::make_shared<PrescriptionSearch>();
                              const QList<std::shared_ptr<PatientVisit>> found = visits->find(&search);
                              // Counting the complaints and prescriptions shows that lists were
                              // really filled. If they are all empty, 0 is returned, which does
                              // not match the expected number of visits and fails the workload.
                              qint64 items = 0;
                              for (const std::shared_ptr<PatientVisit>& visit : found)
                                  items += visit->complaints->size() + visit->prescriptions->size();
                              return items > 0 ? static_cast<qint64>(found.size()) : 0;
                          },
                          size.busyVisits()});
        // savedVisit changes with each run, while recordedVisit keeps the key from the recorded
        // one. If the warming run saved 101 and the recorded run 102, seven timed runs go on to
        // 109, but the replay inserts 102 and so 102 must be deleted.
        qint64 savedVisit = 0;
        qint64 recordedVisit = 0;
        // Each call adds a visit that is not removed afterwards, so a practice that is used again
        // grows by the number of rounds plus two.
        workloads.append({QStringLiteral("Saving a visit with 10 items"),
                          [&] {
                              const std::shared_ptr<PatientVisit> visit = visitWithTenItems(facts.patientKey(someone));
                              visits->save(*visit);
                              savedVisit = *visit->patientVisitId;
                              return qint64(1);
                          },
                          1, [&] {
                              // The replay stores the recorded visit again under its own key.
                              DatabaseConnection& connection = container->connection();
                              DatabaseStatement remove(connection,
                                                       QStringLiteral("DELETE FROM patient_visit WHERE patient_visit_id = ?"));
                              // Reads the key when undo runs, not when the workload is listed, at
                              // which time it is still 0.
                              remove.bindInt64(1, recordedVisit);
                              remove.execute();
                          },
                          [&] { recordedVisit = savedVisit; }});

        Benchmark benchmark(*container, runs, out);
        bool passed = true;
        // measure() stands on the left of the &&, so that it is called even after an earlier
        // failure and the report covers all workloads.
        for (const Workload& workload : workloads)
            passed = benchmark.measure(workload) && passed;
        // The peak of the whole process up to here, with the preparation and any upgrade included,
        // not that of a single workload.
        out << "Peak memory: " << BenchmarkSupport::peakMemoryMegabytes() << " MB\n";
        // Ends the data access objects' use of the container while the local pointer still keeps
        // it alive.
        DataAccessObject::shutdownSpringContainer();
        return passed ? 0 : 1;
    } catch (const std::exception& failure) {
        // Also reached when a replayed statement fails, with the engine's own message. The
        // workloads after it are then not measured.
        out << "The benchmark failed: " << failure.what() << "\n";
        return 1;
    }
}
