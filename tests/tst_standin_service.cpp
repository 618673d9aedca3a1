/*
 * Runs a main computer server inside the test process and calls it over HTTP with the program's
 * own client, checking what is stored, answered and refused. initTestCase starts one server on a
 * new database in a temporary folder and logs the administrator in; tests copy that login
 * envelope, add their part and send it. outcomeOf and refusalOf turn the client's exceptions into
 * values that can be compared with expected error codes. The tests share this server and its
 * records, so counts are taken relative to an earlier count or limited to a record the test made.
 * The last test uses a second server with a short wait for the database.
 */
#include "MainComputerStandIn.h"

#include "bean/ApplicationState.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/SettingsDAO.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SpringConfiguration.h"
#include "enumeration/ErrorCode.h"
#include "enumeration/Group.h"
#include "enumeration/Privilege.h"
#include "operation/ReportUtilities.h"
#include "report/FilledReport.h"
#include "utility/UtilitiesCrypto.h"
#include "webservice/client/RestClient.h"
#include "webservice/client/ServiceFailure.h"
#include "webservice/client/WebServiceClient.h"
#include "webservice/client/WebServiceException.h"
#include "webservice/Payload.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace {

using Call = std::function<void(WebServiceClient&, Payload&)>;

// The password of the user "admin" that a newly made database already holds: initTestCase logs in
// with it before anything has been stored.
const QString administratorPassword = QStringLiteral("admin");

// What came back for a call: "" when it passed, else the failure.
struct Outcome {
    // Stays true unless outcomeOf catches a failure, so the other fields have a meaning only when
    // this is false.
    bool passed = true;
    // Empty when the failure carries no HTTP status; refusalOf then prints 0 in its place.
    std::optional<int> status;
    // The error code header as it was received, still text: a header such as "two" arrives here
    // unchanged, and the kind tells that it is no known code.
    std::optional<QByteArray> errorCode;
    // The client's own sorting of the failure, which separates cases that share a status, such as
    // 400 with a known, an unknown and no code.
    ServiceFailureKind kind = ServiceFailureKind::None;
    // Tells a time-out from other failures of the ConnectionFailure kind, which also covers an
    // answer that cannot be read.
    bool timedOut = false;
};

// Runs the call and copies the failure out of the exception, so a test can go on after a refusal
// and look at it. Only WebServiceException is caught: any other exception, such as the
// runtime_error of loginAs, passes through to the caller.
template <class F>
Outcome outcomeOf(F call)
{
    // The defaults describe success, so a call that returns normally needs no further step.
    Outcome outcome;
    try {
        call();
    } catch (const WebServiceException& failure) {
        outcome.passed = false;
        outcome.status = failure.httpStatus();
        outcome.errorCode = failure.header(errorCodeHeaderName);
        outcome.kind = failure.failure().kind;
        outcome.timedOut = failure.timedOut();
    }
    return outcome;
}

// The number of the code that the call was refused with, "passed" when it
// was not refused, "(status N)" for another outcome.
template <class F>
QByteArray refusalOf(F call)
{
    // Built on outcomeOf, so that a refusal and an unexpected failure both become text which
    // QCOMPARE prints when it differs from the expected code.
    const Outcome outcome = outcomeOf(call);
    if (outcome.passed)
        return QByteArrayLiteral("passed");
    // Only status 400 together with a code counts as a refusal. A 500 gives "(status 500)", a 400
    // without the header "(status 400)", and a 409 gives "(status 409)" even if it carries a code.
    if (outcome.status != 400 || !outcome.errorCode)
        return "(status " + QByteArray::number(outcome.status.value_or(0)) + ")";
    return *outcome.errorCode;
}

// Writes a code in the decimal form the error code header uses, so that expected and received
// values are compared as the same kind of bytes.
QByteArray number(ErrorCode code)
{
    return QByteArray::number(value(code));
}

// Leaves presetId empty, so the service chooses the key. The test of a taken key sets it
// afterwards.
std::shared_ptr<Preset> preset(const QString& type, const std::optional<QString>& name)
{
    auto made = std::make_shared<Preset>();
    made->presetType = type;
    made->name = name;
    return made;
}

// Carries no templateId. That is what marks it as new in an editTemplates request, where an entry
// with a key changes the stored template instead.
std::shared_ptr<Template> newTemplate(const QString& type, const QString& text)
{
    auto made = std::make_shared<Template>();
    made->templateType = type;
    made->text = text;
    return made;
}

// Sets a gender because addPatient refuses a patient without one. The name must be new to the
// database as well, since a second patient of the same name is refused.
std::shared_ptr<Patient> newPatient(const QString& name)
{
    auto made = std::make_shared<Patient>();
    made->name = name;
    made->gender = QStringLiteral("Male");
    return made;
}

// A template without a key counts as 0 here, so a missing key shows up in the list instead of
// being dropped.
QList<qint64> idsOf(const QList<std::shared_ptr<Template>>& templates)
{
    QList<qint64> ids;
    for (const std::shared_ptr<Template>& entry : templates)
        ids.append(entry->templateId.value_or(0));
    return ids;
}

// Sorts the texts, so a comparison does not depend on the order of the answer. Expected lists must
// therefore be written in sorted order, "Drink water" before "Rest for a week".
QStringList textsOf(const QList<std::shared_ptr<Template>>& templates)
{
    QStringList texts;
    for (const std::shared_ptr<Template>& entry : templates)
        texts.append(entry->text.value_or(QString()));
    texts.sort();
    return texts;
}

// Every row of every table of the database, as text: equal snapshots, an
// unchanged database.
QString databaseSnapshot(SpringConfiguration& container)
{
    // The table names are gathered first and in name order, so two snapshots list the same tables
    // in the same sequence.
    QStringList tables;
    DatabaseStatement names(container.connection(),
                            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (names.step())
        tables.append(names.columnText(0));
    QString snapshot;
    // The table name goes into the SQL as text because SQLite binds values only, not identifiers.
    // It comes from sqlite_master, not from a request.
    for (const QString& table : tables) {
        // The heading keeps tables apart: without it a row that moved from the end of one table to
        // the start of the next could leave the text unchanged.
        snapshot += table + QLatin1Char('\n');
        // By the first two columns: the key, or for the search indexes'
        // lists (without rowid) the trigram and the key.
        DatabaseStatement rows(container.connection(), QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
        while (rows.step()) {
            // A null is written as the word NULL, so it differs from an empty text: a row of 1,
            // null and "" becomes "1|NULL||".
            for (int column = 0; column < rows.columnCount(); ++column)
                snapshot += (rows.isNull(column) ? QStringLiteral("NULL") : rows.columnText(column)) + QLatin1Char('|');
            snapshot += QLatin1Char('\n');
        }
    }
    return snapshot;
}

// Gives the size of an answer as text, so that searches and refusals can share one expected
// column, as in "found 0" or a code followed by " found 1".
template <typename T>
QByteArray foundOf(const QList<std::shared_ptr<T>>& found)
{
    return "found " + QByteArray::number(found.size());
}

// What the requests that once failed with 500 work on: a patient with a
// very long name and the mobile 51234, one visit of it with a complaint, and
// keys that stored records hold.
struct FollowUpFixture {
    // The zeros are placeholders until followUpFixture fills them from the service's answers; keys
    // are read back and not assumed, because earlier tests have stored records too.
    qint64 patientId = 0;
    qint64 visitId = 0;
    // The key of a stored city. A request that adds another preset under it must be refused.
    qint64 takenPresetKey = 0;
    // The key of the medication stored with the fixture's patient, reused by a request that adds a
    // different patient.
    qint64 takenMedicationKey = 0;
    // The key of the complaint stored with the fixture's visit, reused by a request that adds a
    // different visit.
    qint64 takenComplaintKey = 0;
};

using FollowUpRequest = std::function<QByteArray(WebServiceClient&, const Payload&, const FollowUpFixture&)>;

// 60,000 letters L and " Follow-up", 60,010 characters in all. A search for 60,000 small l matches
// its beginning in any case, and "L Follow-up" matches where the two parts join.
const QString longPatientName = QString(60000, QLatin1Char('L')) + QStringLiteral(" Follow-up");

// What holds a save off on the main computer.
enum class Holder {
    Restore,   // the gate a restore closes while it writes the file
    WriteLock, // another connection's write transaction
};

} // namespace

// Lets QTest::addColumn and QFETCH carry these types in a QVariant. The macro specialises a Qt
// template and so has to stand at global scope, after the unnamed namespace is closed and before
// the test functions use the types.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(FollowUpRequest)
Q_DECLARE_METATYPE(ServiceFailureKind)
Q_DECLARE_METATYPE(Holder)

class StandInServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before all test functions. If a check in it fails, the tests are not
    // run.
    void initTestCase();
    // Runs once after the last test function.
    void cleanupTestCase();
    // Runs after every test function, and for a data-driven one after every row.
    void cleanup();

    // Qt Test runs these slots in the order they are declared, on one shared database. Moving them
    // can break counts: presetsRoundTrip expects a single City and, at its end, a single
    // Complaint, so it has to run before the tests that add "Cough", "Follow-up City" and "Named
    // City".
    void checkAnswersServerIsRunning();
    void listensOnLoopbackOnly();
    void loginAnswersTheUserWithGroupAndStoredForm();
    void loginRefusals_data();
    void loginRefusals();
    void requestCredentials_data();
    void requestCredentials();
    void privileges_data();
    void privileges();
    void presetsRoundTrip();
    void templatesBelongToTheirUser();
    void settingsRoundTrip();
    void patientsRoundTrip();
    void visitsAndInvestigationsRoundTrip();
    void visitsAreEditedByTheirOwnerOrAnEditor();
    void reports_data();
    void reports();
    void usersRoundTrip();
    void changePassword();
    void backupAndServerLog();
    void requestsThatAreNoOperation();
    void requestsThatOnceFailedWithServerError_data();
    void requestsThatOnceFailedWithServerError();
    void unexpectedFailureIsInternalServerError();
    void injectedStatus_data();
    void injectedStatus();
    void injectedMalformedJsonIsUnreadable();
    void heldAnswerTimesTheClientOut();
    void saveHeldOffIsStoredOnlyWhenAnswered_data();
    void saveHeldOffIsStoredOnlyWhenAnswered();

private:
    // Makes a new client for each call, so no test inherits anything from an earlier request. The
    // time-out is in milliseconds.
    std::shared_ptr<WebServiceClient> client(int timeoutInMilliseconds = 10000) const;
    // The envelope of a logged-in user: the name and the stored form the
    // login answered with.
    Payload loginAs(const QString& username, const QString& typedPassword) const;
    // A user of the group made through the service by the administrator.
    Payload makeUser(const QString& username, Group group);
    // Takes the envelope by value because it adds its search to it. Null unless exactly one
    // patient has the name.
    std::shared_ptr<Patient> storedPatient(const QString& name, Payload payload) const;
    // Made through the service on first use.
    const FollowUpFixture& followUpFixture();
    // The fixture's visit as the service answers it, with its complaints.
    std::shared_ptr<PatientVisit> followUpVisit() const;

    // Holds the databases, the log and the backups. Declared before the servers and therefore
    // destroyed after them, so the folder is removed only once nothing keeps files in it open.
    QTemporaryDir m_folder;
    // The server used by all tests but the last, with its database kept from the first test to the
    // end.
    std::unique_ptr<MainComputerStandIn> m_standIn;
    // With a short bound on a request's waits for the database.
    std::unique_ptr<MainComputerStandIn> m_heldOffStandIn;
    // Copied for each request and not changed after initTestCase. It stays valid because no test
    // changes the administrator's password.
    Payload m_administrator;
    // Made by the first row of privileges() and kept for the others, since the same user name
    // cannot be added twice.
    std::optional<Payload> m_assistant;
    // Empty until followUpFixture has stored its records; followUpVisit relies on it being filled.
    std::optional<FollowUpFixture> m_followUp;
};

