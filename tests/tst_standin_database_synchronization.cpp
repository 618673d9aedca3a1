#include "DaoFixture.h"
#include "ManualClock.h"
#include "SynchronizationFixture.h"

#include "bean/ApplicationState.h"
#include "operation/DatabaseSynchronization.h"
#include "operation/SynchronizationException.h"
#include "utility/Logging.h"

#include "database/DatabaseStatement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

using namespace SynchronizationFixture;
using namespace std::chrono_literals;

namespace {

// The last key there can be. A page that ends here has no next starting key, since adding 1 to it
// would overflow.
constexpr qint64 largestKey = std::numeric_limits<qint64>::max();

// The download operations in the order of the download pass.
const QStringList downloadOrder = {
    QStringLiteral("application_information"), QStringLiteral("application_settings"),
    QStringLiteral("templates"),               QStringLiteral("patients"),
    QStringLiteral("medical_problems"),        QStringLiteral("medications"),
    QStringLiteral("allergies"),               QStringLiteral("patient_visits"),
    QStringLiteral("complaints"),              QStringLiteral("investigations"),
    QStringLiteral("investigation_files"),     QStringLiteral("diagnoses"),
    QStringLiteral("treatments"),              QStringLiteral("prescriptions"),
    QStringLiteral("patient_files")};

// The exact reverse of downloadOrder, written out so that the test compares with a fixed list.
// Records that belong to others come before their owners, for example prescription_ids before
// patient_visit_ids before patient_ids.
const QStringList removalOrder = {
    QStringLiteral("patient_file_ids"),   QStringLiteral("prescription_ids"),
    QStringLiteral("treatment_ids"),      QStringLiteral("diagnosis_ids"),
    QStringLiteral("investigation_file_ids"), QStringLiteral("investigation_ids"),
    QStringLiteral("complaint_ids"),      QStringLiteral("patient_visit_ids"),
    QStringLiteral("allergy_ids"),        QStringLiteral("medication_ids"),
    QStringLiteral("medical_problem_ids"), QStringLiteral("patient_ids"),
    QStringLiteral("template_ids"),       QStringLiteral("application_settings_ids"),
    QStringLiteral("application_information_ids")};

// Stands in for a table's download where none may happen. It counts its calls instead of failing,
// so that the test can check after the exception that the limit was looked at before the first
// request.
class NeverCalled final : public DatabaseSynchronization::ServiceCall {
public:
    QList<std::shared_ptr<AbstractModel>> start(const AbstractSearch&) override
    {
        ++calls;
        return {};
    }
    int calls = 0;
};

} // namespace

// Lets a column of test data hold an optional limit, as aSearchWithoutLimitIsRefused_data needs to
// tell "no limit" from a limit of 0.
Q_DECLARE_METATYPE(std::optional<int>)

class DatabaseSynchronizationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: the first two run once around the whole class, init and
    // cleanup around each test function and again around each row of its data.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void bringsTheLocalDatabaseToAnExactCopyAndKeepsItSo();
    void theLocalVersionRowIsNeverReplacedOrRemoved();
    void aMemberTheAnswerLeavesOutKeepsTheStoredValue();
    // A slot whose name ends in _data fills the rows for the slot of the same name without the
    // ending, so the two have to be renamed together.
    void paging_data();
    void paging();
    void keysRoundTripExactly_data();
    void keysRoundTripExactly();
    void failureCounter_data();
    void failureCounter();
    void theCounterStartsAgainAfterEverySuccess();
    void removesInTheReverseOrder();
    void removalOfMoreKeysThanOneStatementBinds();
    void anEmptyListOfKeysRemovesEveryLocalRecordOfTheTable();
    void withNobodyLoggedInARunMakesNoRequest();
    void aSearchWithoutLimitIsRefused_data();
    void aSearchWithoutLimitIsRefused();
    void stopEndsARunInProgress();
    void startSchedulesOnce();
    void theProgramsClientAndSchedule();

private:
    SpringConfiguration& main() { return m_standIn->container(); }
    SpringConfiguration& local() { return m_local->container(); }
    // A recording client of the stand-in, made the runs' client.
    std::shared_ptr<RecordingClient> useRecordingClient();
    // Looks for the text anywhere in the log lines kept since init, which are the last 256 at
    // most.
    bool logged(const std::string& text) const;

    QTemporaryDir m_folder;
    // Shared with the logger, which holds it as its last sink between init and cleanup.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
    std::unique_ptr<MainComputerStandIn> m_standIn;
    std::unique_ptr<DaoFixture::Database> m_local;
    // What the login at the start returned, kept because init has to restore it before each test:
    // one test takes the user name away.
    std::pair<QString, QString> m_credentials;
};

void DatabaseSynchronizationTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_standIn = startStandIn(m_folder.path());
    m_credentials = loginAs(m_standIn->baseAddress(), QStringLiteral("admin"), QStringLiteral("admin"));
}

void DatabaseSynchronizationTest::cleanupTestCase()
{
    m_standIn.reset();
}

void DatabaseSynchronizationTest::init()
{
    // Every test begins with the main computer's seed rows alone: removing
    // the patients removes everything that belongs to them.
    DataAccessObject::instanceOf<PatientDAO>(main())->remove(keys<PatientDAO>(main()));
    // Templates belong to no patient, so the removal above leaves them and they need one of their
    // own.
    DataAccessObject::instanceOf<TemplateDAO>(main())->remove(keys<TemplateDAO>(main()));
    ApplicationState::username(m_credentials.first);
    ApplicationState::password(m_credentials.second);
    m_local = std::make_unique<DaoFixture::Database>();
    // A new buffer for each test keeps messages of an earlier test from satisfying logged(). Once
    // 256 messages are in it, each new one pushes out the oldest.
    m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    Logging::logger("DatabaseSynchronization")->sinks().push_back(m_sink);
}

// Runs after a failed test too. The schedule is stopped first, because a run still going would use
// the client, the local database and the logger's list of sinks while they are taken away below.
void DatabaseSynchronizationTest::cleanup()
{
    DatabaseSynchronization::stop();
    DatabaseSynchronization::clientFactory(nullptr);
    DatabaseSynchronization::synchronizationWebServiceClient(nullptr);
    // Takes off the sink that init added, which works only as long as it is the last one: a test
    // that adds a sink must remove it itself.
    Logging::logger("DatabaseSynchronization")->sinks().pop_back();
    m_standIn->clearInjectedFailures();
    m_local.reset();
}

// Sets the client in both places a run can get it from: synchronizeDatabase uses the client that
// is set, while runScheduledTask has the factory make one. Both lead to the same object, so its
// list of requests goes on over several runs and a test can cut it at the size it had before a
// run.
std::shared_ptr<RecordingClient> DatabaseSynchronizationTest::useRecordingClient()
{
    auto client = std::make_shared<RecordingClient>(m_standIn->baseAddress());
    DatabaseSynchronization::synchronizationWebServiceClient(client);
    DatabaseSynchronization::clientFactory([client] { return client; });
    return client;
}

