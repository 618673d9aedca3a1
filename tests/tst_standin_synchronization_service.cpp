#include "SynchronizationFixture.h"

#include "bean/ApplicationState.h"
#include "enumeration/ErrorCode.h"
#include "enumeration/Group.h"
#include "utility/Logging.h"
#include "webservice/client/WebServiceException.h"

#include <QtTest>

#include <functional>
#include <limits>

using namespace SynchronizationFixture;

namespace {

using Client = SynchronizationWebServiceClient;

// One synchronised table as the client reaches it: a page for a limit and a
// first key, and every key.
struct TableCalls {
    // The payload comes by value because the call fills in its search slot; the caller's own
    // payload keeps its slot as it was.
    std::function<QList<qint64>(Client&, Payload, std::optional<int> limit, std::optional<qint64> fromId)> page;
    std::function<QList<qint64>(Client&, const Payload&)> ids;
    // Reads the keys from the container without going through the client, which gives the tests an
    // expected value independent of the web service.
    std::function<QList<qint64>(SpringConfiguration&)> stored;
};

// Only Dao has to be named by the caller, since Record and Search are deduced from the member
// pointers. A download whose record type or a slot whose search type does not fit the signature
// fails to compile.
template <class Dao, class Record, class Search>
TableCalls calls(std::shared_ptr<Search> Payload::*slot,
                 QList<std::shared_ptr<Record>> (Client::*download)(const Payload&),
                 QList<qint64> (Client::*ids)(const Payload&))
{
    TableCalls made;
    // The member pointers are captured by value because the function objects outlive this call;
    // references to the parameters would dangle.
    made.page = [slot, download](Client& client, Payload payload, std::optional<int> limit,
                                 std::optional<qint64> fromId) {
        // Copies of a payload share the objects their pointers refer to, so each call gets a new
        // search object. Writing limit and fromId through an existing one would change it for the
        // other copies too.
        payload.*slot = std::make_shared<Search>();
        (payload.*slot)->limit = limit;
        (payload.*slot)->fromId = fromId;
        // Keys keep the order in which the records arrived, so comparing this list also checks the
        // order of the page. A record without an id counts as 0 and still takes its place in the
        // list.
        QList<qint64> found;
        for (const std::shared_ptr<Record>& record : (client.*download)(payload))
            found.append(record->id().value_or(0));
        return found;
    };
    made.ids = [ids](Client& client, const Payload& payload) { return (client.*ids)(payload); };
    made.stored = [](SpringConfiguration& container) { return keys<Dao>(container); };
    return made;
}

const QMap<QString, TableCalls>& tables()
{
    // Built once, on the first call, and then shared by the slots. QMap iterates in key order, so
    // the test rows come out sorted by table name.
    static const QMap<QString, TableCalls> map = {
        {"application_information", calls<ApplicationInformationDAO>(&Payload::applicationInformationSearch,
                                                                      &Client::applicationInformation,
                                                                      &Client::applicationInformationIds)},
        {"application_settings", calls<SettingsDAO>(&Payload::applicationSettingsSearch, &Client::applicationSettings,
                                                    &Client::applicationSettingsIds)},
        {"templates", calls<TemplateDAO>(&Payload::templateSearch, &Client::templates, &Client::templateIds)},
        {"patients", calls<PatientDAO>(&Payload::patientSearch, &Client::patients, &Client::patientIds)},
        {"medical_problems", calls<MedicalProblemDAO>(&Payload::medicalProblemSearch, &Client::medicalProblems,
                                                      &Client::medicalProblemIds)},
        {"medications", calls<MedicationDAO>(&Payload::medicationSearch, &Client::medications, &Client::medicationIds)},
        {"allergies", calls<AllergyDAO>(&Payload::allergySearch, &Client::allergies, &Client::allergyIds)},
        {"patient_visits", calls<PatientVisitDAO>(&Payload::patientVisitSearch, &Client::patientVisits,
                                                  &Client::patientVisitIds)},
        {"complaints", calls<ComplaintDAO>(&Payload::complaintSearch, &Client::complaints, &Client::complaintIds)},
        {"investigations", calls<InvestigationDAO>(&Payload::investigationSearch, &Client::investigations,
                                                   &Client::investigationIds)},
        {"investigation_files",
         calls<InvestigationFileDAO>(&Payload::investigationFileSearch, &Client::investigationFiles,
                                     &Client::investigationFileIds)},
        {"diagnoses", calls<DiagnosisDAO>(&Payload::diagnosisSearch, &Client::diagnoses, &Client::diagnosisIds)},
        {"treatments", calls<TreatmentDAO>(&Payload::treatmentSearch, &Client::treatments, &Client::treatmentIds)},
        {"prescriptions", calls<PrescriptionDAO>(&Payload::prescriptionSearch, &Client::prescriptions,
                                                 &Client::prescriptionIds)},
        {"patient_files", calls<PatientFileDAO>(&Payload::patientFileSearch, &Client::patientFiles,
                                                &Client::patientFileIds)},
    };
    return map;
}

// The "Error-Code" of the refusal, "passed" when the call passed.
template <class F>
QByteArray refusalOf(F call)
{
    // Only WebServiceException is turned into a result; another exception leaves this function and
    // fails the test. The answer itself is dropped, so "passed" says nothing about its content.
    try {
        call();
    } catch (const WebServiceException& failure) {
        // When the failure carries no "Error-Code" header, the status stands in for it: a 404
        // gives "(status 404)", and a failure without a status gives "(status 0)". Neither can be
        // mistaken for a plain number from an ErrorCode.
        const QByteArray status = QByteArray::number(failure.httpStatus().value_or(0));
        return failure.header(errorCodeHeaderName).value_or("(status " + status + ")");
    }
    return QByteArrayLiteral("passed");
}

// Writes the code as decimal digits, the form refusalOf finds in the header, so the two can be
// compared as bytes.
QByteArray number(ErrorCode code)
{
    return QByteArray::number(value(code));
}

using Call = std::function<void(SynchronizationWebServiceClient&, const Payload&)>;

} // namespace