// The order counts: the log file is there before the server is given its path, and the server runs
// before the login, because client() takes the address from it.
void StandInServiceTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // The client keeps what a client computer keeps for itself out of the
    // main computer's settings only outside standalone mode; these tests
    // look at the main computer's record as it comes.
    ApplicationState::standaloneMode(true);
    // Holds the exact text that backupAndServerLog expects back, newline included.
    QFile log(m_folder.filePath(QStringLiteral("server.log")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("first line of the log\n");
    log.close();

    MainComputerStandIn::Options options;
    // Lies in the temporary folder, so each run begins with a new database and the administrator's
    // first password is valid.
    options.databasePath = m_folder.filePath(QStringLiteral("standin-data"));
    options.databaseKey = QByteArrayLiteral("stand-in test key");
    // The second file does not exist. backupAndServerLog expects an answer with one entry, so a
    // missing log is left out instead of failing the request.
    options.logFiles = {m_folder.filePath(QStringLiteral("server.log")), m_folder.filePath(QStringLiteral("missing.log"))};
    m_standIn = std::make_unique<MainComputerStandIn>(options);
    // Checks for a port above 0 first, as every later request depends on it.
    QVERIFY(m_standIn->start() > 0);
    // Keeps the stored form of the password that the login answers. The other operations take this
    // form and refuse the typed password.
    m_administrator = loginAs(QStringLiteral("admin"), administratorPassword);
}

// The second server exists only if the last test ran; resetting an empty pointer does nothing. The
// first is stopped explicitly, so that its state after stopping can be checked.
void StandInServiceTest::cleanupTestCase()
{
    m_heldOffStandIn.reset();
    m_standIn->stop();
    QVERIFY(!m_standIn->isRunning());
    // The port falls back to 0 after stopping, so an old address cannot be mistaken for a running
    // server.
    QCOMPARE(m_standIn->port(), quint16(0));
}

// A failed QCOMPARE leaves a test at once, perhaps before its injected failure was used up.
// Clearing here keeps that failure from hitting the next test.
void StandInServiceTest::cleanup()
{
    m_standIn->clearInjectedFailures();
}

// The address is read on each call, so the client reaches the port the server has at that moment.
std::shared_ptr<WebServiceClient> StandInServiceTest::client(int timeoutInMilliseconds) const
{
    return std::make_shared<WebServiceClient>(
        std::make_shared<const RestClient>(m_standIn->baseAddress(), timeoutInMilliseconds));
}

// Logs in with the typed password and builds the envelope from the stored form in the answer. A
// refused login throws WebServiceException, which usersRoundTrip uses to show that an old password
// no longer works.
Payload StandInServiceTest::loginAs(const QString& username, const QString& typedPassword) const
{
    Payload login;
    login.username = username;
    login.password = typedPassword;
    // The user comes from the answer; its password field is replaced by nothing here and is taken
    // over as it arrived.
    const std::shared_ptr<SystemUser> user = client()->login(login);
    // An exception is used because QVERIFY returns without a value and cannot stand in a method
    // that has to return a Payload.
    if (!user)
        throw std::runtime_error("no user in the login answer");
    Payload payload;
    payload.language = QStringLiteral("English");
    payload.username = username;
    payload.password = user->password;
    return payload;
}

// Adds the user as the administrator and then logs in as that user, so the result can be sent at
// once. The name must be unused, as a duplicate is refused with an exception.
Payload StandInServiceTest::makeUser(const QString& username, Group group)
{
    // A copy, so the new user's data does not stay in the administrator's envelope.
    Payload payload = m_administrator;
    payload.systemUser = std::make_shared<SystemUser>();
    payload.systemUser->name = username + QStringLiteral(" the user");
    payload.systemUser->username = username;
    // addUser takes the typed password. Tests that log in again with "secret1" depend on this
    // value.
    payload.systemUser->password = QStringLiteral("secret1");
    payload.systemUser->systemGroupId = value(group);
    client()->addUser(payload);
    return loginAs(username, QStringLiteral("secret1"));
}

// Finds the key of a patient just added, since addPatient gives none back to the tests.
std::shared_ptr<Patient> StandInServiceTest::storedPatient(const QString& name, Payload payload) const
{
    payload.patientSearch = std::make_shared<PatientSearch>();
    // Uses the whole name, not nameContains, so patients with similar names do not match.
    payload.patientSearch->name = name;
    const QList<std::shared_ptr<Patient>> found = client()->searchPatients(payload);
    // None and several both give null. Callers use the result at once without a check, so each
    // passes a name that one patient only has.
    return found.size() == 1 ? found.first() : nullptr;
}

// Needs no login: check takes no envelope. The text is compared here and again through
// isServerRunningAnswer, so the client's own test of the answer must agree with what the server
// sends.
void StandInServiceTest::checkAnswersServerIsRunning()
{
    const QString answer = client()->check();
    QCOMPARE(answer, QStringLiteral("Server is running"));
    QVERIFY(WebServiceClient::isServerRunningAnswer(answer));
    // The same operation with status and body kept, where check() gives only the text.
    const HttpAnswer whole = client()->checkAsResponse();
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body, QByteArrayLiteral("Server is running"));
}

// Checks from two sides that the server is reachable on this computer only: first in the system's
// socket table, then by trying to connect through its other addresses.
void StandInServiceTest::listensOnLoopbackOnly()
{
    QCOMPARE(MainComputerStandIn::host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_standIn->baseAddress(), QStringLiteral("http://127.0.0.1:%1/").arg(m_standIn->port()));

    // The system's own table of listening sockets: every one on this port
    // is bound to 127.0.0.1, none to all addresses or to IPv6.
    const QByteArray portText = QByteArray::number(m_standIn->port(), 16).toUpper().rightJustified(4, '0');
    // Counted across both tables, so that finding no socket at all fails the test as well.
    int listeners = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        // Where these Linux tables do not exist the test is skipped as a whole, including the
        // connection attempts below.
        if (!file.open(QIODevice::ReadOnly))
            QSKIP("The system's socket table cannot be read");
        // Drops the line of column titles.
        file.readLine();
        while (!file.atEnd()) {
            // The columns are padded with a varying number of blanks; simplified() reduces each
            // run to one, so that the split gives fixed positions.
            const QList<QByteArray> columns = file.readLine().simplified().split(' ');
            // Column 3 is the socket's state and 0A means listening. Connections still open or
            // closing from earlier requests use the same port and must not be counted.
            if (columns.size() < 4 || columns.at(3) != "0A")
                continue;
            // The local end reads like "0100007F:1F90", address and port.
            const QList<QByteArray> local = columns.at(1).split(':');
            if (local.size() != 2 || local.at(1) != portText)
                continue;
            ++listeners;
            // An entry in the IPv6 table fails here, whatever its address is.
            QCOMPARE(QByteArray(table), QByteArrayLiteral("/proc/net/tcp"));
            QCOMPARE(local.at(0), QByteArrayLiteral("0100007F"));
        }
    }
    QCOMPARE(listeners, 1);

    // Reaching it through another address of this computer is refused.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // Loopback is where the server should answer. On a computer with no other IPv4 address the
        // loop tries nothing.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket socket;
        socket.connectToHost(address, m_standIn->port());
        // A refused connection returns false at once; the three seconds only limit the wait where
        // no reply comes.
        QVERIFY2(!socket.waitForConnected(3000), qPrintable(address.toString()));
    }
}

// Looks at everything later requests build on: the name in its stored spelling, the password's
// stored form and the group with its privileges.
void StandInServiceTest::loginAnswersTheUserWithGroupAndStoredForm()
{
    Payload login;
    // Blanks around the name and the capital letter are ignored at login, and the answer below has
    // the name as stored, "admin".
    login.username = QStringLiteral("  Admin ");
    login.password = administratorPassword;
    const std::shared_ptr<SystemUser> user = client()->login(login);
    QVERIFY(user);
    QCOMPARE(user->systemUserId, std::optional<qint64>(1));
    QCOMPARE(user->username, std::optional<QString>(QStringLiteral("admin")));
    QVERIFY(user->password);
    QCOMPARE(user->password->size(), 48);
    // Two stored forms of one password differ, so the typed password has to be tested with
    // checkHash; hashing it again and comparing would fail.
    QVERIFY(Utilities::checkHash(administratorPassword, *user->password));
    QVERIFY(user->systemGroup);
    QCOMPARE(user->systemGroup->systemGroupId, std::optional<qint64>(value(Group::ADMIN)));
    // The privileges are one number with a bit for each privilege. A missing number counts as 0
    // and fails the check.
    QVERIFY(user->systemGroup->privileges.value_or(0) & privilegeBit(Privilege::ADD_USER));
}

// The columns are QVariants because an empty one means that the field is left out of the request,
// which is not the same as an empty text.
void StandInServiceTest::loginRefusals_data()
{
    QTest::addColumn<QVariant>("username");
    QTest::addColumn<QVariant>("password");
    QTest::addColumn<QByteArray>("refusal");

    // A wrong password and an unknown name are refused with the same code, so the answer does not
    // tell which names exist.
    QTest::newRow("wrong password") << QVariant(QStringLiteral("admin")) << QVariant(QStringLiteral("admin2"))
                                    << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    // The password is taken exactly as typed, unlike the user name, whose surrounding blanks are
    // dropped.
    QTest::newRow("password with a blank around it")
        << QVariant(QStringLiteral("admin")) << QVariant(QStringLiteral(" admin"))
        << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    QTest::newRow("unknown user") << QVariant(QStringLiteral("nobody")) << QVariant(administratorPassword)
                                  << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    QTest::newRow("no user name") << QVariant() << QVariant(administratorPassword)
                                  << number(ErrorCode::USERNAME_NOT_SPECIFIED);
    // A name of blanks and a tab is nothing once trimmed, and gets the same code as a missing one.
    QTest::newRow("blank user name") << QVariant(QStringLiteral(" \t ")) << QVariant(administratorPassword)
                                     << number(ErrorCode::USERNAME_NOT_SPECIFIED);
    // A missing password has a code of its own, not the one for a wrong password.
    QTest::newRow("no password") << QVariant(QStringLiteral("admin")) << QVariant()
                                 << number(ErrorCode::PASSWORD_NOT_SPECIFIED);
    // The login takes what the user typed, never the stored form.
    QTest::newRow("the stored form") << QVariant(QStringLiteral("admin")) << QVariant(*m_administrator.password)
                                     << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
}

// Sends the same login twice, once to read the code and once to read how the client sorts the
// failure.
void StandInServiceTest::loginRefusals()
{
    QFETCH(QVariant, username);
    QFETCH(QVariant, password);
    QFETCH(QByteArray, refusal);

    Payload login;
    // Only a valid variant sets the field, so the rows without a value send a request that lacks
    // it.
    if (username.isValid())
        login.username = username.toString();
    if (password.isValid())
        login.password = password.toString();
    QCOMPARE(refusalOf([&] { client()->login(login); }), refusal);
    const Outcome outcome = outcomeOf([&] { client()->login(login); });
    QCOMPARE(outcome.kind, ServiceFailureKind::ClientErrorWithCode);
}