bool DatabaseSynchronizationTest::logged(const std::string& text) const
{
    // The lines are formatted, with more in them than the message itself, so they are searched and
    // not compared whole.
    for (const std::string& message : m_sink->last_formatted()) {
        if (message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void DatabaseSynchronizationTest::bringsTheLocalDatabaseToAnExactCopyAndKeepsItSo()
{
    // The records of a patient are numbered from the patient's key: for 1000 the complaint is 1005
    // and the investigation files are 1007 and 1008. The checks below depend on this.
    store(main(), patientWithEverything(1000, QStringLiteral("Amal")));
    store(main(), patientWithEverything(2000, QStringLiteral("Basma")));
    store(main(), QList<std::shared_ptr<Template>>{templateRecord(31), templateRecord(-32, QStringLiteral("other"))});
    // What the local database holds that the main computer never had goes.
    store(local(), QList<std::shared_ptr<Template>>{templateRecord(33)});
    useRecordingClient();

    DatabaseSynchronization::synchronizeDatabase();
    QCOMPARE(snapshot(local()), snapshot(main()));
    QCOMPARE(keys<PatientDAO>(local()), (QList<qint64>{1000, 2000}));

    // Changes, additions and removals on the main computer.
    std::shared_ptr<Patient> renamed = patientRecord(1000, QStringLiteral("Amal Haddad"));
    renamed->lastUpdateDate = changed.addDays(1);
    store(main(), QList<std::shared_ptr<Patient>>{renamed});
    store(main(), patientWithEverything(3000, QStringLiteral("Cyrine")));
    store(main(), QList<std::shared_ptr<Template>>{templateRecord(31, QStringLiteral("changed text"))});
    // Takes the records that belong to patient 2000 along, among them the investigation files 2007
    // and 2008, so the next run has to remove them locally as well.
    DataAccessObject::instanceOf<PatientDAO>(main())->remove(QList<qint64>{2000});
    DataAccessObject::instanceOf<ComplaintDAO>(main())->remove(QList<qint64>{1005});
    // Patient 3000 was stored a moment ago and no run has happened since, so file 3007 never
    // reaches the local database.
    DataAccessObject::instanceOf<InvestigationFileDAO>(main())->remove(QList<qint64>{3007});

    DatabaseSynchronization::synchronizeDatabase();
    const Snapshot copied = snapshot(local());
    QCOMPARE(copied, snapshot(main()));
    QCOMPARE(keys<PatientDAO>(local()), (QList<qint64>{1000, 3000}));
    // Of the six files of the three patients, 2007 and 2008 went with their patient and 3007 was
    // removed by itself, which leaves these three.
    QCOMPARE(keys<InvestigationFileDAO>(local()), (QList<qint64>{1007, 1008, 3008}));

    // A second run in a row changes nothing.
    DatabaseSynchronization::synchronizeDatabase();
    QCOMPARE(snapshot(local()), copied);
    QCOMPARE(DatabaseSynchronization::numberOfFailedAttempts(), 0);
}

void DatabaseSynchronizationTest::theLocalVersionRowIsNeverReplacedOrRemoved()
{
    // The main computer's version row under another key and with another
    // version: downloading it would add a second row, and the removal pass
    // would then delete the local one, which the main computer lacks.
    DatabaseConnection& mainDatabase = main().connection();
    // Changes key and version at once by SQL. With the key 7, the list of keys the main computer
    // sends lacks the local row's key, which for any other table would mean that the local row
    // goes.
    DatabaseStatement(mainDatabase, QStringLiteral("UPDATE application_information SET application_information_id = 7, "
                                                   "version_code = 99, version_name = '9.9'"))
        .execute();
    // Searching with nullptr sets no condition and gives the whole table, so the size check also
    // notices a second row.
    const ApplicationInformationDAO::RecordList before =
        DataAccessObject::instanceOf<ApplicationInformationDAO>(local())->find(nullptr);
    QCOMPARE(before.size(), 1);
    const std::shared_ptr<RecordingClient> client = useRecordingClient();

    DatabaseSynchronization::synchronizeDatabase();
    DatabaseSynchronization::synchronizeDatabase();

    const ApplicationInformationDAO::RecordList after =
        DataAccessObject::instanceOf<ApplicationInformationDAO>(local())->find(nullptr);
    QCOMPARE(after.size(), 1);
    QCOMPARE(JsonCodec::encode(*after.first()), JsonCodec::encode(*before.first()));
    // The service is asked as before; the rest of the run is done.
    QCOMPARE(client->requestsTo(QStringLiteral("application_information")).size(), 2);
    // Two runs, so two requests for each path: the row is protected although its download and its
    // key list are still asked for.
    QCOMPARE(client->requestsTo(QStringLiteral("application_information_ids")).size(), 2);
    // The version rows differ at this point, so the two can be equal only because a snapshot
    // leaves that row out. This is why the row is compared by itself above.
    QCOMPARE(snapshot(local()), snapshot(main()));
    DatabaseStatement restored(mainDatabase, QStringLiteral("UPDATE application_information SET "
                                                            "application_information_id = 1, version_code = ?, "
                                                            "version_name = ?"));
    restored.bindInt64(1, before.first()->versionCode.value_or(0));
    restored.bindText(2, before.first()->versionName.value_or(QString()));
    restored.execute();
}

namespace {

// A main computer that does not send one member of the patients it answers
// (an older or newer version of its service).
class ClientWithoutMember final : public SynchronizationWebServiceClient {
public:
    ClientWithoutMember(const QString& baseAddress, QString member)
        : SynchronizationWebServiceClient(std::make_shared<const RestClient>(baseAddress, 10000))
        , m_member(std::move(member))
    {
    }

protected:
    // Lets the real request happen and changes the body before the base class reads records from
    // it, so the run sees an answer in which the member is absent, not null. Answers for other
    // paths pass unchanged. A body that is no JSON array would become an empty array.
    HttpAnswer send(const QByteArray& verb, const QString& path, const Payload& payload) override
    {
        HttpAnswer answer = SynchronizationWebServiceClient::send(verb, path, payload);
        if (path != QStringLiteral("patients"))
            return answer;
        QJsonArray records = QJsonDocument::fromJson(answer.body).array();
        // The reference writes through to the array, but toObject gives a copy, so the changed
        // object has to be assigned back or the member would still be sent.
        for (QJsonValueRef record : records) {
            QJsonObject object = record.toObject();
            object.remove(m_member);
            record = object;
        }
        answer.body = QJsonDocument(records).toJson(QJsonDocument::Compact);
        return answer;
    }

private:
    QString m_member;
};

} // namespace

// Three runs tell an absent member from a null one: the first stores the notes, the second gets an
// answer without them and must keep them, the third gets null and must clear them.
void DatabaseSynchronizationTest::aMemberTheAnswerLeavesOutKeepsTheStoredValue()
{
    std::shared_ptr<Patient> amal = patientRecord(1000, QStringLiteral("Amal"));
    amal->notes = QStringLiteral("allergic to penicillin");
    store(main(), QList<std::shared_ptr<Patient>>{amal});
    useRecordingClient();
    DatabaseSynchronization::synchronizeDatabase();

    // Renamed on the main computer, whose answer now leaves the notes out.
    amal->name = QStringLiteral("Amal Haddad");
    amal->notes = QStringLiteral("changed on the main computer");
    store(main(), QList<std::shared_ptr<Patient>>{amal});
    // Replaces only the client and not the factory, which is enough because synchronizeDatabase is
    // called directly.
    DatabaseSynchronization::synchronizationWebServiceClient(
        std::make_shared<ClientWithoutMember>(m_standIn->baseAddress(), QStringLiteral("notes")));
    DatabaseSynchronization::synchronizeDatabase();

    const PatientDAO::RecordList copied = DataAccessObject::instanceOf<PatientDAO>(local())->find(nullptr);
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied.first()->name, std::optional<QString>(QStringLiteral("Amal Haddad")));
    QCOMPARE(copied.first()->notes, std::optional<QString>(QStringLiteral("allergic to penicillin")));
    // Shows that the update wrote the other members as usual and that only the absent one was
    // passed over.
    QCOMPARE(copied.first()->gender, amal->gender);

    // A member that is sent as null still clears the stored value.
    amal->notes.reset();
    store(main(), QList<std::shared_ptr<Patient>>{amal});
    useRecordingClient();
    DatabaseSynchronization::synchronizeDatabase();
    QCOMPARE(DataAccessObject::instanceOf<PatientDAO>(local())->find(nullptr).first()->notes, std::optional<QString>());
}

// A table is read until a page comes back with fewer records than the limit, so the number of
// requests is records / limit + 1 in whole numbers: 179 / 90 + 1 = 2, 180 / 90 + 1 = 3, and 3 / 1
// + 1 = 4 for the files.
void DatabaseSynchronizationTest::paging_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("requests");

    QTest::newRow("no patients: one request") << "patients" << 0 << 90 << 1;
    QTest::newRow("179 patients: two requests") << "patients" << 179 << 90 << 2;
    QTest::newRow("180 patients: two full pages and an empty one") << "patients" << 180 << 90 << 3;
    QTest::newRow("three investigation files: one a request") << "investigation_files" << 3 << 1 << 4;
    QTest::newRow("two patient files") << "patient_files" << 2 << 1 << 3;
}

void DatabaseSynchronizationTest::paging()
{
    QFETCH(QString, path);
    QFETCH(int, records);
    QFETCH(int, limit);
    QFETCH(int, requests);

    // Keys not in the order they were stored, and with gaps.
    QList<qint64> stored;
    QList<std::shared_ptr<AbstractModel>> put;
    if (path == QStringLiteral("patients")) {
        // Counts down, so 179 patients are stored from key 6246 to key 5000, and pages in the
        // order of storing would show up as wrong starting keys.
        for (int i = records - 1; i >= 0; --i) {
            stored.append(5000 + 7 * i);
            put.append(patientRecord(stored.last(), QStringLiteral("Patient %1").arg(i)));
        }
    } else {
        // The files need an owner: an investigation file refers to investigation 12, which refers
        // to visit 11 and patient 10. The owners are put first, so that each reference finds its
        // record.
        put.append(patientRecord(10, QStringLiteral("Owner")));
        put.append(visitRecord(11, 10));
        auto investigation = std::make_shared<Investigation>();
        investigation->investigationId = 12;
        investigation->patientId = 10;
        investigation->patientVisitId = 11;
        investigation->name = QStringLiteral("Blood count");
        put.append(investigation);
        for (int i = records - 1; i >= 0; --i) {
            // Three files get the keys 820, 860 and 900. With one record a page, the requests
            // after the first start at 821, 861 and 901.
            stored.append(900 - 40 * i);
            if (path == QStringLiteral("investigation_files"))
                put.append(investigationFileRecord(stored.last(), 12));
            else
                put.append(patientFileRecord(stored.last(), 10));
        }
    }
    store(main(), put);
    const std::shared_ptr<RecordingClient> client = useRecordingClient();

    DatabaseSynchronization::synchronizeDatabase();

    const QList<Request> made = client->requestsTo(path);
    QCOMPARE(made.size(), requests);
    // The expected starting keys follow the order of the keys, so the list is sorted before it is
    // cut into pages.
    stored = sorted(stored);
    for (int page = 0; page < made.size(); ++page) {
        QCOMPARE(made.at(page).limit, std::optional<int>(limit));
        // The first page names no starting key, since keys can be negative and 0 would leave those
        // out. Each later page starts one above the last key of the page before: with 179 patients
        // the second begins at stored.at(89) + 1, which is 5000 + 7 * 89 + 1 = 5624.
        if (page == 0)
            QCOMPARE(made.at(page).fromId, std::optional<qint64>());
        else
            QCOMPARE(made.at(page).fromId, std::optional<qint64>(stored.at(page * limit - 1) + 1));
    }
    QCOMPARE(snapshot(local()), snapshot(main()));
}

void DatabaseSynchronizationTest::keysRoundTripExactly_data()
{
    QTest::addColumn<QList<qint64>>("stored");
    QTest::addColumn<int>("requests");

    // 90 keys from -1000000 down to -1000979 fill the first page exactly. The second has to start
    // at -999999 and finds only 2 and 3, so it is short and ends the table.
    QList<qint64> negative;
    for (int i = 0; i < 90; ++i)
        negative.append(-1000000 - 11 * i);
    QTest::newRow("a full page of negative keys, then the positive ones")
        << (negative + QList<qint64>{2, 3}) << 2;

    // 2^53 + 1 is the first whole number a double cannot hold: it would become 2^53. If a key
    // passed through a JSON number read as a double on its way, the comparison of the keys would
    // fail.
    const qint64 beyondDoubles = (qint64(1) << 53) + 1;
    QTest::newRow("keys beyond 2^53 and near the ends")
        << QList<qint64>{beyondDoubles, beyondDoubles + 2, (qint64(1) << 62) + 3, -(qint64(1) << 62) - 5,
                         std::numeric_limits<qint64>::min() + 1, largestKey - 1, largestKey}
        << 1;

    // A full page that ends at the largest key: no key can follow it.
    QList<qint64> top;
    // The page is full, which otherwise calls for another request, but its last key is largestKey
    // and one more would overflow a signed number. One request is therefore expected here, where
    // 90 other keys would take two.
    for (int i = 0; i < 90; ++i)
        top.append(largestKey - i);
    QTest::newRow("a full page up to the largest key") << top << 1;
}

void DatabaseSynchronizationTest::keysRoundTripExactly()
{
    QFETCH(QList<qint64>, stored);
    QFETCH(int, requests);

    QList<std::shared_ptr<Template>> templates;
    for (const qint64 key : stored)
        templates.append(templateRecord(key, QStringLiteral("template %1").arg(key)));
    store(main(), templates);
    const std::shared_ptr<RecordingClient> client = useRecordingClient();

    DatabaseSynchronization::synchronizeDatabase();

    const QList<Request> made = client->requestsTo(QStringLiteral("templates"));
    QCOMPARE(made.size(), requests);
    // Only with a second request is there a starting key to check. Index 89 is the last key of the
    // first page of 90.
    if (requests > 1)
        QCOMPARE(made.at(1).fromId, std::optional<qint64>(sorted(stored).at(89) + 1));
    QCOMPARE(keys<TemplateDAO>(local()), sorted(stored));
    QCOMPARE(snapshot(local()), snapshot(main()));
}

// The limit is ten failures in a row. Nine and ten are tried on both sides of it, once in the
// download pass and once in the removal pass, whose first step is patient_file_ids.
void DatabaseSynchronizationTest::failureCounter_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("completes");

    QTest::newRow("nine failed pages, then a success, go on") << "patients" << 9 << true;
    QTest::newRow("the tenth failed page ends the run") << "patients" << 10 << false;
    QTest::newRow("nine failed removal steps, then a success, go on") << "patient_file_ids" << 9 << true;
    QTest::newRow("the tenth failed removal step ends the run") << "patient_file_ids" << 10 << false;
}