// Lets QtTest keep a Call in a data column and fetch it again. The macro specialises a Qt template
// and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class SynchronizationServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pagesAndKeysOfEveryTable_data();
    void pagesAndKeysOfEveryTable();
    void keysBeyondDoublesTravelExactly();
    void refusals_data();
    void refusals();
    void theSynchronizationPasswordStaysOnTheMainComputer();
    void operationsWithoutCaller_data();
    void operationsWithoutCaller();

private:
    Payload envelope(const std::pair<QString, QString>& credentials) const;

    QTemporaryDir m_folder;
    std::unique_ptr<MainComputerStandIn> m_standIn;
    std::shared_ptr<Client> m_client;
    // The two logged-in envelopes are templates for requests; tests copy them before changing a
    // field, so that later slots find them unaltered.
    Payload m_administrator;
    Payload m_assistant;
};

void SynchronizationServiceTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_standIn = startStandIn(m_folder.path());
    m_client = std::make_shared<RecordingClient>(m_standIn->baseAddress());
    m_administrator = envelope(loginAs(m_standIn->baseAddress(), QStringLiteral("admin"), QStringLiteral("admin")));

    // Works on a copy so that the new user does not travel along with later administrator
    // requests.
    Payload addUser = m_administrator;
    addUser.systemUser = std::make_shared<SystemUser>();
    addUser.systemUser->name = QStringLiteral("The assistant");
    addUser.systemUser->username = QStringLiteral("assistant");
    addUser.systemUser->password = QStringLiteral("secret1");
    addUser.systemUser->systemGroupId = value(Group::ASSISTANT);
    // The user has to exist before the login on the next statement, and adding one takes the
    // administrator's credentials obtained above.
    WebServiceClient(std::make_shared<const RestClient>(m_standIn->baseAddress(), 10000)).addUser(addUser);
    m_assistant = envelope(loginAs(m_standIn->baseAddress(), QStringLiteral("assistant"), QStringLiteral("secret1")));

    store(m_standIn->container(), patientWithEverything(1000, QStringLiteral("Amal")));
    store(m_standIn->container(), patientWithEverything(-2000, QStringLiteral("Basma")));
    // Three keys of mixed sign and out of order make the ascending order visible, and give the
    // templates table enough rows for the check that needs more than two.
    store(m_standIn->container(),
          QList<std::shared_ptr<Template>>{templateRecord(5), templateRecord(-6), templateRecord(7)});
}

void SynchronizationServiceTest::cleanupTestCase()
{
    m_standIn.reset();
}

Payload SynchronizationServiceTest::envelope(const std::pair<QString, QString>& credentials) const
{
    Payload payload;
    payload.language = QStringLiteral("English");
    payload.username = credentials.first;
    payload.password = credentials.second;
    return payload;
}