// The rows mirror those of the login with the roles swapped: here the stored form passes and the
// typed password is refused.
void StandInServiceTest::requestCredentials_data()
{
    QTest::addColumn<QVariant>("username");
    QTest::addColumn<QVariant>("password");
    QTest::addColumn<QByteArray>("refusal");

    const QString stored = *m_administrator.password;
    QTest::newRow("name and stored form") << QVariant(QStringLiteral("admin")) << QVariant(stored)
                                          << QByteArrayLiteral("passed");
    QTest::newRow("typed password in place of the stored form")
        << QVariant(QStringLiteral("admin")) << QVariant(administratorPassword)
        << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    // One more character at the end is enough for a refusal, so the stored form is compared in
    // full and not just by its beginning.
    QTest::newRow("stored form with a character more")
        << QVariant(QStringLiteral("admin")) << QVariant(stored + QLatin1Char('A'))
        << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    // A form that fits the same password but differs from the stored one is refused: the text
    // itself has to be equal, it is not checked as a hash.
    QTest::newRow("another form of the same password")
        << QVariant(QStringLiteral("admin")) << QVariant(Utilities::hashText(administratorPassword))
        << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    QTest::newRow("unknown user") << QVariant(QStringLiteral("nobody")) << QVariant(stored)
                                  << number(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    QTest::newRow("no user name") << QVariant() << QVariant(stored) << number(ErrorCode::USERNAME_NOT_SPECIFIED);
    QTest::newRow("no password") << QVariant(QStringLiteral("admin")) << QVariant()
                                 << number(ErrorCode::PASSWORD_NOT_SPECIFIED);
}

// Uses two different operations, so that the check of name and password is seen to apply beyond a
// single one.
void StandInServiceTest::requestCredentials()
{
    QFETCH(QVariant, username);
    QFETCH(QVariant, password);
    QFETCH(QByteArray, refusal);

    Payload payload;
    payload.language = QStringLiteral("English");
    if (username.isValid())
        payload.username = username.toString();
    if (password.isValid())
        payload.password = password.toString();
    // Sends no search at all; with valid credentials this still passes.
    QCOMPARE(refusalOf([&] { client()->presets(payload); }), refusal);
    QCOMPARE(refusalOf([&] { client()->applicationSettings(payload); }), refusal);
}

// Each row is a function that completes an envelope and sends it, so that privileges() can run the
// same request as two different users.
void StandInServiceTest::privileges_data()
{
    QTest::addColumn<Call>("call");

    QTest::newRow("edit the settings") << Call([](WebServiceClient& client, Payload& payload) {
        payload.applicationSettings = std::make_shared<Settings>();
        payload.applicationSettings->language = QStringLiteral("English");
        client.editApplicationSettings(payload);
    });
    // privileges() sends this as the administrator too, so the user may really be stored. Later
    // tests look users up by name and do not depend on how many there are.
    QTest::newRow("add a user") << Call([](WebServiceClient& client, Payload& payload) {
        payload.systemUser = std::make_shared<SystemUser>();
        payload.systemUser->name = QStringLiteral("Intruder");
        payload.systemUser->username = QStringLiteral("intruder");
        payload.systemUser->password = QStringLiteral("secret1");
        payload.systemUser->systemGroupId = value(Group::ADMIN);
        client.addUser(payload);
    });
    QTest::newRow("list the users") << Call([](WebServiceClient& client, Payload& payload) { client.users(payload); });
    // No test makes a user with this key. The assistant must still get NOT_AUTHORIZED, so the
    // privilege is checked before the user is looked up.
    QTest::newRow("reset a password") << Call([](WebServiceClient& client, Payload& payload) {
        payload.systemUser = std::make_shared<SystemUser>();
        payload.systemUser->systemUserId = 424242;
        payload.newPassword = QStringLiteral("taken-over");
        client.resetPassword(payload);
    });
    // For the administrator it does not matter whether the backup succeeds; a refusal for another
    // reason, such as the location, is accepted.
    QTest::newRow("back up") << Call([](WebServiceClient& client, Payload& payload) { client.backup(payload); });
    QTest::newRow("read the server log")
        << Call([](WebServiceClient& client, Payload& payload) { client.serverLog(payload); });
}

// The assistant must be refused for lack of a privilege. The administrator may be refused too, but
// not for that reason, so the rows need not be complete, valid requests.
void StandInServiceTest::privileges()
{
    QFETCH(Call, call);
    if (!m_assistant)
        m_assistant = makeUser(QStringLiteral("assistant.privileges"), Group::ASSISTANT);

    // A copy for each row, because the call writes into the envelope it is given and the next row
    // must not find that data.
    Payload payload = *m_assistant;
    QCOMPARE(refusalOf([&] { call(*client(), payload); }), number(ErrorCode::NOT_AUTHORIZED));
    // The administrator's group holds every privilege.
    Payload allowed = m_administrator;
    QVERIFY(refusalOf([&] { call(*client(), allowed); }) != number(ErrorCode::NOT_AUTHORIZED));
}

// Follows one preset from adding to removal, and uses the same name in a second type to show that
// the type is part of what makes a name taken.
void StandInServiceTest::presetsRoundTrip()
{
    Payload payload = m_administrator;
    payload.preset = preset(QStringLiteral("City"), QStringLiteral("Alexandria"));
    client()->addPreset(payload);

    Payload search = m_administrator;
    search.presetSearch = std::make_shared<PresetSearch>();
    // Limits the answer to one type, so the size checked below counts cities only.
    search.presetSearch->presetType = QStringLiteral("City");
    QList<std::shared_ptr<Preset>> cities = client()->presets(search);
    QCOMPARE(cities.size(), 1);
    QCOMPARE(cities.first()->name, std::optional<QString>(QStringLiteral("Alexandria")));
    // Key and date were not sent; the service has set them.
    QVERIFY(cities.first()->presetId);
    QVERIFY(cities.first()->lastUpdateDate);

    // The data-access rules travel back as their codes.
    payload.preset = preset(QStringLiteral("City"), QStringLiteral("Alexandria"));
    QCOMPARE(refusalOf([&] { client()->addPreset(payload); }), number(ErrorCode::NAME_ALREADY_EXIST));
    // A name of blanks counts as no name.
    payload.preset = preset(QStringLiteral("City"), QStringLiteral("   "));
    QCOMPARE(refusalOf([&] { client()->addPreset(payload); }), number(ErrorCode::NAME_REQUIRED));
    // A preset without a type has no code of its own and gets the general one.
    payload.preset = std::make_shared<Preset>();
    payload.preset->name = QStringLiteral("Typeless");
    QCOMPARE(refusalOf([&] { client()->addPreset(payload); }), number(ErrorCode::ERROR));
    // The same name in another type is another preset.
    payload.preset = preset(QStringLiteral("Complaint"), QStringLiteral("Alexandria"));
    client()->addPreset(payload);

    Payload remove = m_administrator;
    remove.preset = cities.first();
    // Sends back the preset as the search answered it, so it carries its key.
    client()->removePreset(remove);
    QVERIFY(client()->presets(search).isEmpty());
    // The same search object is used again with the other type: removing the city has left the
    // complaint of the same name in place.
    search.presetSearch->presetType = QStringLiteral("Complaint");
    QCOMPARE(client()->presets(search).size(), 1);
}

// Two users keep templates of one type, so that every search and every refused change shows
// whether they are kept apart.
void StandInServiceTest::templatesBelongToTheirUser()
{
    static const QString type = QStringLiteral("Treatment");
    const Payload doctor = makeUser(QStringLiteral("doctor.templates"), Group::DOCTOR);

    Payload add = m_administrator;
    add.template_ = newTemplate(type, QStringLiteral("Rest for a week"));
    // Templates are added through addPreset as well; the filled member of the envelope decides
    // what is stored.
    client()->addPreset(add);
    add.template_ = newTemplate(type, QStringLiteral("Drink water"));
    client()->addPreset(add);
    Payload addOfDoctor = doctor;
    addOfDoctor.template_ = newTemplate(type, QStringLiteral("Doctor's own"));
    client()->addPreset(addOfDoctor);

    Payload search = m_administrator;
    search.templateSearch = std::make_shared<TemplateSearch>();
    search.templateSearch->templateType = type;
    QList<std::shared_ptr<Template>> mine = client()->userTemplates(search);
    QCOMPARE(textsOf(mine), (QStringList{QStringLiteral("Drink water"), QStringLiteral("Rest for a week")}));
    Payload doctorSearch = doctor;
    // Both envelopes share one search object. The results differ only by the user who asks, since
    // nothing in the search names a user.
    doctorSearch.templateSearch = search.templateSearch;
    const QList<std::shared_ptr<Template>> doctors = client()->userTemplates(doctorSearch);
    QCOMPARE(textsOf(doctors), QStringList{QStringLiteral("Doctor's own")});

    // One request changes, adds and removes.
    std::shared_ptr<Template> kept = mine.at(0)->text == QStringLiteral("Drink water") ? mine.at(0) : mine.at(1);
    std::shared_ptr<Template> removed = kept == mine.at(0) ? mine.at(1) : mine.at(0);
    kept->text = QStringLiteral("Drink much water");
    Payload edit = m_administrator;
    edit.systemUser = std::make_shared<SystemUser>();
    // The first entry has a key and changes the stored template, the second has none and is added.
    edit.systemUser->templates = QList<std::shared_ptr<Template>>{kept, newTemplate(type, QStringLiteral("Sleep"))};
    edit.systemUser->templatesToDelete = QList<std::shared_ptr<Template>>{removed};
    client()->editTemplates(edit);
    mine = client()->userTemplates(search);
    QCOMPARE(textsOf(mine), (QStringList{QStringLiteral("Drink much water"), QStringLiteral("Sleep")}));
    // The key is still there, so the text was changed in place and the template was not stored
    // anew.
    QVERIFY(idsOf(mine).contains(*kept->templateId));

    // Another user's templates are neither changed nor removed, and a
    // refused request stores nothing of itself.
    Payload intrusion = doctor;
    intrusion.systemUser = std::make_shared<SystemUser>();
    // A copy, so that the changed text does not get into the kept object, which is sent again
    // below.
    auto takenOver = std::make_shared<Template>(*kept);
    takenOver->text = QStringLiteral("Changed by the doctor");
    // The new template comes first and would be valid by itself. The last check of the doctor's
    // templates shows that it was not stored, so the refusal of the second entry undoes the whole
    // request.
    intrusion.systemUser->templates =
        QList<std::shared_ptr<Template>>{newTemplate(type, QStringLiteral("Doctor's second")), takenOver};
    QCOMPARE(refusalOf([&] { client()->editTemplates(intrusion); }), number(ErrorCode::NOT_AUTHORIZED));
    // Emptied so that the next refusal can come only from the removal.
    intrusion.systemUser->templates.reset();
    intrusion.systemUser->templatesToDelete = QList<std::shared_ptr<Template>>{kept};
    QCOMPARE(refusalOf([&] { client()->editTemplates(intrusion); }), number(ErrorCode::NOT_AUTHORIZED));
    QCOMPARE(textsOf(client()->userTemplates(search)),
             (QStringList{QStringLiteral("Drink much water"), QStringLiteral("Sleep")}));
    QCOMPARE(textsOf(client()->userTemplates(doctorSearch)), QStringList{QStringLiteral("Doctor's own")});

    // Templates need their privilege; presets do not.
    const Payload assistant = makeUser(QStringLiteral("assistant.templates"), Group::ASSISTANT);
    Payload viaAssistant = assistant;
    viaAssistant.preset = preset(QStringLiteral("Complaint"), QStringLiteral("Cough"));
    QCOMPARE(refusalOf([&] { client()->addPreset(viaAssistant); }), QByteArrayLiteral("passed"));
}

// Changes the settings in steps, each curing the previous refusal, and checks that the
// synchronisation password survives an edit by a client that was not shown it.
void StandInServiceTest::settingsRoundTrip()
{
    // A synchronisation password set on the main computer never leaves it.
    const std::shared_ptr<SettingsDAO> dao = DataAccessObject::instanceOf<SettingsDAO>(m_standIn->container());
    // Reads and writes through the server's own data access, past the service, because the service
    // leaves the password out of its answers. The null pointer passes no search criteria.
    std::shared_ptr<Settings> stored = dao->find(nullptr).first();
    stored->synchronizationPassword = QStringLiteral("sync secret");
    dao->change(*stored);

    const std::shared_ptr<Settings> settings = client()->applicationSettings(m_administrator);
    QVERIFY(settings);
    QCOMPARE(settings->language, std::optional<QString>(QStringLiteral("English")));
    QVERIFY(!settings->synchronizationPassword);

    Payload edit = m_administrator;
    // The envelope and the test share this object, so the changes below are part of the next
    // request without assigning it again.
    edit.applicationSettings = settings;
    // Switching automatic backups on makes the number of days required.
    settings->automaticBackup = true;
    QCOMPARE(refusalOf([&] { client()->editApplicationSettings(edit); }),
             number(ErrorCode::DURATION_BETWEEN_BACKUPS_REQUIRED));
    // 101 days is outside the accepted range and gets a different code than a missing number; 7 is
    // accepted below.
    settings->durationBetweenBackupsInDays = 101;
    QCOMPARE(refusalOf([&] { client()->editApplicationSettings(edit); }),
             number(ErrorCode::DURATION_BETWEEN_BACKUPS_NOT_VALID));
    settings->durationBetweenBackupsInDays = 7;
    settings->maximumNumberOfBackups = 3;
    settings->backupLocation = QStringLiteral("backups");
    settings->language = QStringLiteral("Arabic");
    client()->editApplicationSettings(edit);

    const std::shared_ptr<Settings> changed = client()->applicationSettings(m_administrator);
    QCOMPARE(changed->language, std::optional<QString>(QStringLiteral("Arabic")));
    QCOMPARE(changed->durationBetweenBackupsInDays, std::optional<int>(7));
    QCOMPARE(changed->backupLocation, std::optional<QString>(QStringLiteral("backups")));
    // The edit came without the password, yet the stored one remains: a missing value here does
    // not mean that it should be cleared.
    QCOMPARE(dao->find(nullptr).first()->synchronizationPassword, std::optional<QString>(QStringLiteral("sync secret")));

    // Puts back the language and switches automatic backups off, as later tests use the same
    // settings.
    changed->automaticBackup = false;
    changed->language = QStringLiteral("English");
    edit.applicationSettings = changed;
    client()->editApplicationSettings(edit);
}

// Takes a patient through adding, searching, loading and editing, with a list that loses its entry
// and another that gains one.
void StandInServiceTest::patientsRoundTrip()
{
    Payload count = m_administrator;
    // Earlier tests may have stored patients, so only the difference is checked.
    const qint64 before = client()->patientsCount(count);

    Payload add = m_administrator;
    add.patient = newPatient(QStringLiteral("Ahmed Round Trip"));
    add.patient->mobile = QStringLiteral("0100 200 300");
    auto problem = std::make_shared<MedicalProblem>();
    // Names a preset by key without storing one first; the service accepts this.
    problem->medicalProblemPresetId = 4242;
    problem->notes = QStringLiteral("since childhood");
    add.patient->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{problem};
    client()->addPatient(add);
    QCOMPARE(client()->patientsCount(count), before + 1);

    // The data-access rules travel back as their codes.
    add.patient = newPatient(QStringLiteral("Ahmed Round Trip"));
    QCOMPARE(refusalOf([&] { client()->addPatient(add); }), number(ErrorCode::NAME_ALREADY_EXIST));
    add.patient = newPatient(QStringLiteral("Genderless"));
    // newPatient sets a gender, so it has to be taken away for this case.
    add.patient->gender.reset();
    QCOMPARE(refusalOf([&] { client()->addPatient(add); }), number(ErrorCode::GENDER_NOT_SPECIFIED));
    // An envelope without any patient gets a code of its own instead of a server error.
    add.patient.reset();
    QCOMPARE(refusalOf([&] { client()->addPatient(add); }), number(ErrorCode::PATIENT_NOT_SUBMITTED));

    Payload search = m_administrator;
    search.patientSearch = std::make_shared<PatientSearch>();
    // Part of the name in other capitals, to show that the search looks inside the name and
    // ignores case.
    search.patientSearch->nameContains = QStringLiteral("round TRIP");
    QList<std::shared_ptr<Patient>> found = client()->searchPatients(search);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->mobile, std::optional<QString>(QStringLiteral("0100 200 300")));
    QVERIFY(found.first()->creationDate);
    QCOMPARE(client()->findPatientForSelection(search).size(), 1);
    const qint64 patientId = *found.first()->patientId;

    Payload load = m_administrator;
    load.patientSearch = std::make_shared<PatientSearch>();
    load.patientSearch->patientId = patientId;
    // The empty inner searches ask for the patient's problems and medications to be loaded along
    // with it.
    load.patientSearch->medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    load.patientSearch->medicationSearch = std::make_shared<MedicationSearch>();
    std::shared_ptr<Patient> loaded = client()->patient(load);
    QVERIFY(loaded);
    QVERIFY(loaded->medicalProblems);
    QCOMPARE(loaded->medicalProblems->size(), 1);
    QCOMPARE(loaded->medicalProblems->first()->notes, std::optional<QString>(QStringLiteral("since childhood")));

    // The profile editor's change: a new medication, the problem removed.
    auto medication = std::make_shared<Medication>();
    medication->medicationPresetId = 77;
    loaded->medications = QList<std::shared_ptr<Medication>>{medication};
    // Must come before the next line: it hands over the loaded problems, with their keys, before
    // the list itself is emptied.
    loaded->medicalProblemsToRemove = loaded->medicalProblems;
    // The removal is asked for by the list above. This one is empty so that the problem is not
    // sent as kept and removed at once.
    loaded->medicalProblems = QList<std::shared_ptr<MedicalProblem>>{};
    loaded->notes = QStringLiteral("profile note");
    Payload edit = m_administrator;
    edit.patient = loaded;
    client()->editPatient(edit);

    // Loaded anew, so the checks see what was stored and not the object that was sent.
    loaded = client()->patient(load);
    QCOMPARE(loaded->notes, std::optional<QString>(QStringLiteral("profile note")));
    // With no problem left the answer has an empty list, not a missing one.
    QVERIFY(loaded->medicalProblems && loaded->medicalProblems->isEmpty());
    QVERIFY(loaded->medications);
    QCOMPARE(loaded->medications->size(), 1);
    QCOMPARE(loaded->medications->first()->medicationPresetId, std::optional<qint64>(77));

    // This patient was the last one stored, so the next key belongs to nobody. Loading it gives
    // null and no refusal, while a search without a key is refused below.
    load.patientSearch->patientId = patientId + 1;
    QVERIFY(!client()->patient(load));
    load.patientSearch->patientId.reset();
    QCOMPARE(refusalOf([&] { client()->patient(load); }), number(ErrorCode::PATIENT_NOT_SUBMITTED));
    // The edit still holds the object sent before. Changing a patient that does not exist is
    // refused, unlike loading one.
    edit.patient->patientId = patientId + 1;
    QCOMPARE(refusalOf([&] { client()->editPatient(edit); }), number(ErrorCode::PATIENT_NOT_SUBMITTED));
}