// Goes through runScheduledTask, which logs the error that ends a run and returns, so the test can
// look at the state afterwards and start a second run.
void DatabaseSynchronizationTest::failureCounter()
{
    QFETCH(QString, path);
    QFETCH(int, failures);
    QFETCH(bool, completes);

    store(main(), patientWithEverything(1000, QStringLiteral("Amal")));
    const std::shared_ptr<RecordingClient> client = useRecordingClient();
    MainComputerStandIn::InjectedFailure failure = MainComputerStandIn::InjectedFailure::withStatus(500);
    failure.operation = QStringLiteral("synchronization/") + path;
    failure.times = failures;
    m_standIn->injectFailure(failure);

    DatabaseSynchronization::runScheduledTask();

    // Zero in both cases: a success sets the counter back, and a run that was given up leaves
    // nothing for the next one to start from.
    QCOMPARE(DatabaseSynchronization::numberOfFailedAttempts(), 0);
    QVERIFY(logged("Error during synchronization"));
    const QStringList paths = client->paths();
    if (completes) {
        // The one patient fits in a short page and a list of keys takes one request, so a single
        // success follows the failures: 9 + 1 = 10 requests.
        QCOMPARE(client->requestsTo(path).size(), failures + 1);
        QCOMPARE(paths.last(), QStringLiteral("application_information_ids"));
        QVERIFY(!logged("Fatal error during synchronization"));
        QCOMPARE(snapshot(local()), snapshot(main()));
        return;
    }
    QCOMPARE(client->requestsTo(path).size(), 10);
    // The run ended with the tenth attempt: nothing after it was asked for.
    QCOMPARE(paths.last(), path);
    QCOMPARE(paths.count(path), 10);
    QVERIFY(logged("Fatal error during synchronization"));
    QVERIFY(logged("Maxiumum number of failed synchronization attempts reached"));
    if (path == QStringLiteral("patients")) {
        QVERIFY(!paths.contains(QStringLiteral("medical_problems")));
        // Ending in the download pass must also skip the removal pass, as no request for keys was
        // made. At this point the patients' table is still empty.
        QVERIFY(std::none_of(paths.cbegin(), paths.cend(), [](const QString& made) { return made.endsWith("_ids"); }));
        QCOMPARE(keys<PatientDAO>(local()), QList<qint64>());
    } else {
        // The ten attempts are the last ten requests, one straight after the other, with the whole
        // download pass before them.
        QCOMPARE(paths.indexOf(QStringLiteral("patient_file_ids")), paths.size() - 10);
    }

    // The next run starts from the first table and, with the main computer
    // answering again, completes.
    const qsizetype before = client->requests().size();
    DatabaseSynchronization::runScheduledTask();
    QCOMPARE(client->paths().at(before), QStringLiteral("application_information"));
    QCOMPARE(snapshot(local()), snapshot(main()));
}