void SynchronizationServiceTest::pagesAndKeysOfEveryTable_data()
{
    QTest::addColumn<QString>("table");
    for (auto table = tables().cbegin(); table != tables().cend(); ++table)
        QTest::newRow(qPrintable(table.key())) << table.key();
}

// A page holds the keys from fromId on, ascending, at most limit of them;
// the ids operation answers every key.
void SynchronizationServiceTest::pagesAndKeysOfEveryTable()
{
    QFETCH(QString, table);
    // value() returns a copy, and binding it to a const reference keeps that copy alive until the
    // end of the function.
    const TableCalls& calls = tables().value(table);
    const QList<qint64> stored = calls.stored(m_standIn->container());
    QVERIFY(!stored.isEmpty());

    // The ids are sorted first because their order is not part of the check; the pages below are
    // compared as they arrive. The limit of 90 has to be at least the number of stored rows for
    // the whole table to fit on one page.
    QCOMPARE(sorted(calls.ids(*m_client, m_administrator)), stored);
    QCOMPARE(calls.page(*m_client, m_administrator, 90, std::nullopt), stored);
    QCOMPARE(calls.page(*m_client, m_administrator, 1, std::nullopt), stored.mid(0, 1));
    // fromId is inclusive: starting at the last key still yields that key, while one past it
    // yields an empty page and not a failure. The addition would overflow if a table held the
    // greatest qint64.
    QCOMPARE(calls.page(*m_client, m_administrator, 90, stored.last()), QList<qint64>{stored.last()});
    QCOMPARE(calls.page(*m_client, m_administrator, 90, stored.last() + 1), QList<qint64>());
    // Starts at a key that need not exist. With the keys -6, 5 and 7, fromId is -5 and a limit of
    // 1 must give 5.
    if (stored.size() > 2)
        QCOMPARE(calls.page(*m_client, m_administrator, 1, stored.at(0) + 1), stored.mid(1, 1));
}

void SynchronizationServiceTest::keysBeyondDoublesTravelExactly()
{
    // 2^53 + 1, or 9007199254740993, is the first positive integer a double cannot hold; it would
    // round to 9007199254740992. A key passing through a double anywhere on the way would come
    // back changed.
    const qint64 beyondDoubles = (qint64(1) << 53) + 1;
    const QList<qint64> unusual = {std::numeric_limits<qint64>::min() + 1, -beyondDoubles, beyondDoubles,
                                   beyondDoubles + 1, std::numeric_limits<qint64>::max()};
    QList<std::shared_ptr<Template>> templates;
    for (const qint64 key : unusual)
        templates.append(templateRecord(key));
    store(m_standIn->container(), templates);
    const TableCalls& calls = tables().value(QStringLiteral("templates"));

    const QList<qint64> all = sorted(calls.ids(*m_client, m_administrator));
    for (const qint64 key : unusual)
        QVERIFY2(all.contains(key), qPrintable(QString::number(key)));
    // The greatest qint64 also lies above the bound, so the limit of 2 is what keeps it off this
    // page.
    QCOMPARE(calls.page(*m_client, m_administrator, 2, beyondDoubles),
             (QList<qint64>{beyondDoubles, beyondDoubles + 1}));
    // The key next to the smallest qint64 lies below this bound and must be left out, which checks
    // that a large negative fromId is compared with its sign and full value.
    QCOMPARE(calls.page(*m_client, m_administrator, 90, -beyondDoubles).first(), -beyondDoubles);

    // Takes the extreme keys out again so that the shared templates table returns to its former
    // content for other slots.
    DataAccessObject::instanceOf<TemplateDAO>(m_standIn->container())->remove(unusual);
}

void SynchronizationServiceTest::refusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("withLimit");
    QTest::addColumn<QByteArray>("refusal");

    // Without a limit only the page is tried, since the ids operation takes none and would not be
    // refused for that reason.
    QTest::newRow("a page without a limit")
        << "patients" << "administrator" << false << number(ErrorCode::LIMIT_REQUIRED);
    // Joins the administrator's user name with the assistant's password, a value that is well
    // formed but belongs to another account.
    QTest::newRow("a wrong stored form") << "patients" << "wrong password" << true
                                         << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    QTest::newRow("no user name") << "templates" << "nobody" << true << number(ErrorCode::USERNAME_NOT_SPECIFIED);
    QTest::newRow("the assistant's patients") << "patients" << "assistant" << true << QByteArray("passed");
    QTest::newRow("the assistant's visits") << "patient_visits" << "assistant" << true << QByteArray("passed");
    QTest::newRow("investigations are not the assistant's to see")
        << "investigations" << "assistant" << true << number(ErrorCode::NOT_AUTHORIZED);
    QTest::newRow("nor their files")
        << "investigation_files" << "assistant" << true << number(ErrorCode::NOT_AUTHORIZED);
}