// Stores a visit together with a complaint, an investigation and its file in one request, then
// reads them back along the different routes the client has.
void StandInServiceTest::visitsAndInvestigationsRoundTrip()
{
    Payload add = m_administrator;
    add.patient = newPatient(QStringLiteral("Visited Patient"));
    client()->addPatient(add);
    const qint64 patientId = *storedPatient(QStringLiteral("Visited Patient"), m_administrator)->patientId;

    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. 14 takes in the two leading bytes, ten characters of text, the 0xff and the literal's
    // closing zero. Zeros and bytes outside ASCII must come back unchanged.
    const QByteArray content("\x00\x01scan bytes\xff", 14);
    Payload visit = m_administrator;
    visit.patientVisit = std::make_shared<PatientVisit>();
    visit.patientVisit->patientId = patientId;
    visit.patientVisit->visitDate = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    visit.patientVisit->temperature = 37;
    visit.patientVisit->notes = QStringLiteral("first visit");
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintPresetId = 11;
    visit.patientVisit->complaints = QList<std::shared_ptr<Complaint>>{complaint};
    auto investigation = std::make_shared<Investigation>();
    investigation->name = QStringLiteral("Chest X-ray");
    investigation->investigationType = QStringLiteral("Radiology");
    investigation->creationDate = QDateTime(QDate(2024, 3, 5), QTime(10, 30));
    auto file = std::make_shared<InvestigationFile>();
    file->fileName = QStringLiteral("chest.png");
    file->file = content;
    investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{file};
    visit.patientVisit->investigations = QList<std::shared_ptr<Investigation>>{investigation};
    // One request for all of it; the parts need no keys of each other beforehand.
    client()->addPatientVisit(visit);

    // The data-access rules travel back as their codes.
    Payload invalid = m_administrator;
    invalid.patientVisit = std::make_shared<PatientVisit>();
    invalid.patientVisit->patientId = patientId;
    invalid.patientVisit->visitDate = QDateTime(QDate(2024, 3, 6), QTime(0, 0));
    // 201 is refused as out of range, while 37 and, in another test, 38 are accepted.
    invalid.patientVisit->temperature = 201;
    QCOMPARE(refusalOf([&] { client()->addPatientVisit(invalid); }), number(ErrorCode::TEMPERATURE_NOT_VALID));
    invalid.patientVisit->temperature = 37;
    // A complaint with neither preset nor name.
    invalid.patientVisit->complaints = QList<std::shared_ptr<Complaint>>{std::make_shared<Complaint>()};
    QCOMPARE(refusalOf([&] { client()->addPatientVisit(invalid); }),
             number(ErrorCode::COMPLAINT_NAME_NOT_SUBMITTED));
    // Each step repairs the previous fault, so that the code belongs to the new one: here only the
    // patient is still wrong.
    invalid.patientVisit->complaints.reset();
    invalid.patientVisit->patientId = patientId + 1;
    QCOMPARE(refusalOf([&] { client()->addPatientVisit(invalid); }), number(ErrorCode::PATIENT_NOT_SUBMITTED));

    Payload search = m_administrator;
    search.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    search.patientVisitSearch->patientId = patientId;
    search.patientVisitSearch->complaintSearch = std::make_shared<ComplaintSearch>();
    QList<std::shared_ptr<PatientVisit>> visits = client()->searchPatientVisits(search);
    // One visit only, so none of the three refused requests has left anything behind.
    QCOMPARE(visits.size(), 1);
    QCOMPARE(visits.first()->notes, std::optional<QString>(QStringLiteral("first visit")));
    QVERIFY(visits.first()->complaints);
    QCOMPARE(visits.first()->complaints->size(), 1);
    QVERIFY(visits.first()->visitCreationDate);
    const qint64 visitId = *visits.first()->patientVisitId;

    Payload one = m_administrator;
    one.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    one.patientVisitSearch->patientVisitId = visitId;
    one.patientVisitSearch->investigationSearch = std::make_shared<InvestigationSearch>();
    // Files are asked for by a search inside the investigation search, one level deeper than the
    // investigation itself.
    one.patientVisitSearch->investigationSearch->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    std::shared_ptr<PatientVisit> loaded = client()->patientVisit(one);
    QVERIFY(loaded);
    QVERIFY(loaded->investigations);
    QCOMPARE(loaded->investigations->size(), 1);
    QVERIFY(loaded->investigations->first()->investigationFiles);
    // Compares the bytes themselves, so a change in packing or encoding on either way would show.
    QCOMPARE(loaded->investigations->first()->investigationFiles->first()->file, std::optional<QByteArray>(content));

    // The investigation download's two calls.
    Payload ids = m_administrator;
    ids.investigationSearch = std::make_shared<InvestigationSearch>();
    ids.investigationSearch->patientId = patientId;
    // The first call gives only keys. The second then fetches one investigation with its file, so
    // the contents need not travel in one answer.
    const QList<qint64> investigationIds = client()->investigationIds(ids);
    QCOMPARE(investigationIds.size(), 1);
    Payload single = m_administrator;
    single.investigationSearch = std::make_shared<InvestigationSearch>();
    single.investigationSearch->investigationId = investigationIds.first();
    single.investigationSearch->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    const std::shared_ptr<Investigation> downloaded = client()->investigation(single);
    QVERIFY(downloaded);
    QCOMPARE(downloaded->name, std::optional<QString>(QStringLiteral("Chest X-ray")));
    QCOMPARE(downloaded->investigationFiles->first()->fileName, std::optional<QString>(QStringLiteral("chest.png")));
    QCOMPARE(downloaded->investigationFiles->first()->file, std::optional<QByteArray>(content));
    // Without a key the call is refused; it does not fall back to some investigation.
    single.investigationSearch->investigationId.reset();
    QCOMPARE(refusalOf([&] { client()->investigation(single); }), number(ErrorCode::NO_SEARCH_CRITERIA_SUBMITTED));

    // The edit: a changed note and a second complaint.
    loaded->notes = QStringLiteral("second thoughts");
    auto secondComplaint = std::make_shared<Complaint>();
    secondComplaint->complaintPresetId = 12;
    // This list has only the new complaint, and two are expected afterwards: an edit adds what has
    // no key and does not remove stored complaints that the list leaves out.
    loaded->complaints = QList<std::shared_ptr<Complaint>>{secondComplaint};
    Payload edit = m_administrator;
    edit.patientVisit = loaded;
    client()->editPatientVisit(edit);
    visits = client()->searchPatientVisits(search);
    QCOMPARE(visits.first()->notes, std::optional<QString>(QStringLiteral("second thoughts")));
    QCOMPARE(visits.first()->complaints->size(), 2);

    // The visits of the user who recorded them.
    Payload recorded = m_administrator;
    recorded.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    recorded.patientVisitSearch->patientId = patientId;
    QCOMPARE(client()->userPatientVisits(recorded).size(), 1);
    Payload ofDoctor = makeUser(QStringLiteral("doctor.visits"), Group::DOCTOR);
    // The same search as the administrator's. The doctor has recorded no visit, so the empty
    // answer comes from the user and not from the criteria.
    ofDoctor.patientVisitSearch = recorded.patientVisitSearch;
    QVERIFY(client()->userPatientVisits(ofDoctor).isEmpty());

    // A visit asked for without a key is refused.
    one.patientVisitSearch->patientVisitId.reset();
    QCOMPARE(refusalOf([&] { client()->patientVisit(one); }), number(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED));
}