void DatabaseSynchronizationTest::theCounterStartsAgainAfterEverySuccess()
{
    QList<std::shared_ptr<Patient>> patients;
    // Keys 100 to 279 make two full pages of 90, so a third, empty page has to be asked for.
    for (int i = 0; i < 180; ++i)
        patients.append(patientRecord(100 + i, QStringLiteral("Patient %1").arg(i)));
    store(main(), patients);
    // Nine failures before each of the three pages: 27 in all, never ten in a row.
    auto client = std::make_shared<RecordingClient>(m_standIn->baseAddress(), [](const QString& path, int attempt) {
        // Attempts are counted from 1 for each path, and returning true makes one fail. Attempts
        // 10, 20 and 30 succeed, one for each page.
        return path == QStringLiteral("patients") && attempt % 10 != 0;
    });
    DatabaseSynchronization::synchronizationWebServiceClient(client);

    DatabaseSynchronization::synchronizeDatabase();

    const QList<Request> made = client->requestsTo(QStringLiteral("patients"));
    QCOMPARE(made.size(), 30);
    // The thirtieth request is the successful one for the third page, so it starts above the last
    // key: 279 + 1 = 280. The failures before it did not move the starting key.
    QCOMPARE(made.at(29).fromId, std::optional<qint64>(280));
    QCOMPARE(DatabaseSynchronization::numberOfFailedAttempts(), 0);
    QCOMPARE(snapshot(local()), snapshot(main()));
}