void SynchronizationServiceTest::refusals()
{
    QFETCH(QString, table);
    QFETCH(QString, who);
    QFETCH(bool, withLimit);
    QFETCH(QByteArray, refusal);

    // Every value of who except "assistant" starts from the administrator, and the two special
    // cases below then spoil one field of the copy.
    Payload payload = who == QStringLiteral("assistant") ? m_assistant : m_administrator;
    if (who == QStringLiteral("wrong password"))
        payload.password = m_assistant.password;
    // Leaves the name unset, which is different from sending an empty one.
    if (who == QStringLiteral("nobody"))
        payload.username.reset();
    const TableCalls& calls = tables().value(table);
    const std::optional<int> limit = withLimit ? std::optional<int>(90) : std::nullopt;
    QCOMPARE(refusalOf([&] { calls.page(*m_client, payload, limit, std::nullopt); }), refusal);
    // The keys of a table take the same privilege as its pages.
    if (withLimit)
        QCOMPARE(refusalOf([&] { calls.ids(*m_client, payload); }), refusal);
}

void SynchronizationServiceTest::theSynchronizationPasswordStaysOnTheMainComputer()
{
    // Puts a password into the stored settings first; without one there, its absence from the
    // answer would prove nothing.
    const std::shared_ptr<SettingsDAO> dao = DataAccessObject::instanceOf<SettingsDAO>(m_standIn->container());
    const std::shared_ptr<Settings> stored = dao->find(nullptr).first();
    stored->synchronizationPassword = QStringLiteral("the practice's secret");
    dao->change(*stored);

    Payload payload = m_administrator;
    payload.applicationSettingsSearch = std::make_shared<ApplicationSettingsSearch>();
    payload.applicationSettingsSearch->limit = 90;
    const QList<std::shared_ptr<Settings>> answered = m_client->applicationSettings(payload);
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first()->settingsId, stored->settingsId);
    // The optional must hold no value at all; an empty string would fail this comparison.
    QCOMPARE(answered.first()->synchronizationPassword, std::optional<QString>());
}

void SynchronizationServiceTest::operationsWithoutCaller_data()
{
    // The function goes into the row itself because these operations have no entry in tables().
    // The text beside it is the verb and path that the failure must report.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("operation");

    QTest::newRow("doctorAssistantIds") << Call([](Client& c, const Payload& p) { c.doctorAssistantIds(p); })
                                        << "POST rest/synchronization/doctor_assistant_ids";
    QTest::newRow("lastSynchronizationDate") << Call([](Client& c, const Payload& p) { c.lastSynchronizationDate(p); })
                                             << "POST rest/synchronization/last_synchronization_date";
    QTest::newRow("patientProfileIds") << Call([](Client& c, const Payload& p) { c.patientProfileIds(p); })
                                       << "POST rest/synchronization/patient_profile_ids";
    QTest::newRow("systemGroupIds") << Call([](Client& c, const Payload& p) { c.systemGroupIds(p); })
                                    << "POST rest/synchronization/system_group_ids";
    QTest::newRow("systemUserIds") << Call([](Client& c, const Payload& p) { c.systemUserIds(p); })
                                   << "POST rest/synchronization/system_user_ids";
    QTest::newRow("updateSynchronizationDate")
        << Call([](Client& c, const Payload& p) { c.updateSynchronizationDate(p); })
        << "PUT rest/synchronization/update_synchronization_date";
}

// The stand-in does not answer the operations that nothing calls; the
// client still sends each with its own verb to its own path.
void SynchronizationServiceTest::operationsWithoutCaller()
{
    QFETCH(Call, call);
    QFETCH(QString, operation);
    try {
        call(*m_client, m_administrator);
        QFAIL("the stand-in answered an operation it does not have");
    } catch (const WebServiceException& failure) {
        // The 404 alone would also come from a mistyped path, so the operation carried by the
        // exception is compared too.
        QCOMPARE(failure.operation(), operation);
        QCOMPARE(failure.httpStatus(), std::optional<int>(404));
    }
}

// Supplies a main function with an application object that needs no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(SynchronizationServiceTest)
#include "tst_standin_synchronization_service.moc"