// An assistant may change a visit of their own but not one of the administrator, while the
// administrator may change both.
void StandInServiceTest::visitsAreEditedByTheirOwnerOrAnEditor()
{
    const Payload assistant = makeUser(QStringLiteral("assistant.visits"), Group::ASSISTANT);
    Payload add = m_administrator;
    add.patient = newPatient(QStringLiteral("Owned Visits Patient"));
    client()->addPatient(add);
    const qint64 patientId = *storedPatient(QStringLiteral("Owned Visits Patient"), m_administrator)->patientId;

    // Records one visit as each user. The loop works on copies of the two envelopes.
    for (const Payload& recorder : {assistant, m_administrator}) {
        Payload visit = recorder;
        visit.patientVisit = std::make_shared<PatientVisit>();
        visit.patientVisit->patientId = patientId;
        visit.patientVisit->visitDate = QDateTime(QDate(2024, 3, 7), QTime(0, 0));
        // Marks the visit with its recorder's name, as the order of the search answer is not
        // relied on below.
        visit.patientVisit->notes = *recorder.username;
        client()->addPatientVisit(visit);
    }
    Payload search = m_administrator;
    search.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    search.patientVisitSearch->patientId = patientId;
    const QList<std::shared_ptr<PatientVisit>> visits = client()->searchPatientVisits(search);
    QCOMPARE(visits.size(), 2);

    for (const std::shared_ptr<PatientVisit>& visit : visits) {
        // Compares the note with the assistant's user name to find out which visit this is, and
        // with it which result is expected.
        const bool own = visit->notes == assistant.username;
        Payload edit = assistant;
        edit.patientVisit = visit;
        // The envelope holds the same object, so this change is sent although it was assigned
        // before.
        visit->temperature = 38;
        QCOMPARE(refusalOf([&] { client()->editPatientVisit(edit); }),
                 own ? QByteArrayLiteral("passed") : number(ErrorCode::NOT_AUTHORIZED));
        // The administrator edits every visit.
        Payload byAdministrator = m_administrator;
        byAdministrator.patientVisit = visit;
        QCOMPARE(refusalOf([&] { client()->editPatientVisit(byAdministrator); }), QByteArrayLiteral("passed"));
    }
}

// Three reports in three forms give nine rows, named like "patients html" or "patientProfile pdf".
void StandInServiceTest::reports_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("form");

    for (const QString& report : {QStringLiteral("patients"), QStringLiteral("patientVisit"),
                                  QStringLiteral("patientProfile")}) {
        for (const QString& form : {QStringLiteral("html"), QStringLiteral("pdf"), QStringLiteral("print")})
            QTest::newRow(qPrintable(report + QLatin1Char(' ') + form)) << report << form;
    }
}