void DatabaseSynchronizationTest::removesInTheReverseOrder()
{
    store(main(), patientWithEverything(1000, QStringLiteral("Amal")));
    store(main(), patientWithEverything(2000, QStringLiteral("Basma")));
    const std::shared_ptr<RecordingClient> client = useRecordingClient();
    DatabaseSynchronization::synchronizeDatabase();

    DataAccessObject::instanceOf<PrescriptionDAO>(main())->remove(QList<qint64>{1011});
    DataAccessObject::instanceOf<MedicationDAO>(main())->remove(QList<qint64>{2003});
    // What belongs to visit 2001 goes with it, so complaint 2005 and prescription 2011 need no
    // removal of their own. Since prescription 1011 was removed above, no prescription is left.
    DataAccessObject::instanceOf<PatientVisitDAO>(main())->remove(QList<qint64>{2001});
    // The first run's requests are in the same list, so only those from this position on are
    // looked at.
    const qsizetype before = client->requests().size();
    DatabaseSynchronization::synchronizeDatabase();

    QStringList idsCalls;
    for (const QString& path : client->paths().mid(before)) {
        if (path.endsWith(QStringLiteral("_ids")))
            idsCalls.append(path);
    }
    QCOMPARE(idsCalls, removalOrder);
    QStringList downloads;
    // A table read in several pages appears several times, so only its first request counts for
    // the order. The key lists above are not reduced in this way, so a list asked for twice would
    // fail the test.
    for (const QString& path : client->paths().mid(before)) {
        if (!path.endsWith(QStringLiteral("_ids")) && !downloads.contains(path))
            downloads.append(path);
    }
    QCOMPARE(downloads, downloadOrder);
    QCOMPARE(snapshot(local()), snapshot(main()));
    QCOMPARE(keys<PrescriptionDAO>(local()), QList<qint64>());
    QCOMPARE(keys<ComplaintDAO>(local()), (QList<qint64>{1005}));
    QCOMPARE(keys<MedicationDAO>(local()), (QList<qint64>{1003}));
}