// Chooses the client's method by report and form, checks the answer by the marks of its form, and
// for reports of one record repeats the call without the key.
void StandInServiceTest::reports()
{
    QFETCH(QString, operation);
    QFETCH(QString, form);

    // Static, so the patient and visit made by the first row serve the others. Making them again
    // would be refused, because the patient's name is taken. Whichever row runs first makes them.
    static qint64 patientId = 0;
    static qint64 visitId = 0;
    if (patientId == 0) {
        Payload add = m_administrator;
        add.patient = newPatient(QStringLiteral("Reported Patient"));
        client()->addPatient(add);
        patientId = *storedPatient(QStringLiteral("Reported Patient"), m_administrator)->patientId;
        Payload visit = m_administrator;
        visit.patientVisit = std::make_shared<PatientVisit>();
        visit.patientVisit->patientId = patientId;
        visit.patientVisit->visitDate = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
        client()->addPatientVisit(visit);
        Payload search = m_administrator;
        search.patientVisitSearch = std::make_shared<PatientVisitSearch>();
        search.patientVisitSearch->patientId = patientId;
        visitId = *client()->searchPatientVisits(search).first()->patientVisitId;
    }

    // Allows 60 seconds instead of 10, as making a report can take longer than other requests. The
    // shared pointer stays in scope because the reference and the functions below use the client.
    const std::shared_ptr<WebServiceClient> serviceClient = client(60000);
    WebServiceClient& service = *serviceClient;
    Payload payload = m_administrator;
    QString reportName;
    // The functions capture the form and the client by reference and are called only within this
    // test, while both exist.
    std::function<QByteArray(Payload&)> call;
    if (operation == QStringLiteral("patients")) {
        reportName = QStringLiteral("Patients");
        // An empty object asks for the report without criteria; the two other reports name one
        // record.
        payload.patientsReport = std::make_shared<PatientsReport>();
        call = [&](Payload& p) {
            return form == QStringLiteral("html")  ? service.patientsReport(p)
                   : form == QStringLiteral("pdf") ? service.patientsReportAsPdf(p)
                                                   : service.patientsReportAsPrintFile(p);
        };
    } else if (operation == QStringLiteral("patientVisit")) {
        reportName = QStringLiteral("PatientVisit");
        payload.patientVisitSearch = std::make_shared<PatientVisitSearch>();
        payload.patientVisitSearch->patientVisitId = visitId;
        call = [&](Payload& p) {
            return form == QStringLiteral("html")  ? service.patientVisitReport(p)
                   : form == QStringLiteral("pdf") ? service.patientVisitReportAsPdf(p)
                                                   : service.patientVisitReportAsPrintFile(p);
        };
    } else {
        reportName = QStringLiteral("PatientProfile");
        payload.patientSearch = std::make_shared<PatientSearch>();
        payload.patientSearch->patientId = patientId;
        call = [&](Payload& p) {
            return form == QStringLiteral("html")  ? service.patientProfileReport(p)
                   : form == QStringLiteral("pdf") ? service.patientProfileReportAsPdf(p)
                                                   : service.patientProfileReportAsPrintFile(p);
        };
    }

    const QByteArray bytes = call(payload);
    if (form == QStringLiteral("html")) {
        // The html form arrives compressed and is unpacked into a file, which is then read from
        // its path. An answer that cannot be unpacked gives an empty value and fails the next
        // check.
        const std::optional<ReportFile> page = ReportUtilities::decompressHtmlReport(bytes);
        QVERIFY(page);
        QFile file(page->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // This text marks the page as a report, so an error page in its place would fail.
        QVERIFY(file.readAll().contains("cliniveron-report"));
    } else if (form == QStringLiteral("pdf")) {
        // A PDF file begins with these four characters.
        QVERIFY(bytes.startsWith("%PDF"));
    } else {
        // The print form is read back into a report, and its name shows that the right report was
        // made, which the pdf check does not.
        QCOMPARE(FilledReport::fromPrintFile(bytes).name, reportName);
        if (operation != QStringLiteral("patients"))
            QVERIFY(FilledReport::fromPrintFile(bytes).hasPages);
    }

    // A report of one record needs that record's key.
    if (operation == QStringLiteral("patientVisit")) {
        // The call reads the envelope by reference, so taking the key away here changes what it
        // sends.
        payload.patientVisitSearch->patientVisitId.reset();
        QCOMPARE(refusalOf([&] { call(payload); }), number(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED));
    } else if (operation == QStringLiteral("patientProfile")) {
        payload.patientSearch->patientId.reset();
        QCOMPARE(refusalOf([&] { call(payload); }), number(ErrorCode::PATIENT_NOT_SUBMITTED));
    }
}

// Covers what lists of users reveal, the rules for new users, and the difference between editing a
// user and resetting the password.
void StandInServiceTest::usersRoundTrip()
{
    const Payload doctor = makeUser(QStringLiteral("doctor.users"), Group::DOCTOR);

    QList<std::shared_ptr<SystemUser>> all = client()->users(m_administrator);
    std::shared_ptr<SystemUser> stored;
    for (const std::shared_ptr<SystemUser>& user : all) {
        QVERIFY2(!user->password, "a user list never carries stored password forms");
        // Found by name, since other tests have added users too.
        if (user->username == QStringLiteral("doctor.users"))
            stored = user;
    }
    QVERIFY(stored);
    QVERIFY(stored->systemGroup);
    QCOMPARE(stored->systemGroup->systemGroupId, std::optional<qint64>(value(Group::DOCTOR)));
    QVERIFY(client()->assistantDoctorIds(m_administrator).contains(*stored->systemUserId));
    // Asked as a doctor, who needs no right to list users for this. Only the absence of password,
    // user name and email is required.
    for (const std::shared_ptr<SystemUser>& user : client()->usersWithMinimumInfo(doctor)) {
        QVERIFY(user->systemUserId);
        QVERIFY(!user->password && !user->username && !user->email);
    }

    // The user rules travel back as their codes.
    Payload add = m_administrator;
    add.systemUser = std::make_shared<SystemUser>();
    add.systemUser->name = QStringLiteral("Second");
    // Differs from the stored "doctor.users" by capitals and blanks only, so names are brought to
    // one spelling before they are compared.
    add.systemUser->username = QStringLiteral(" Doctor.Users ");
    add.systemUser->password = QStringLiteral("secret1");
    add.systemUser->systemGroupId = value(Group::DOCTOR);
    QCOMPARE(refusalOf([&] { client()->addUser(add); }), number(ErrorCode::USERNAME_ALREADY_EXIST));
    add.systemUser->username = QStringLiteral("second");
    // Five characters are too few, the seven of "secret1" are enough.
    add.systemUser->password = QStringLiteral("short");
    QCOMPARE(refusalOf([&] { client()->addUser(add); }), number(ErrorCode::PASSWORD_LENGTH_NOT_VALID));
    add.systemUser->password = QStringLiteral("secret1");
    // No group has this number. Name and password are valid by now, so the refusal can only come
    // from the group.
    add.systemUser->systemGroupId = 99;
    QCOMPARE(refusalOf([&] { client()->addUser(add); }), number(ErrorCode::GROUP_REQUIRED));

    // An edit keeps the password; a reset replaces it.
    Payload edit = m_administrator;
    edit.systemUser = stored;
    stored->name = QStringLiteral("Doctor Renamed");
    // Sent along on purpose: the service must pass over it, and the login below still works with
    // the old password.
    stored->password = QStringLiteral("ignored");
    client()->editUser(edit);
    const Payload again = loginAs(QStringLiteral("doctor.users"), QStringLiteral("secret1"));
    // Even the stored form is the same text, so envelopes made before the edit remain valid.
    QCOMPARE(again.password, doctor.password);

    Payload reset = m_administrator;
    reset.systemUser = std::make_shared<SystemUser>();
    // Only the key is needed to say whose password is meant.
    reset.systemUser->systemUserId = stored->systemUserId;
    // Long enough, but a blank inside is not allowed; the code differs from the one for a wrong
    // length.
    reset.newPassword = QStringLiteral("with space");
    QCOMPARE(refusalOf([&] { client()->resetPassword(reset); }), number(ErrorCode::PASSWORD_NOT_VALID));
    reset.newPassword = QStringLiteral("renewed1");
    client()->resetPassword(reset);
    // The old password must fail, so that a reset which only added a second valid password would
    // be noticed.
    QCOMPARE(refusalOf([&] { loginAs(QStringLiteral("doctor.users"), QStringLiteral("secret1")); }),
             number(ErrorCode::INVALID_USERNAME_OR_PASSWORD));
    QCOMPARE(loginAs(QStringLiteral("doctor.users"), QStringLiteral("renewed1")).username,
             std::optional<QString>(QStringLiteral("doctor.users")));
}

// A user changes their own password here, and the client sends the new one already hashed.
// resetPassword takes it as typed, so the two must not be mixed up.
void StandInServiceTest::changePassword()
{
    const Payload doctor = makeUser(QStringLiteral("doctor.password"), Group::DOCTOR);

    // Still carries the old stored form, which is what lets the request in.
    Payload change = doctor;
    QCOMPARE(refusalOf([&] { client()->changePassword(change); }), number(ErrorCode::PASSWORD_NOT_SPECIFIED));
    // A typed password is not a stored form: stored as it stands it would be
    // kept in clear and never log in.
    change.newPassword = QStringLiteral("changed1");
    QCOMPARE(refusalOf([&] { client()->changePassword(change); }), number(ErrorCode::ERROR));

    // Hashed by the client, as the service stores what it receives.
    change.newPassword = Utilities::hashText(QStringLiteral("changed1"));
    client()->changePassword(change);
    const Payload renewed = loginAs(QStringLiteral("doctor.password"), QStringLiteral("changed1"));
    // The login answers exactly the form that was sent, so it was stored without being hashed once
    // more.
    QCOMPARE(renewed.password, change.newPassword);
    // The old stored form no longer opens anything.
    Payload old = doctor;
    QCOMPARE(refusalOf([&] { client()->presets(old); }), number(ErrorCode::INVALID_USERNAME_OR_PASSWORD));
}

// Goes through the backup location in order: a folder that does not exist, one that does, and none
// at all, each saved in the settings before the backup is asked for.
void StandInServiceTest::backupAndServerLog()
{
    Payload payload = m_administrator;
    const QList<QByteArray> logs = client()->serverLog(payload);
    // One entry for the two files given in initTestCase, since the second is missing.
    QCOMPARE(logs, QList<QByteArray>{QByteArrayLiteral("first line of the log\n")});

    const std::shared_ptr<Settings> settings = client()->applicationSettings(m_administrator);
    Payload edit = m_administrator;
    edit.applicationSettings = settings;
    // The edit itself accepts a folder that does not exist; only the backup checks for it. The
    // envelope shares the object, so assigning here is enough.
    settings->backupLocation = m_folder.filePath(QStringLiteral("no such folder"));
    client()->editApplicationSettings(edit);
    QCOMPARE(refusalOf([&] { client()->backup(payload); }), number(ErrorCode::BACKUP_LOCATION_DOES_NOT_EXIST));

    QVERIFY(QDir(m_folder.path()).mkpath(QStringLiteral("backups")));
    // A relative location is taken from the folder of the database and not from the working
    // directory, which is why the file is expected under m_folder.
    settings->backupLocation = QStringLiteral("backups");
    client()->editApplicationSettings(edit);
    client()->backup(payload);
    // The file is named after the day, for example "2024-03-05.cvbackup".
    const QString expected = m_folder.filePath(QStringLiteral("backups/%1.cvbackup")
                                                   .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    QVERIFY2(QFile::exists(expected), qPrintable(expected));
    // An empty file would exist as well, so the size is checked separately.
    QVERIFY(QFileInfo(expected).size() > 0);

    settings->backupLocation.reset();
    client()->editApplicationSettings(edit);
    QCOMPARE(refusalOf([&] { client()->backup(payload); }), number(ErrorCode::BACKUP_LOCATION_REQUIRED));
}

// Uses the plain RestClient, because WebServiceClient can only send well-formed calls. exchange()
// gives the answer back for statuses such as 400 and 404, so no exception has to be caught.
void StandInServiceTest::requestsThatAreNoOperation()
{
    const RestClient rest(m_standIn->baseAddress(), 10000);
    RestClient::Request request;
    request.verb = "POST";
    // No slash at the start, since the base address ends with one.
    request.path = QStringLiteral("rest/presets");
    request.body = QByteArrayLiteral("this is no JSON");
    HttpAnswer answer = rest.exchange(request);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.header("Error-Code"), std::optional<QByteArray>(number(ErrorCode::ERROR)));

    // Valid JSON, but a list where an object is expected, and refused like text that is no JSON.
    request.body = QByteArrayLiteral("[]");
    QCOMPARE(rest.exchange(request).status, 400);

    // The body is a valid object now, so the 404 comes from the path alone.
    request.path = QStringLiteral("rest/no_such_operation");
    request.body = QByteArrayLiteral("{}");
    QCOMPARE(rest.exchange(request).status, 404);

    // The path exists but not for this verb, which gives 405 and not 404.
    request.verb = "PUT";
    request.path = QStringLiteral("rest/presets");
    QCOMPARE(rest.exchange(request).status, 405);
}

// Stores the records through the service and reads their keys back. The values matter to the rows
// that use them: the mobile for the wildcards, preset 31 for the removal of a missing key.
const FollowUpFixture& StandInServiceTest::followUpFixture()
{
    if (m_followUp)
        return *m_followUp;
    // Filled locally and kept only at the end, so that a failure on the way leaves no half-filled
    // fixture behind.
    FollowUpFixture fixture;
    Payload add = m_administrator;
    add.patient = newPatient(longPatientName);
    add.patient->mobile = QStringLiteral("51234");
    auto medication = std::make_shared<Medication>();
    // Only the medication names this key; no preset is stored under it.
    medication->medicationPresetId = 31;
    add.patient->medications = QList<std::shared_ptr<Medication>>{medication};
    client()->addPatient(add);
    Payload load = m_administrator;
    load.patientSearch = std::make_shared<PatientSearch>();
    load.patientSearch->name = longPatientName;
    // Asked for because the medication's key is read from the answer.
    load.patientSearch->medicationSearch = std::make_shared<MedicationSearch>();
    const std::shared_ptr<Patient> patient = client()->searchPatients(load).first();
    fixture.patientId = *patient->patientId;
    fixture.takenMedicationKey = *patient->medications->first()->medicationId;

    Payload visit = m_administrator;
    visit.patientVisit = std::make_shared<PatientVisit>();
    visit.patientVisit->patientId = fixture.patientId;
    visit.patientVisit->visitDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintPresetId = 12;
    visit.patientVisit->complaints = QList<std::shared_ptr<Complaint>>{complaint};
    client()->addPatientVisit(visit);
    Payload visits = m_administrator;
    visits.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    visits.patientVisitSearch->patientId = fixture.patientId;
    visits.patientVisitSearch->complaintSearch = std::make_shared<ComplaintSearch>();
    const std::shared_ptr<PatientVisit> stored = client()->searchPatientVisits(visits).first();
    fixture.visitId = *stored->patientVisitId;
    // Taken from the stored complaint; the one that was sent had no key.
    fixture.takenComplaintKey = *stored->complaints->first()->complaintId;

    Payload addPreset = m_administrator;
    addPreset.preset = preset(QStringLiteral("City"), QStringLiteral("Follow-up City"));
    client()->addPreset(addPreset);
    Payload presets = m_administrator;
    presets.presetSearch = std::make_shared<PresetSearch>();
    // Searches by this name alone, without a type, so the name must be used once only.
    presets.presetSearch->name = QStringLiteral("Follow-up City");
    fixture.takenPresetKey = *client()->presets(presets).first()->presetId;
    m_followUp = fixture;
    return *m_followUp;
}

// Works only after followUpFixture has run, as it reads the visit's key from it. Each call loads a
// new object, so a row may change what it gets without touching another row's visit.
std::shared_ptr<PatientVisit> StandInServiceTest::followUpVisit() const
{
    Payload load = m_administrator;
    load.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    load.patientVisitSearch->patientVisitId = m_followUp->visitId;
    load.patientVisitSearch->complaintSearch = std::make_shared<ComplaintSearch>();
    return client()->patientVisit(load);
}

// Each row has a request that sums its result up as text, the text expected, and whether the
// database must stay the same. The requests are only built here and run later, after
// followUpFixture has made its records.
void StandInServiceTest::requestsThatOnceFailedWithServerError_data()
{
    QTest::addColumn<FollowUpRequest>("request");
    QTest::addColumn<QByteArray>("expected");
    // Whether the database must be as it was: every refusal stores nothing.
    QTest::addColumn<bool>("unchanged");

    // Turns a few criteria into a complete search request. They are captured by value, because the
    // request runs after this function has returned and its variables are gone.
    const auto searchPatients = [](const std::function<void(PatientSearch&)>& criteria) {
        return FollowUpRequest([criteria](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
            Payload search = caller;
            search.patientSearch = std::make_shared<PatientSearch>();
            criteria(*search.patientSearch);
            return foundOf(client.searchPatients(search));
        });
    };
    // The same for presets; captured by value for the same reason.
    const auto searchPresets = [](const std::function<void(PresetSearch&)>& criteria) {
        return FollowUpRequest([criteria](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
            Payload search = caller;
            search.presetSearch = std::make_shared<PresetSearch>();
            criteria(*search.presetSearch);
            return foundOf(client.presets(search));
        });
    };
    // Longer than the 50,000 bytes that SQLite allows for a LIKE pattern by default. The 49,999
    // bytes of the first row are below that by themselves, but with a wildcard at each end they
    // come to 50,001.
    const QString longNumber(60000, QLatin1Char('7'));

    // Texts beyond the engine's limit of LIKE patterns.
    QTest::newRow("name contains 49,999 bytes")
        << searchPatients([](PatientSearch& s) { s.nameContains = QString(49999, QLatin1Char('q')); })
        << QByteArray("found 0") << true;
    // Small letters against the capitals of the long name: beyond the limit a search must still
    // ignore case, and not just answer without an error.
    QTest::newRow("name contains 60,000 bytes, any case")
        << searchPatients([](PatientSearch& s) { s.nameContains = QString(60000, QLatin1Char('l')); })
        << QByteArray("found 1") << true;
    QTest::newRow("number contains 60,000 digits")
        << searchPatients([longNumber](PatientSearch& s) { s.identificationCardOrTelephoneOrMobileContains = longNumber; })
        << QByteArray("found 0") << true;
    QTest::newRow("telephone or mobile contains 60,000 digits")
        << searchPatients([longNumber](PatientSearch& s) { s.telephoneOrMobileContains = longNumber; })
        << QByteArray("found 0") << true;
    QTest::newRow("identification number contains 60,000 digits")
        << searchPatients([longNumber](PatientSearch& s) { s.identificationCardContains = longNumber; })
        << QByteArray("found 0") << true;
    QTest::newRow("preset name contains 60,000 bytes")
        << searchPresets([longNumber](PresetSearch& s) { s.nameContains = longNumber; }) << QByteArray("found 0")
        << true;
    // This goes into name and not nameContains, so the long text is also tried where the whole
    // name is compared.
    QTest::newRow("preset name pattern of 60,000 bytes")
        << searchPresets([longNumber](PresetSearch& s) { s.name = longNumber; }) << QByteArray("found 0") << true;

    // The number search's wildcards, short and beyond the limit.
    QTest::newRow("number: 12_4 finds the mobile 51234") << searchPatients([](PatientSearch& s) {
        // Narrows the search to the fixture's patient by the join of the name's two parts, so that
        // other patients' numbers cannot add to the count.
        s.nameContains = QStringLiteral("L Follow-up");
        // An underscore stands for one character: in 51234 the part 1234 fits 12_4, with 3 in its
        // place.
        s.identificationCardOrTelephoneOrMobileContains = QStringLiteral("12_4");
    }) << QByteArray("found 1") << true;
    QTest::newRow("number: 60,000 wildcards, then 51234") << searchPatients([](PatientSearch& s) {
        s.nameContains = QStringLiteral("L Follow-up");
        // A percent sign stands for any run of characters, also an empty one, so 60,000 of them
        // are used up by nothing and 5_234 fits 51234 with 1 in the gap.
        s.identificationCardOrTelephoneOrMobileContains = QString(60000, QLatin1Char('%')) + QStringLiteral("5_234");
    }) << QByteArray("found 1") << true;

    QTest::newRow("changed visit with an item of an unknown key")
        << FollowUpRequest([this](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
               std::shared_ptr<PatientVisit> visit = followUpVisit();
               auto ghost = std::make_shared<Complaint>();
               // No stored complaint has this key. The rest of the change must be stored and this
               // entry passed over, so one complaint is expected and not two.
               ghost->complaintId = 987654321;
               ghost->complaintPresetId = 5;
               visit->complaints->append(ghost);
               visit->notes = QStringLiteral("changed with a ghost");
               Payload edit = caller;
               edit.patientVisit = visit;
               const QByteArray outcome = refusalOf([&] { client.editPatientVisit(edit); });
               // Loaded again, because the object above still has the added entry in it.
               const std::shared_ptr<PatientVisit> stored = followUpVisit();
               return outcome + " notes " + stored->notes.value_or(QString()).toUtf8() + ", complaints "
                      + QByteArray::number(stored->complaints->size());
           })
        << QByteArray("passed notes changed with a ghost, complaints 1") << false;
    QTest::newRow("changed visit of a patient that does not exist")
        << FollowUpRequest([this](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
               std::shared_ptr<PatientVisit> visit = followUpVisit();
               // The key of a patient that does not exist. The visit itself is stored, so the
               // refusal comes from the patient it would be moved to.
               visit->patientId = 4242;
               Payload edit = caller;
               edit.patientVisit = visit;
               return refusalOf([&] { client.editPatientVisit(edit); });
           })
        << number(ErrorCode::PATIENT_NOT_SUBMITTED) << true;

    // Keys chosen by the client that stored records hold.
    QTest::newRow("new preset under a taken key")
        << FollowUpRequest([](WebServiceClient& client, const Payload& caller, const FollowUpFixture& fixture) {
               Payload add = caller;
               add.preset = preset(QStringLiteral("City"), QStringLiteral("Another City"));
               // The name is new, so only the key is in the way. Had the service stored it over
               // the old preset, the snapshot would differ.
               add.preset->presetId = fixture.takenPresetKey;
               return refusalOf([&] { client.addPreset(add); });
           })
        << number(ErrorCode::ERROR) << true;
    QTest::newRow("new patient with a medication under a taken key")
        << FollowUpRequest([](WebServiceClient& client, const Payload& caller, const FollowUpFixture& fixture) {
               Payload add = caller;
               add.patient = newPatient(QStringLiteral("Taken Medication Key"));
               auto medication = std::make_shared<Medication>();
               // The patient is valid and only its medication clashes. The unchanged database
               // shows that the patient was not stored without it.
               medication->medicationId = fixture.takenMedicationKey;
               medication->medicationPresetId = 32;
               add.patient->medications = QList<std::shared_ptr<Medication>>{medication};
               return refusalOf([&] { client.addPatient(add); });
           })
        << number(ErrorCode::ERROR) << true;
    QTest::newRow("new visit with a complaint under a taken key")
        << FollowUpRequest([](WebServiceClient& client, const Payload& caller, const FollowUpFixture& fixture) {
               Payload add = caller;
               add.patientVisit = std::make_shared<PatientVisit>();
               add.patientVisit->patientId = fixture.patientId;
               add.patientVisit->visitDate = QDateTime(QDate(2024, 5, 2), QTime(0, 0));
               auto complaint = std::make_shared<Complaint>();
               // As with the medication: the visit must not remain when its complaint cannot be
               // stored.
               complaint->complaintId = fixture.takenComplaintKey;
               complaint->complaintPresetId = 13;
               add.patientVisit->complaints = QList<std::shared_ptr<Complaint>>{complaint};
               return refusalOf([&] { client.addPatientVisit(add); });
           })
        << number(ErrorCode::ERROR) << true;

    // The records' own rules, which the data access does not repeat.
    QTest::newRow("new visit without a date")
        << FollowUpRequest([](WebServiceClient& client, const Payload& caller, const FollowUpFixture& fixture) {
               Payload add = caller;
               add.patientVisit = std::make_shared<PatientVisit>();
               add.patientVisit->patientId = fixture.patientId;
               return refusalOf([&] { client.addPatientVisit(add); });
           })
        << number(ErrorCode::ERROR) << true;
    QTest::newRow("changed visit without a date")
        << FollowUpRequest([this](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
               std::shared_ptr<PatientVisit> visit = followUpVisit();
               // The stored visit has a date, so it is taken out of the loaded copy.
               visit->visitDate.reset();
               Payload edit = caller;
               edit.patientVisit = visit;
               return refusalOf([&] { client.editPatientVisit(edit); });
           })
        << number(ErrorCode::ERROR) << true;

    // A key that no preset has removes nothing, also when a record names it
    // (the fixture's medication names preset 31, which was never stored).
    QTest::newRow("remove_preset of a missing key that a medication names")
        << FollowUpRequest([](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
               Payload remove = caller;
               remove.preset = std::make_shared<Preset>();
               remove.preset->presetId = 31;
               remove.preset->presetType = QStringLiteral("Medicine");
               return refusalOf([&] { client.removePreset(remove); });
           })
        << QByteArray("passed") << true;
    // A preset in use is the request's fault: refused with the general code,
    // and it stays.
    QTest::newRow("remove_preset of a city that a patient names")
        << FollowUpRequest([](WebServiceClient& client, const Payload& caller, const FollowUpFixture&) {
               // This row adds a city and a patient for its own use, so the database changes and
               // the snapshots are not compared.
               Payload add = caller;
               add.preset = preset(QStringLiteral("City"), QStringLiteral("Named City"));
               client.addPreset(add);
               Payload search = caller;
               search.presetSearch = std::make_shared<PresetSearch>();
               search.presetSearch->name = QStringLiteral("Named City");
               const std::shared_ptr<Preset> city = client.presets(search).first();
               Payload patient = caller;
               patient.patient = newPatient(QStringLiteral("Named City Patient"));
               patient.patient->mobile = QStringLiteral("59876");
               // The patient names the city by its key, which is what puts the preset in use.
               patient.patient->cityPresetId = city->presetId;
               client.addPatient(patient);
               Payload remove = caller;
               remove.preset = city;
               // The code alone would not show that the city stayed, so the search is repeated and
               // its count is added to the text.
               const QByteArray refusal = refusalOf([&] { client.removePreset(remove); });
               return refusal + " " + foundOf(client.presets(search));
           })
        << number(ErrorCode::ERROR) + " found 1" << false;
}

// Runs one row's request between two snapshots of the whole database, so that a refused request
// which stored a part of itself is found in whichever table it did so.
void StandInServiceTest::requestsThatOnceFailedWithServerError()
{
    QFETCH(FollowUpRequest, request);
    QFETCH(QByteArray, expected);
    QFETCH(bool, unchanged);
    // Must come before the first snapshot: on first use it stores records, which would otherwise
    // look like the request's doing.
    const FollowUpFixture& fixture = followUpFixture();
    const QString before = databaseSnapshot(m_standIn->container());
    QCOMPARE(request(*client(), m_administrator, fixture), expected);
    // Compared as a plain true or false, so that a difference does not put the long texts of the
    // snapshots into the report.
    if (unchanged)
        QVERIFY(databaseSnapshot(m_standIn->container()) == before);
}

// Makes the database itself fail during a valid edit and checks that the client sees a server
// error and that the old visit remains.
void StandInServiceTest::unexpectedFailureIsInternalServerError()
{
    Payload add = m_administrator;
    add.patient = newPatient(QStringLiteral("Broken Edit Patient"));
    client()->addPatient(add);
    const qint64 patientId = *storedPatient(QStringLiteral("Broken Edit Patient"), m_administrator)->patientId;
    Payload visit = m_administrator;
    visit.patientVisit = std::make_shared<PatientVisit>();
    visit.patientVisit->patientId = patientId;
    visit.patientVisit->visitDate = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
    client()->addPatientVisit(visit);
    Payload search = m_administrator;
    search.patientVisitSearch = std::make_shared<PatientVisitSearch>();
    search.patientVisitSearch->patientId = patientId;
    const std::shared_ptr<PatientVisit> stored = client()->searchPatientVisits(search).first();

    // A failure of the service's own database, not of the request: a
    // server error, and nothing of the change stays.
    DatabaseConnection& connection = m_standIn->container().connection();
    // The trigger stops any update of patient_visit, so the valid request below fails while it is
    // being stored. Adding and reading visits is not touched.
    connection.execute(QStringLiteral("CREATE TRIGGER broken_visit_update BEFORE UPDATE ON patient_visit "
                                      "BEGIN SELECT RAISE(ABORT, 'the service is broken'); END"));
    stored->notes = QStringLiteral("never stored");
    Payload edit = m_administrator;
    edit.patientVisit = stored;
    // outcomeOf catches the failure, so the next line is reached and the trigger is dropped before
    // any check can leave the test. Left in place, it would break later edits of visits.
    const Outcome outcome = outcomeOf([&] { client()->editPatientVisit(edit); });
    connection.execute(QStringLiteral("DROP TRIGGER broken_visit_update"));
    QCOMPARE(outcome.status, std::optional<int>(500));
    QCOMPARE(outcome.kind, ServiceFailureKind::InternalServerError);
    // A code would tell the user that the request was at fault, so a server error carries none.
    QVERIFY(!outcome.errorCode);

    // The visit was added without notes, so any note here would come from the failed edit.
    QVERIFY(!client()->searchPatientVisits(search).first()->notes);
    // The server goes on answering after the failure.
    QCOMPARE(client()->check(), QStringLiteral("Server is running"));
}

// Shows how the client sorts a failure by status and code: a code can be known, unknown,
// unreadable or missing.
void StandInServiceTest::injectedStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QVariant>("errorCode");
    QTest::addColumn<ServiceFailureKind>("kind");

    QTest::newRow("400 with a known code") << 400 << QVariant(QByteArrayLiteral("2200"))
                                           << ServiceFailureKind::ClientErrorWithCode;
    // The same kind as with 400, so a known code counts for another status of the 400 range too.
    QTest::newRow("409 with a known code") << 409 << QVariant(QByteArrayLiteral("1103"))
                                           << ServiceFailureKind::ClientErrorWithCode;
    QTest::newRow("400 without a code") << 400 << QVariant() << ServiceFailureKind::ClientErrorWithoutCode;
    // A number the client does not know is a different kind from a missing code.
    QTest::newRow("400 with an unknown code") << 400 << QVariant(QByteArrayLiteral("99999"))
                                              << ServiceFailureKind::ClientErrorUnknownCode;
    QTest::newRow("400 with a code that is no number")
        << 400 << QVariant(QByteArrayLiteral("two")) << ServiceFailureKind::ClientErrorUnknownCode;
    QTest::newRow("500") << 500 << QVariant() << ServiceFailureKind::InternalServerError;
    // Not every status from 500 up is an internal server error for the client: 503 falls under
    // other failures.
    QTest::newRow("503") << 503 << QVariant() << ServiceFailureKind::OtherFailure;
}

// Has the server answer one call with a chosen status and follows it through the client. No real
// refusal is involved, so statuses the service does not give by itself can be tried.
void StandInServiceTest::injectedStatus()
{
    QFETCH(int, status);
    QFETCH(QVariant, errorCode);
    QFETCH(ServiceFailureKind, kind);

    // An empty variant becomes an empty optional, and the answer then has no code header at all,
    // rather than an empty one.
    MainComputerStandIn::InjectedFailure failure = MainComputerStandIn::InjectedFailure::withStatus(
        status, errorCode.isValid() ? std::optional<QByteArray>(errorCode.toByteArray()) : std::nullopt);
    // Limits the failure to one operation; the call of check below must pass without using it up.
    failure.operation = QStringLiteral("presets");
    m_standIn->injectFailure(failure);

    // Another operation is not touched.
    QCOMPARE(client()->check(), QStringLiteral("Server is running"));
    Payload payload = m_administrator;
    const Outcome outcome = outcomeOf([&] { client()->presets(payload); });
    QCOMPARE(outcome.status, std::optional<int>(status));
    QCOMPARE(outcome.kind, kind);
    if (errorCode.isValid())
        QCOMPARE(outcome.errorCode, std::optional<QByteArray>(errorCode.toByteArray()));
    else
        QVERIFY(!outcome.errorCode);
    // It applied once.
    QVERIFY(outcomeOf([&] { client()->presets(payload); }).passed);
}