void DatabaseSynchronizationTest::removalOfMoreKeysThanOneStatementBinds()
{
    // 3,000 local templates of which the main computer keeps 1,200: more
    // kept keys and more keys to remove than one statement may bind.
    QList<std::shared_ptr<Template>> everything;
    QList<std::shared_ptr<Template>> kept;
    for (int i = 1; i <= 3000; ++i) {
        everything.append(templateRecord(i));
        // Keeps the numbers whose remainder by 5 is 0 or 1, such as 1, 5, 6 and 10: two of every
        // five, so 3000 * 2 / 5 = 1200 stay and 1800 have to go.
        if (i % 5 < 2)
            kept.append(templateRecord(i));
    }
    // Filled directly and not by a run, so that the local database already has the records to
    // remove when the first run begins.
    store(local(), everything);
    store(main(), kept);
    useRecordingClient();

    DatabaseSynchronization::synchronizeDatabase();

    QCOMPARE(keys<TemplateDAO>(local()).size(), 1200);
    QCOMPARE(keys<TemplateDAO>(local()), keys<TemplateDAO>(main()));
    // A failed step is tried again and could still end with the right keys, so the log is checked
    // as well.
    QVERIFY(!logged("Error during synchronization"));
}

void DatabaseSynchronizationTest::anEmptyListOfKeysRemovesEveryLocalRecordOfTheTable()
{
    store(main(), patientWithEverything(1000, QStringLiteral("Amal")));
    const std::shared_ptr<RecordingClient> client = useRecordingClient();
    DatabaseSynchronization::synchronizeDatabase();
    QCOMPARE(keys<TreatmentDAO>(local()), (QList<qint64>{1010}));

    // Patient 1000 had the one treatment, so the main computer now answers with an empty list of
    // keys. It has to mean that no local treatment may stay, not that there is nothing to do.
    DataAccessObject::instanceOf<TreatmentDAO>(main())->remove(QList<qint64>{1010});
    DatabaseSynchronization::synchronizeDatabase();

    QCOMPARE(keys<TreatmentDAO>(main()), QList<qint64>());
    QCOMPARE(keys<TreatmentDAO>(local()), QList<qint64>());
    QCOMPARE(snapshot(local()), snapshot(main()));
}

void DatabaseSynchronizationTest::withNobodyLoggedInARunMakesNoRequest()
{
    std::atomic<int> built{0};
    DatabaseSynchronization::clientFactory([&built, this] {
        ++built;
        return std::make_shared<RecordingClient>(m_standIn->baseAddress());
    });
    // Only the user name is cleared. The password from init stays, so the missing name alone has
    // to keep the run from asking the factory for a client.
    ApplicationState::username(std::nullopt);

    DatabaseSynchronization::runScheduledTask();

    QCOMPARE(built.load(), 0);
    // Cleanup leaves no client behind after a test, so one found here would have been set by this
    // run.
    QVERIFY(!DatabaseSynchronization::synchronizationWebServiceClient());
}

void DatabaseSynchronizationTest::aSearchWithoutLimitIsRefused_data()
{
    QTest::addColumn<std::optional<int>>("limit");
    QTest::newRow("no limit") << std::optional<int>();
    QTest::newRow("a limit of 0, which no page could fall short of") << std::optional<int>(0);
}

void DatabaseSynchronizationTest::aSearchWithoutLimitIsRefused()
{
    QFETCH(std::optional<int>, limit);
    TemplateSearch search;
    search.limit = limit;
    NeverCalled call;
    try {
        // Called directly with its own search, as the program's runs bring limits of their own.
        // The exception has to come before the first call, and reaching the next line counts as a
        // failure.
        DatabaseSynchronization::synchronizeTable(search, call);
        QFAIL("a search without a limit was run");
    } catch (const SynchronizationException& failure) {
        QCOMPARE(failure.reason(), SynchronizationException::Reason::LimitNotSpecified);
        QCOMPARE(QByteArray(failure.what()), QByteArrayLiteral("Limit has not been specified"));
    }
    QCOMPARE(call.calls, 0);
    // A search without a usable limit is not a failed attempt: trying it again could not help, so
    // it must not count towards the ten.
    QCOMPARE(DatabaseSynchronization::numberOfFailedAttempts(), 0);
}