// An answer with status 200 whose body is no valid JSON must count as a failed call, not as an
// empty result.
void StandInServiceTest::injectedMalformedJsonIsUnreadable()
{
    MainComputerStandIn::InjectedFailure failure = MainComputerStandIn::InjectedFailure::malformedJson();
    failure.operation = QStringLiteral("application_settings");
    // Two answers are spoiled, matching the two turns of the loop; the third call has to pass.
    failure.times = 2;
    m_standIn->injectFailure(failure);

    for (int attempt = 0; attempt < 2; ++attempt) {
        const Outcome outcome = outcomeOf([&] { client()->applicationSettings(m_administrator); });
        QCOMPARE(outcome.status, std::optional<int>(200));
        // The status says success, but as the body cannot be read the client treats it like a
        // broken connection.
        QCOMPARE(outcome.kind, ServiceFailureKind::ConnectionFailure);
    }
    QVERIFY(client()->applicationSettings(m_administrator));
}

// The server holds the answer for 5000 ms while the client waits 250 ms, so the client gives up
// long before and the result does not depend on exact timing.
void StandInServiceTest::heldAnswerTimesTheClientOut()
{
    // Held well beyond the client's time-out; the stand-in ends the wait by
    // itself (or when it stops), so nothing is left hanging.
    MainComputerStandIn::InjectedFailure failure = MainComputerStandIn::InjectedFailure::delay(5000);
    failure.operation = QStringLiteral("check");
    m_standIn->injectFailure(failure);

    // Only this call uses the short time-out; the one after it has the usual ten seconds.
    const Outcome outcome = outcomeOf([&] { client(250)->check(); });
    QVERIFY(!outcome.passed);
    QVERIFY(outcome.timedOut);
    QCOMPARE(outcome.kind, ServiceFailureKind::ConnectionFailure);
    // The next request is answered at once.
    QCOMPARE(client()->check(), QStringLiteral("Server is running"));
}

// Crosses both ways of holding a save off with a long and a short hold, so four rows.
void StandInServiceTest::saveHeldOffIsStoredOnlyWhenAnswered_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<bool>("pastTheTimeOut"); // held until the client has given up; else a moment
    QTest::newRow("restore past the client's time-out") << Holder::Restore << true;
    QTest::newRow("restore for a moment") << Holder::Restore << false;
    QTest::newRow("write lock past the client's time-out") << Holder::WriteLock << true;
    QTest::newRow("write lock for a moment") << Holder::WriteLock << false;
}

// A client that has given up on a save tells its user that it failed; the
// user saves again. Stored afterwards all the same, the first save would be
// a second visit.
void StandInServiceTest::saveHeldOffIsStoredOnlyWhenAnswered()
{
    using namespace std::chrono_literals;
    // Each row holds the database in a second thread, sends a save meanwhile, lets go and counts
    // the patients. The count and what the client was told must agree.
    QFETCH(Holder, holder);
    QFETCH(bool, pastTheTimeOut);

    // The client's and the stand-in's bounds in the proportion of the
    // program's (7 s, 5 s), shorter.
    const int clientTimeout = 3000;
    MainComputerStandIn::Options options;
    options.databasePath = m_folder.filePath(QStringLiteral("held-off-data"));
    options.databaseKey = QByteArrayLiteral("held-off test key");
    // The longest time a request waits for the database before the server refuses it as busy.
    options.longestWaitInMilliseconds = 1000;
    // Made by the first row and used by all four. It has a database of its own, so the
    // administrator's first password is valid again.
    if (!m_heldOffStandIn) {
        m_heldOffStandIn = std::make_unique<MainComputerStandIn>(options);
        m_heldOffStandIn->start();
    }
    // Hides the method of the same name within this test, so that calls go to the second server.
    const auto client = [&] {
        return std::make_shared<WebServiceClient>(
            std::make_shared<const RestClient>(m_heldOffStandIn->baseAddress(), clientTimeout));
    };
    Payload login;
    login.username = QStringLiteral("admin");
    login.password = administratorPassword;
    Payload administrator;
    administrator.username = login.username;
    administrator.password = client()->login(login)->password;
    // The rows share one database, so each compares with its own starting count.
    const qint64 before = client()->patientsCount(administrator);

    // Two signals between the threads: this one says that the database is held, the next one that
    // it may be let go.
    std::promise<void> holding;
    std::promise<void> release;
    // Copied into the thread, so it waits on its own handle for the signal.
    std::shared_future<void> released = release.get_future().share();
    std::thread holderThread([&, released] {
        // Run while the database is held, by either holder. How long it takes decides how long the
        // save has to wait.
        const auto hold = [&] {
            // Given only once the gate is closed or the transaction is open, so the save cannot
            // slip in before.
            holding.set_value();
            if (pastTheTimeOut)
                released.wait();
            else
                std::this_thread::sleep_for(200ms);
        };
        if (holder == Holder::Restore) {
            DatabaseConnection::alone(10s, hold);
        } else {
            // A separate connection to the server's file, with the same key, so its transaction
            // blocks the server as a foreign writer would. It is held until the block ends, after
            // hold() has returned.
            DatabaseConnection other(options.databasePath, options.databaseKey);
            DatabaseTransaction transaction(other);
            hold();
        }
    });
    // Without this wait the save could be stored before anything holds it off, and the row would
    // prove nothing.
    holding.get_future().wait();

    Payload add = administrator;
    // The row's name makes the patient's name unique, such as "Held Off restore for a moment"; a
    // repeated name would be refused for that reason.
    add.patient = newPatient(QStringLiteral("Held Off ") + QString::fromLatin1(QTest::currentDataTag()));
    // A refusal must not leave the test here: the thread would stay unjoined, and destroying a
    // joinable std::thread ends the program.
    const Outcome outcome = outcomeOf([&] { client()->addPatient(add); });
    // Comes before join(), because in the long rows the thread waits for this signal and joining
    // first would never return. In the short rows nobody waits and it has no effect.
    release.set_value();
    holderThread.join();
    // A save still waiting in the server could go through now that the database is free, so the
    // count is taken only after all requests have ended.
    QVERIFY(m_heldOffStandIn->waitUntilIdle());
    const qint64 stored = client()->patientsCount(administrator) - before;

    // The save was held for longer than the server waits, so it must be refused as busy and not be
    // stored later.
    if (pastTheTimeOut) {
        QCOMPARE(stored, qint64(0));
        QVERIFY(!outcome.passed);
        QCOMPARE(outcome.kind, ServiceFailureKind::ClientErrorWithCode);
        QCOMPARE(outcome.errorCode, std::optional<QByteArray>(number(ErrorCode::SERVER_BUSY)));
    } else {
        // 200 ms is well within the server's 1000 ms, so the save waits, goes through and is
        // stored once.
        QVERIFY(outcome.passed);
        QCOMPARE(stored, qint64(1));
    }
}

// Supplies main() for the test class. The moc include after it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(StandInServiceTest)
#include "tst_standin_service.moc"