// The end of the program does not wait for a whole run: the run ends after
// the request it waits for, and that is no failure.
void DatabaseSynchronizationTest::stopEndsARunInProgress()
{
    store(main(), patientWithEverything(1000, QStringLiteral("Amal")));
    // Set on the thread of the schedule and read by the test, hence atomic.
    std::atomic<bool> inRequest{false};
    // Holds the patients' request for 300 ms, so that stop() arrives while it is under way.
    // Returning false lets the request go on normally.
    auto client = std::make_shared<RecordingClient>(m_standIn->baseAddress(), [&inRequest](const QString& path, int) {
        if (path == QStringLiteral("patients")) {
            inRequest = true;
            std::this_thread::sleep_for(300ms);
        }
        return false;
    });
    DatabaseSynchronization::clientFactory([client] { return client; });
    auto clock = std::make_shared<ManualClock>();
    DatabaseSynchronization::start(DatabaseSynchronization::Schedule{clock, 1min, 60min});
    // Waits until the schedule sleeps before moving the clock. Moved earlier, the clock would
    // already show 1 min when the first deadline is worked out, and the run would not come due.
    QVERIFY(clock->waitForSleeps(1));
    clock->advance(1min);
    QTRY_VERIFY(inRequest.load());

    DatabaseSynchronization::stop();

    QVERIFY(!DatabaseSynchronization::started());
    // The request under way was finished and medical_problems, the next in the order, was not
    // asked for. Since this is read right after stop(), it also depends on stop() returning only
    // once the run has ended.
    QCOMPARE(client->paths().last(), QStringLiteral("patients"));
    QVERIFY(logged("The synchronization stopped with the program"));
    QVERIFY(!logged("Fatal error during synchronization"));
    // The single deadline is the one before the run: after being stopped, the schedule did not lie
    // down to wait for another.
    QCOMPARE(clock->deadlines().size(), 1);
}

void DatabaseSynchronizationTest::startSchedulesOnce()
{
    std::atomic<int> built{0};
    const std::shared_ptr<RecordingClient> client = useRecordingClient();
    DatabaseSynchronization::clientFactory([&built, client] {
        ++built;
        return client;
    });
    auto clock = std::make_shared<ManualClock>();
    auto otherClock = std::make_shared<ManualClock>();
    DatabaseSynchronization::start(DatabaseSynchronization::Schedule{clock, 2min, 60min});
    // Has to be ignored while the first schedule is running. Its own clock shows this: with no
    // delay it would run at once and then record a sleep.
    DatabaseSynchronization::start(DatabaseSynchronization::Schedule{otherClock, 0min, 1min});
    QVERIFY(DatabaseSynchronization::started());

    QVERIFY(clock->waitForSleeps(1));
    clock->advance(2min);
    // The second sleep begins only after the run is over, so the number of clients and the
    // requests can be read without a further wait.
    QVERIFY(clock->waitForSleeps(2));
    QCOMPARE(built.load(), 1);
    // Deadlines are points on the manual clock: the first at 2 min, the second 60 min after the
    // run ended. The clock stands still during the run, so that is 2 + 60 = 62 min.
    QCOMPARE(clock->deadlines(), (QList<std::chrono::milliseconds>{2min, 62min}));
    QCOMPARE(otherClock->deadlines(), QList<std::chrono::milliseconds>());
    QCOMPARE(client->paths().last(), QStringLiteral("application_information_ids"));

    DatabaseSynchronization::stop();
    QVERIFY(!DatabaseSynchronization::started());
}

// The other tests put in their own client or schedule, so the values the program itself uses are
// checked here. Nothing is started and no request is made.
void DatabaseSynchronizationTest::theProgramsClientAndSchedule()
{
    const std::shared_ptr<SynchronizationWebServiceClient> client = DatabaseSynchronization::createClient();
    QCOMPARE(client->baseAddress(), QStringLiteral("http://127.0.0.1:10456/"));
    QCOMPARE(client->timeoutInMilliseconds(), 3400);
    QCOMPARE(SynchronizationWebServiceClient::interfacePath, QStringLiteral("rest/synchronization/"));

    const DatabaseSynchronization::Schedule schedule = DatabaseSynchronization::Schedule::standard();
    QVERIFY(schedule.clock);
    // Both sides of QCOMPARE need the same type, so the minutes are turned into milliseconds
    // first.
    QCOMPARE(schedule.firstDelay, std::chrono::milliseconds(2min));
    QCOMPARE(schedule.delayBetweenRuns, std::chrono::milliseconds(60min));
}

// Runs the tests with an event loop but without a display. The include after it brings in the code
// moc makes for the Q_OBJECT class, which has to follow the class because it is defined in a
// source file.
QTEST_GUILESS_MAIN(DatabaseSynchronizationTest)
#include "tst_standin_database_synchronization.moc"
