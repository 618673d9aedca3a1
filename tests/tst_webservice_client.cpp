/*
 * Runs the web service client against a small HTTP server inside the test and checks what is sent,
 * what comes back and how failures are classed. A test gives the server its answer, calls an
 * operation directly or through operationTable, then compares the summary of the result and the
 * requests the server recorded. ApplicationState and Preferences are shared by the whole process,
 * so init resets them before each test. The tests at the end cover the service address, the cached
 * client, the envelope and the settings a client keeps for itself.
 */
#include "bean/ApplicationState.h"
#include "database/model/Investigation.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "database/serialization/JsonCodec.h"
#include "utility/Logging.h"
#include "utility/Preferences.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"
#include "webservice/client/ServiceFailure.h"
#include "webservice/client/WebServiceClient.h"
#include "webservice/client/WebServiceException.h"
#include "webservice/Payload.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <functional>
#include <mutex>

namespace {

// A stand-in for the main computer, for this test only: a bare HTTP/1.1
// server on 127.0.0.1 (an ephemeral port) on a thread of its own, so that
// it answers while the test's thread waits in a call. It answers every
// request with the answer it was given (or the one given for its path) and
// records what it got. A held answer is never sent: the connection stays
// open until the server goes, so a client's time-out can be seen. A dropped
// answer is never sent either, but the connection closes as soon as the
// whole request has come: the request reached the service, its answer was
// lost on the way back.
//
// How it ends its connections is set with closing(): by default one request
// a connection, each answer saying "Connection: close"; or, as a proxy or a
// server with a very short idle time does, without saying so, right after
// each answer or once a connection has been idle for a set time.
class FakeMainComputer {
public:
    // The defaults give a 200 without a body. contentType is sent only along with a body, so an
    // empty answer carries no such header.
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("application/json");
        QList<QPair<QByteArray, QByteArray>> headers;
        // A held request is still recorded, so a test can count it although no answer ever comes.
        bool hold = false;
        // How many of the requests from now on are dropped; -1: every one.
        int drops = 0;
    };
    enum class Closing {
        Said,            // each answer says "Connection: close", then the connection closes
        AfterEachAnswer, // the connection closes right after each answer, which does not say so
        WhenIdle,        // kept for further requests; closed once idle for the set time
    };
    // The two headers are optional so that one that was not sent can be told from one sent empty;
    // the test of check relies on this.
    struct Received {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        std::optional<QByteArray> accept;
        std::optional<QByteArray> contentType;
    };

    // The thread has to run before the blocking call, because its event loop carries out the
    // lambda. The constructor returns only after the lambda has finished, so m_port is set before
    // a test can ask for it.
    FakeMainComputer()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                // Created inside the lambda so that the server, and with it each socket it makes,
                // belongs to m_thread. Made in the constructor itself it would belong to the
                // test's thread, which is blocked while a call waits, and nothing would be
                // answered.
                m_server = new QTcpServer();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
                // Port 0 lets the system pick a free port, so servers and test runs side by side
                // do not collide. The number is known only after listen.
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }

    // The order matters. The server has to be deleted on its own thread while the event loop there
    // still runs; after quit the blocking call would wait for ever. wait then lets the thread end
    // before m_thread is destroyed, since destroying a running QThread aborts the program.
    ~FakeMainComputer()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    int port() const { return m_port; }
    QString baseAddress() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    // Sets the answer for paths that have none of their own. It replaces the whole Answer, so a
    // hold or drops left from an earlier one end with it.
    void answer(const Answer& answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = answer;
    }
    void answer(int status, const QByteArray& body)
    {
        // Starts from a fresh Answer, so only status and body differ from the defaults. No lock is
        // taken here because the overload called below takes it, and a std::mutex cannot be locked
        // twice by one thread.
        Answer given;
        given.status = status;
        given.body = body;
        answer(given);
    }
    // The answer to requests to that path ("/rest/login") instead.
    void answer(const QByteArray& path, const QByteArray& body)
    {
        // The entry is created on first use with the default status 200, and just its body is set.
        // Later calls for the same path change the body and nothing else.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[path].body = body;
    }

    // Read for each request as it is served, so a change also applies to connections that are
    // already open.
    void closing(Closing closing, int idleMilliseconds = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = closing;
        m_idleMilliseconds = idleMilliseconds;
    }

    // Gives a copy made under the lock, so the caller can walk through it while the server's
    // thread records more requests.
    QList<Received> received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // Gives an empty Received when no request has come, because last() must not be called on an
    // empty list. A test then fails on its comparison and does not crash.
    Received last() const
    {
        const QList<Received> all = received();
        return all.isEmpty() ? Received() : all.last();
    }

private:
    // On the server's thread.
    void accept()
    {
        // Takes all the waiting connections and not just one, so none is left lying if several
        // came in before this ran.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // One buffer for each connection, because a request may arrive in pieces. The lambda
            // below shares its ownership and is dropped together with the socket, so the buffer
            // lives just as long.
            auto buffer = std::make_shared<QByteArray>();
            // A child of the socket, so it cannot fire for a socket that is gone. It is created
            // for each connection but started only in serve, when the closing is WhenIdle.
            auto* idle = new QTimer(socket);
            idle->setSingleShot(true);
            QObject::connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, idle] {
                // Arriving bytes end the idle time. Otherwise the timer could close the connection
                // between two pieces of one request.
                idle->stop();
                buffer->append(socket->readAll());
                // Several requests may have come on a kept connection.
                while (serve(*socket, *buffer, *idle)) {
                }
            });
            // deleteLater and not delete, since the socket is still in the middle of sending its
            // own signal.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Answers the first request of the buffer; false when none has come
    // whole, or the connection is closing.
    bool serve(QTcpSocket& socket, QByteArray& buffer, QTimer& idle)
    {
        // Once disconnectFromHost has been called, what is left in the buffer is neither recorded
        // nor answered. This also ends the loop in accept.
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // The head ends at the first blank line. Until that has come the bytes stay in the buffer,
        // and the next readyRead tries again from the start.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed removes
        // below. value() gives an empty array for a part that is not there, so a malformed request
        // line does not stop the server.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Received got;
        got.method = requestLine.value(0);
        got.path = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon < 0)
                continue;
            // Names are compared in lower case because HTTP does not distinguish the case of
            // header names.
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name == "accept")
                got.accept = value;
            else if (name == "content-type")
                got.contentType = value;
            else if (name == "content-length")
                length = value.toLongLong();
        }
        // The 4 is the length of the blank line that ends the head. With headEnd at 100 and a
        // Content-Length of 20, nothing is taken before 124 bytes are there. Without that header
        // the length is 0 and the request ends with its head.
        if (buffer.size() < headEnd + 4 + length)
            return false;
        got.body = buffer.mid(headEnd + 4, length);
        // Takes just this request off the buffer, so one that follows on the same connection is
        // still there for the next round of the loop.
        buffer.remove(0, headEnd + 4 + length);

        Answer given;
        Closing closing = Closing::Said;
        int idleMilliseconds = 0;
        bool drop = false;
        {
            // Everything shared is read or changed within this block, and the copies are used
            // after it, so the lock is not held while the socket is written. The request is
            // recorded first, which makes held and dropped requests count as received too.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.append(got);
            given = m_answers.value(got.path, m_answer);
            // Drops are counted on the common answer, even when the path has an answer of its own.
            // A count of 1 falls to 0, so the next request is answered; -1 is never counted down
            // and drops every request.
            if (m_answer.drops != 0) {
                drop = true;
                if (m_answer.drops > 0)
                    --m_answer.drops;
            }
            closing = m_closing;
            idleMilliseconds = m_idleMilliseconds;
        }
        // Nothing is written and nothing is closed, so the client sees an open connection that
        // stays silent. This is decided before drop, so an answer with both set is held.
        if (given.hold)
            return false;
        if (drop) {
            socket.disconnectFromHost();
            return false;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(given.status) + " Answer\r\n";
        for (const QPair<QByteArray, QByteArray>& extra : given.headers)
            response += extra.first + ": " + extra.second + "\r\n";
        if (!given.body.isEmpty())
            response += "Content-Type: " + given.contentType + "\r\n";
        // The length is sent for an empty body too. On a connection that stays open it is the
        // client's sign of where the answer ends.
        response += "Content-Length: " + QByteArray::number(given.body.size()) + "\r\n";
        if (closing == Closing::Said)
            response += "Connection: close\r\n";
        response += "\r\n" + given.body;
        socket.write(response);
        // The only way of closing that goes on reading. The idle time starts anew with each
        // answer, and true sends the loop in accept to look for a further request already in the
        // buffer.
        if (closing == Closing::WhenIdle) {
            socket.flush();
            idle.start(idleMilliseconds);
            return true;
        }
        // disconnectFromHost closes only after what was written has been sent, so the answer
        // arrives whole. Said and AfterEachAnswer both end here and differ just in the header
        // added above.
        socket.disconnectFromHost();
        return false;
    }

    QThread m_thread;
    // Moved to m_thread and used as the target of invokeMethod, so that the constructor and the
    // destructor can have code run on that thread.
    QObject m_context;
    QTcpServer* m_server = nullptr; // lives on m_thread; its sockets are its children
    int m_port = -1;
    // Guards the members declared below it, which the tests set and the server's thread reads.
    // m_server and m_port need no lock, as they are set while the constructor waits.
    mutable std::mutex m_mutex;
    Answer m_answer;
    QHash<QByteArray, Answer> m_answers;
    Closing m_closing = Closing::Said;
    int m_idleMilliseconds = 0;
    QList<Received> m_received;
};

// The result of an operation in one comparable form: records and lists in
// their JSON form, ids and numbers as JSON, bytes and texts as they are.
QByteArray summary(const std::shared_ptr<Reflectable>& record)
{
    // A missing record becomes "null", which keeps it apart from a record without values. A
    // decoded record is encoded again here, so a value lost on the way shows as a difference from
    // the answer that was sent.
    return record ? JsonCodec::encode(*record) : QByteArrayLiteral("null");
}

// The items are moved into a ReflectableList one by one, because a list of pointers to a derived
// type does not convert to a list of pointers to its base.
template <typename T>
QByteArray summary(const QList<std::shared_ptr<T>>& list)
{
    ReflectableList items;
    for (const std::shared_ptr<T>& item : list)
        items.append(item);
    return JsonCodec::encodeList(items);
}

// Written without blanks whatever the answer looked like: the body "[13, -2]" gives "[13,-2]".
QByteArray summary(const QList<qint64>& ids)
{
    QByteArrayList numbers;
    for (qint64 id : ids)
        numbers.append(QByteArray::number(id));
    return "[" + numbers.join(',') + "]";
}

// Hexadecimal keeps bytes that are not text readable in a failure message. The comma shows an
// empty chunk as well: the bytes 00 01 02 ff followed by an empty chunk give "000102ff,".
QByteArray summary(const QList<QByteArray>& chunks)
{
    QByteArrayList texts;
    for (const QByteArray& chunk : chunks)
        texts.append(chunk.toHex());
    return texts.join(',');
}

using Operation = std::function<QByteArray(WebServiceClient&, const Payload&)>;

// Every operation, by name, as the test calls it.
const QHash<QString, Operation>& operationTable()
{
    // Lets one data-driven test reach each operation by its name. Operations without a result give
    // an empty array, which matches the empty result column of their rows. A new operation needs
    // an entry here, or everyOperationIsInTheTable and the tests of lost answers do not cover it.
    static const QHash<QString, Operation> table = {
        {"addPatient", [](WebServiceClient& c, const Payload& p) { c.addPatient(p); return QByteArray(); }},
        {"addPatientVisit", [](WebServiceClient& c, const Payload& p) { c.addPatientVisit(p); return QByteArray(); }},
        {"addPreset", [](WebServiceClient& c, const Payload& p) { c.addPreset(p); return QByteArray(); }},
        {"addUser", [](WebServiceClient& c, const Payload& p) { c.addUser(p); return QByteArray(); }},
        {"applicationSettings", [](WebServiceClient& c, const Payload& p) { return summary(c.applicationSettings(p)); }},
        {"assistantDoctorIds", [](WebServiceClient& c, const Payload& p) { return summary(c.assistantDoctorIds(p)); }},
        {"backup", [](WebServiceClient& c, const Payload& p) { c.backup(p); return QByteArray(); }},
        {"changePassword", [](WebServiceClient& c, const Payload& p) { c.changePassword(p); return QByteArray(); }},
        {"editApplicationSettings", [](WebServiceClient& c, const Payload& p) { c.editApplicationSettings(p); return QByteArray(); }},
        {"editPatient", [](WebServiceClient& c, const Payload& p) { c.editPatient(p); return QByteArray(); }},
        {"editPatientVisit", [](WebServiceClient& c, const Payload& p) { c.editPatientVisit(p); return QByteArray(); }},
        {"editTemplates", [](WebServiceClient& c, const Payload& p) { c.editTemplates(p); return QByteArray(); }},
        {"editUser", [](WebServiceClient& c, const Payload& p) { c.editUser(p); return QByteArray(); }},
        {"findPatientForSelection", [](WebServiceClient& c, const Payload& p) { return summary(c.findPatientForSelection(p)); }},
        {"investigation", [](WebServiceClient& c, const Payload& p) { return summary(c.investigation(p)); }},
        {"investigationIds", [](WebServiceClient& c, const Payload& p) { return summary(c.investigationIds(p)); }},
        {"login", [](WebServiceClient& c, const Payload& p) { return summary(c.login(p)); }},
        {"patient", [](WebServiceClient& c, const Payload& p) { return summary(c.patient(p)); }},
        {"patientProfileReport", [](WebServiceClient& c, const Payload& p) { return c.patientProfileReport(p); }},
        {"patientProfileReportAsPdf", [](WebServiceClient& c, const Payload& p) { return c.patientProfileReportAsPdf(p); }},
        {"patientProfileReportAsPrintFile", [](WebServiceClient& c, const Payload& p) { return c.patientProfileReportAsPrintFile(p); }},
        {"patientVisit", [](WebServiceClient& c, const Payload& p) { return summary(c.patientVisit(p)); }},
        {"patientVisitReport", [](WebServiceClient& c, const Payload& p) { return c.patientVisitReport(p); }},
        {"patientVisitReportAsPdf", [](WebServiceClient& c, const Payload& p) { return c.patientVisitReportAsPdf(p); }},
        {"patientVisitReportAsPrintFile", [](WebServiceClient& c, const Payload& p) { return c.patientVisitReportAsPrintFile(p); }},
        {"patientsCount", [](WebServiceClient& c, const Payload& p) { return QByteArray::number(c.patientsCount(p)); }},
        {"patientsReport", [](WebServiceClient& c, const Payload& p) { return c.patientsReport(p); }},
        {"patientsReportAsPdf", [](WebServiceClient& c, const Payload& p) { return c.patientsReportAsPdf(p); }},
        {"patientsReportAsPrintFile", [](WebServiceClient& c, const Payload& p) { return c.patientsReportAsPrintFile(p); }},
        {"presets", [](WebServiceClient& c, const Payload& p) { return summary(c.presets(p)); }},
        {"removePreset", [](WebServiceClient& c, const Payload& p) { c.removePreset(p); return QByteArray(); }},
        {"resetPassword", [](WebServiceClient& c, const Payload& p) { c.resetPassword(p); return QByteArray(); }},
        {"searchPatientVisits", [](WebServiceClient& c, const Payload& p) { return summary(c.searchPatientVisits(p)); }},
        {"searchPatients", [](WebServiceClient& c, const Payload& p) { return summary(c.searchPatients(p)); }},
        {"serverLog", [](WebServiceClient& c, const Payload& p) { return summary(c.serverLog(p)); }},
        {"userPatientVisits", [](WebServiceClient& c, const Payload& p) { return summary(c.userPatientVisits(p)); }},
        {"userTemplates", [](WebServiceClient& c, const Payload& p) { return summary(c.userTemplates(p)); }},
        {"users", [](WebServiceClient& c, const Payload& p) { return summary(c.users(p)); }},
        {"usersWithMinimumInfo", [](WebServiceClient& c, const Payload& p) { return summary(c.usersWithMinimumInfo(p)); }},
    };
    return table;
}

// The operations that change what the main computer stores; every other
// one only reads.
bool changesData(const QString& operation)
{
    // Decides which of the two tests of lost answers an operation goes to. An operation that
    // stores something but is not named here would be expected to be sent a second time.
    static const QSet<QString> changing = {
        "addPatient", "addPatientVisit", "addPreset", "addUser", "backup", "changePassword",
        "editApplicationSettings", "editPatient", "editPatientVisit", "editTemplates", "editUser",
        "removePreset", "resetPassword",
    };
    return changing.contains(operation);
}

// A row for each operation that changes data (or for each one that does not).
void operationRows(bool changing)
{
    QTest::addColumn<QString>("operation");
    QStringList operations = operationTable().keys();
    // The order of a QHash's keys can change from run to run; sorting keeps the rows in a fixed
    // order.
    operations.sort();
    for (const QString& operation : std::as_const(operations)) {
        if (changesData(operation) == changing)
            QTest::newRow(qPrintable(operation)) << operation;
    }
}

// Fills the slot of that JSON name with a small value of its type.
void fillSlot(Payload& payload, const QString& slot)
{
    // The names are the JSON keys that the rows of operations give, and the request is later
    // searched for the same key. An empty name leaves the payload as it is, and an unknown one
    // fails the test.
    if (slot == "patient") {
        payload.patient = std::make_shared<Patient>();
        payload.patient->name = QStringLiteral("Mona Adel");
    } else if (slot == "patientVisit") {
        payload.patientVisit = std::make_shared<PatientVisit>();
        payload.patientVisit->patientId = 7;
    } else if (slot == "preset") {
        payload.preset = std::make_shared<Preset>();
        payload.preset->name = QStringLiteral("Cough");
    } else if (slot == "template") {
        payload.template_ = std::make_shared<Template>();
        payload.template_->text = QStringLiteral("Rest for two days");
    } else if (slot == "applicationSettings") {
        payload.applicationSettings = std::make_shared<Settings>();
        payload.applicationSettings->language = QStringLiteral("Arabic");
    } else if (slot == "systemUser") {
        payload.systemUser = std::make_shared<SystemUser>();
        // The one template is empty, but it puts a list of nested records into the request.
        payload.systemUser->templates = QList<std::shared_ptr<Template>>{std::make_shared<Template>()};
    } else if (slot == "newPassword") {
        payload.newPassword = QStringLiteral("new-secret");
    } else if (slot == "patientSearch") {
        payload.patientSearch = std::make_shared<PatientSearch>();
        // 2^53 + 1, which a double rounds to 9007199254740992. If the id went through a double on
        // its way, the request or the result would show it. The same number is used in other
        // answers below.
        payload.patientSearch->patientId = 9007199254740993LL;
    } else if (slot == "patientVisitSearch") {
        payload.patientVisitSearch = std::make_shared<PatientVisitSearch>();
        payload.patientVisitSearch->patientVisitId = 12;
    } else if (slot == "investigationSearch") {
        payload.investigationSearch = std::make_shared<InvestigationSearch>();
        payload.investigationSearch->investigationId = 13;
    } else if (slot == "presetSearch") {
        payload.presetSearch = std::make_shared<PresetSearch>();
        payload.presetSearch->presetType = QStringLiteral("Medicine");
    } else if (slot == "templateSearch") {
        payload.templateSearch = std::make_shared<TemplateSearch>();
        payload.templateSearch->templateType = QStringLiteral("Treatment");
    } else if (slot == "patientsReport") {
        payload.patientsReport = std::make_shared<PatientsReport>();
    } else if (!slot.isEmpty()) {
        QFAIL(qPrintable("no such slot in the test: " + slot));
    }
}

Payload envelope()
{
    // The values are easy to recognise on purpose: errorAnswersKeepWhatCameBack searches a
    // failure's text for "stored-form" and "reception" and must find neither.
    Payload payload;
    payload.language = QStringLiteral("English");
    payload.username = QStringLiteral("reception");
    payload.password = QStringLiteral("stored-form");
    return payload;
}

// Needs a record; a null pointer is not checked for.
template <typename T>
QByteArray encoded(const std::shared_ptr<T>& record)
{
    return JsonCodec::encode(*record);
}

// This and the answers below serve twice, as the body the server sends and as the result that is
// expected. That works because summary encodes the decoded record with the same codec.
QByteArray settingsAnswer()
{
    auto settings = std::make_shared<Settings>();
    settings->settingsId = 1;
    settings->language = QStringLiteral("English");
    settings->automaticBackup = false;
    return encoded(settings);
}

QByteArray patientsAnswer()
{
    auto first = std::make_shared<Patient>();
    first->patientId = 9007199254740993LL;
    first->name = QStringLiteral("Mona Adel");
    auto second = std::make_shared<Patient>();
    second->patientId = 2;
    // A name in Arabic letters, so that text beyond ASCII makes the way to the client and back as
    // well.
    second->name = QStringLiteral("\u0633\u0639\u064A\u062F");
    return JsonCodec::encodeList({first, second});
}

QByteArray patientAnswer()
{
    auto patient = std::make_shared<Patient>();
    patient->patientId = 9007199254740993LL;
    patient->name = QStringLiteral("Mona Adel");
    patient->notes = QStringLiteral("Allergic to penicillin");
    return encoded(patient);
}

QByteArray visitsAnswer()
{
    auto visit = std::make_shared<PatientVisit>();
    visit->patientVisitId = 44;
    visit->patientId = 2;
    visit->notes = QStringLiteral("Follow-up");
    return JsonCodec::encodeList({visit});
}

QByteArray visitAnswer()
{
    auto visit = std::make_shared<PatientVisit>();
    visit->patientVisitId = 45;
    visit->temperature = 37;
    return encoded(visit);
}

QByteArray investigationAnswer()
{
    auto investigation = std::make_shared<Investigation>();
    investigation->investigationId = 13;
    investigation->name = QStringLiteral("Chest X-ray");
    return encoded(investigation);
}

QByteArray userAnswer()
{
    auto user = std::make_shared<SystemUser>();
    user->systemUserId = 3;
    user->username = QStringLiteral("reception");
    return encoded(user);
}

QByteArray usersAnswer()
{
    auto user = std::make_shared<SystemUser>();
    user->systemUserId = 4;
    user->name = QStringLiteral("Dr. Hala");
    return JsonCodec::encodeList({user});
}

QByteArray presetsAnswer()
{
    auto preset = std::make_shared<Preset>();
    preset->presetId = 5;
    preset->presetType = QStringLiteral("Medicine");
    preset->name = QStringLiteral("Aspirin");
    return JsonCodec::encodeList({preset});
}

QByteArray templatesAnswer()
{
    auto first = std::make_shared<Template>();
    first->templateId = 6;
    first->templateType = QStringLiteral("Treatment");
    first->text = QStringLiteral("Rest for two days");
    return JsonCodec::encodeList({first});
}

// Bytes that are neither UTF-8 nor JSON.
QByteArray reportBytes()
{
    // The literal contains a zero byte. QByteArrayLiteral takes its length from the array and
    // keeps what follows, where a plain char pointer would end there. The bytes ff and fe cannot
    // occur in UTF-8, so a report read as text would come out changed.
    return QByteArrayLiteral("PK\x03\x04\x00\xff\xfe report");
}

// A row's header column: absent, or the value under that name.
struct HeaderCase {
    QByteArray name;
    std::optional<QByteArray> value;
};

HttpHeaderList headersOf(const HeaderCase& given)
{
    // Another header always comes first, so the classification has to look for the right one by
    // its name.
    HttpHeaderList headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain")}};
    if (given.value)
        headers.append({given.name, *given.value});
    return headers;
}

HeaderCase errorCode(const QByteArray& value)
{
    return {QByteArrayLiteral("Error-Code"), value};
}

// Without a value headersOf adds nothing, so just the Content-Type is left.
const HeaderCase noHeader{};

// Hands the exception back so that a test can look at its details. A call that returns normally
// ends in a logic_error, so a test cannot pass because nothing failed. An exception of another
// type goes through unchanged.
WebServiceException failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const WebServiceException& failure) {
        return failure;
    }
    throw std::logic_error("the call did not fail");
}

} // namespace

// Test columns carry their values as meta types, so types that Qt does not know by itself have to
// be declared. The macro specialises a template of Qt and therefore has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ServiceFailureKind)
Q_DECLARE_METATYPE(std::optional<TextKey>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(HeaderCase)
Q_DECLARE_METATYPE(FakeMainComputer::Closing)

class WebServiceClientTest : public QObject {
    Q_OBJECT

private:
    // Holds the preferences and the log file of this run, and is removed together with the test
    // object.
    QTemporaryDir m_folder;

    // Puts the process back to a main computer with no settings, no login and no preferences.
    // Several tests depend on this start without saying so: mainComputerStoresNoAddress needs the
    // standalone mode, and envelopeWithoutSettingsOrLogin needs everything else to be none.
    static void resetState()
    {
        ApplicationState::standaloneMode(true);
        ApplicationState::settings(nullptr);
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
        Preferences::open()->clear();
    }

    // The 5000 ms leave room for a slow machine; the test of the time-out passes a short one of
    // its own.
    static std::shared_ptr<WebServiceClient> clientOf(const FakeMainComputer& server, int timeout = 5000)
    {
        return Utilities::createWebServiceClient<WebServiceClient>(server.baseAddress(), timeout);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Objects of QSettings that exist already keep their path, so this has to happen before
        // the first one is opened. initTestCase runs before the first init, whose resetState opens
        // the preferences.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath("preferences"));
        Logging::Options options;
        options.fileName = m_folder.filePath("logs.log");
        options.console = false;
        Logging::initialize(options);
    }

    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // influence one another.
    void init() { resetState(); }
    void cleanupTestCase() { resetState(); }

    // ---- the classification ------------------------------------------------

    void classification_data()
    {
        QTest::addColumn<int>("status"); // -1: no answer
        QTest::addColumn<HeaderCase>("header");
        QTest::addColumn<QNetworkReply::NetworkError>("networkError");
        QTest::addColumn<ServiceFailureKind>("kind");
        QTest::addColumn<std::optional<TextKey>>("textKey");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("logsBody");

        using K = ServiceFailureKind;
        using E = QNetworkReply::NetworkError;
        const std::optional<TextKey> none;
        const std::optional<TextKey> duringCall = TextKey::errorOccurredDuringServerCall;

        // Success takes both a status from 200 to 299 and an answer that was read without a
        // network error. Nothing is shown or logged then.
        QTest::newRow("200 read whole") << 200 << noHeader << E::NoError << K::None << none << false << false;
        QTest::newRow("204 no content") << 204 << noHeader << E::NoError << K::None << none << false << false;
        QTest::newRow("299 is still success") << 299 << noHeader << E::NoError << K::None << none << false << false;
        // The header has a meaning only on failures, so a success stays one whatever it says.
        QTest::newRow("200 with an Error-Code is success") << 200 << errorCode("1372") << E::NoError << K::None << none
                                                           << false << false;

        // A known code gives a text of its own and is not logged. The network error that Qt
        // reports for such a status does not change the outcome.
        QTest::newRow("400 known code") << 400 << errorCode("1372") << E::ProtocolInvalidOperationError
                                        << K::ClientErrorWithCode << std::optional<TextKey>(TextKey::nameRequired)
                                        << false << false;
        QTest::newRow("499 known code") << 499 << errorCode("1390") << E::UnknownContentError << K::ClientErrorWithCode
                                        << std::optional<TextKey>(TextKey::nameAlreadyExist) << false << false;
        // The header is found whatever the case of its name, as HTTP demands.
        QTest::newRow("header name in another case") << 409 << HeaderCase{"error-code", QByteArray("2551")}
                                                     << E::ContentConflictError << K::ClientErrorWithCode
                                                     << std::optional<TextKey>(TextKey::durationBetweenBackupsRequired)
                                                     << false << false;
        // Blanks around the number and a plus sign before it are accepted, while a fraction
        // further down is not.
        QTest::newRow("blanks around the number") << 400 << errorCode(" 1838 ") << E::NoError << K::ClientErrorWithCode
                                                  << std::optional<TextKey>(TextKey::backupLocationRequired) << false
                                                  << false;
        QTest::newRow("explicit plus sign") << 400 << errorCode("+1100") << E::NoError << K::ClientErrorWithCode
                                            << std::optional<TextKey>(TextKey::error) << false << false;
        // Status and header have arrived, and they are all that is needed here, so the cut
        // connection does not matter. For a 200 it does matter, as the rows at the end show,
        // because there the body is the result.
        QTest::newRow("4xx whose body was cut short keeps its code")
            << 401 << errorCode("2200") << E::RemoteHostClosedError << K::ClientErrorWithCode
            << std::optional<TextKey>(TextKey::invalidUsernameOrPassword) << false << false;
        // Without a usable code there is just a general text to show, so the failure is logged and
        // the body of the answer along with it.
        QTest::newRow("400 without Error-Code") << 400 << noHeader << E::ProtocolInvalidOperationError
                                                << K::ClientErrorWithoutCode << duringCall << true << true;
        QTest::newRow("404 without Error-Code") << 404 << noHeader << E::ContentNotFoundError
                                                << K::ClientErrorWithoutCode << duringCall << true << true;
        QTest::newRow("number of no code") << 400 << errorCode("9999") << E::NoError << K::ClientErrorUnknownCode
                                           << duringCall << true << true;
        QTest::newRow("code without a text") << 400 << errorCode("1567") << E::NoError << K::ClientErrorUnknownCode
                                             << duringCall << true << true;
        QTest::newRow("not a number") << 400 << errorCode("NAME_REQUIRED") << E::NoError << K::ClientErrorUnknownCode
                                      << duringCall << true << true;
        QTest::newRow("number with a fraction") << 400 << errorCode("1372.0") << E::NoError
                                                << K::ClientErrorUnknownCode << duringCall << true << true;
        QTest::newRow("empty header") << 400 << errorCode("") << E::NoError << K::ClientErrorUnknownCode << duringCall
                                      << true << true;
        // 4294968668 is 2^32 + 1372. Cut down to 32 bits it would be 1372, the code of
        // nameRequired, and a wrong text would be shown. A number that is too large must count as
        // unknown.
        QTest::newRow("beyond a whole number") << 400 << errorCode("4294968668") << E::NoError
                                               << K::ClientErrorUnknownCode << duringCall << true << true;

        QTest::newRow("500") << 500 << noHeader << E::InternalServerError << K::InternalServerError
                             << std::optional<TextKey>(TextKey::serverError) << false << false;
        // The code is ignored from 500 on: the same 1372 that names a missing name with a 400
        // changes nothing here.
        QTest::newRow("500 with a code is still a server error") << 500 << errorCode("1372") << E::InternalServerError
                                                                 << K::InternalServerError
                                                                 << std::optional<TextKey>(TextKey::serverError)
                                                                 << false << false;

        const std::optional<TextKey> occurred = TextKey::errorOccurred;
        // The statuses that fit no other group, below 200, from 300 to 399 and above 500, all end
        // as OtherFailure. They are logged, but without the body.
        QTest::newRow("501") << 501 << noHeader << E::OperationNotImplementedError << K::OtherFailure << occurred
                             << true << false;
        QTest::newRow("503") << 503 << errorCode("1372") << E::ServiceUnavailableError << K::OtherFailure << occurred
                             << true << false;
        QTest::newRow("302 is not followed") << 302 << noHeader << E::NoError << K::OtherFailure << occurred << true
                                             << false;
        QTest::newRow("199") << 199 << noHeader << E::NoError << K::OtherFailure << occurred << true << false;
        QTest::newRow("600") << 600 << noHeader << E::UnknownServerError << K::OtherFailure << occurred << true
                             << false;

        const std::optional<TextKey> connection = TextKey::connectionError;
        // No status came at all, so the network error alone decides.
        QTest::newRow("connection refused") << -1 << noHeader << E::ConnectionRefusedError << K::ConnectionFailure
                                            << connection << true << false;
        QTest::newRow("host not found") << -1 << noHeader << E::HostNotFoundError << K::ConnectionFailure
                                        << connection << true << false;
        QTest::newRow("time-out") << -1 << noHeader << E::TimeoutError << K::ConnectionFailure << connection << true
                                  << false;
        // A good status is not enough. The body could not be read to its end, so the call counts
        // as a failed connection and not as a success with half a result.
        QTest::newRow("200 cut short") << 200 << noHeader << E::RemoteHostClosedError << K::ConnectionFailure
                                       << connection << true << false;
        QTest::newRow("200 timed out while reading") << 200 << noHeader << E::TimeoutError << K::ConnectionFailure
                                                     << connection << true << false;
        QTest::newRow("200 unreadable") << 200 << noHeader << E::ProtocolFailure << K::ConnectionFailure << connection
                                        << true << false;
    }

    void classification()
    {
        QFETCH(int, status);
        QFETCH(HeaderCase, header);
        QFETCH(QNetworkReply::NetworkError, networkError);
        QFETCH(ServiceFailureKind, kind);
        QFETCH(std::optional<TextKey>, textKey);
        QFETCH(bool, logged);
        QFETCH(bool, logsBody);

        // The rows write a missing answer as -1, which is turned into the empty optional that the
        // function expects.
        const std::optional<int> httpStatus = status < 0 ? std::nullopt : std::optional<int>(status);
        const ServiceFailure failure = classifyServiceAnswer(httpStatus, headersOf(header), networkError);
        // Comparing the names makes a failed comparison print the kinds as words.
        QCOMPARE(Enums::name(failure.kind), Enums::name(kind));
        QCOMPARE(failure.textKey, textKey);
        QCOMPARE(failure.logged(), logged);
        QCOMPARE(failure.logsAnswerBody(), logsBody);
        // These two follow from the kind alone and therefore have no column: a stack trace belongs
        // to OtherFailure, and an error code to ClientErrorWithCode.
        QCOMPARE(failure.withStackTrace(), kind == ServiceFailureKind::OtherFailure);
        QCOMPARE(failure.errorCode.has_value(), kind == ServiceFailureKind::ClientErrorWithCode);
    }

    // ---- the operations -----------------------------------------------------

    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("slot"); // the Payload slot the callers fill; empty: none
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("result"); // summary() of the result; empty for none

        const QByteArray json = "application/json";
        // Builds a row and takes the status from the answer: an empty answer goes out as 204, any
        // other as 200. patientVisitReport is the one row that gives an Accept of its own; the
        // rest use JSON.
        const auto row = [&](const char* operation, const char* verb, const char* path, const char* slot,
                             const QByteArray& answer, const QByteArray& result, const QByteArray& accept = "application/json") {
            QTest::newRow(operation) << QString::fromLatin1(operation) << QByteArray(verb) << QByteArray(path)
                                     << QString::fromLatin1(slot) << accept << (answer.isEmpty() ? 204 : 200) << answer
                                     << result;
        };
        const QByteArray none;
        row("addPatient", "PUT", "/rest/add_patient", "patient", none, none);
        row("addPatientVisit", "PUT", "/rest/add_patient_visit", "patientVisit", none, none);
        row("addPreset", "PUT", "/rest/add_preset", "preset", none, none);
        row("addUser", "PUT", "/rest/add_user", "systemUser", none, none);
        row("applicationSettings", "POST", "/rest/application_settings", "", settingsAnswer(), settingsAnswer());
        row("assistantDoctorIds", "POST", "/rest/assistant_doctor_ids", "", "[4,9007199254740993]",
            "[4,9007199254740993]");
        row("backup", "PUT", "/rest/backup", "", none, none);
        row("changePassword", "PUT", "/rest/change_password", "newPassword", none, none);
        row("editApplicationSettings", "PUT", "/rest/edit_application_settings", "applicationSettings", none, none);
        row("editPatient", "PUT", "/rest/edit_patient", "patient", none, none);
        row("editPatientVisit", "PUT", "/rest/edit_patient_visit", "patientVisit", none, none);
        // This and removePreset go out as POST, while the other operations that change data use
        // PUT. The verb therefore cannot be worked out from changesData and has to be stated for
        // each row.
        row("editTemplates", "POST", "/rest/edit_templates", "systemUser", none, none);
        row("editUser", "PUT", "/rest/edit_user", "systemUser", none, none);
        row("findPatientForSelection", "POST", "/rest/find_patient_for_selection", "patientSearch", patientsAnswer(),
            patientsAnswer());
        row("investigation", "POST", "/rest/investigation", "investigationSearch", investigationAnswer(),
            investigationAnswer());
        // A blank between the numbers and a negative id are both read; the result is written
        // without the blank.
        row("investigationIds", "POST", "/rest/investigation_ids", "investigationSearch", "[13, -2]", "[13,-2]");
        row("login", "POST", "/rest/login", "", userAnswer(), userAnswer());
        row("patient", "POST", "/rest/patient", "patientSearch", patientAnswer(), patientAnswer());
        // The answer is no JSON although the request asks for JSON, as it does for most of the
        // reports. The bytes have to come back exactly as they were sent.
        row("patientProfileReport", "POST", "/rest/patient_profile_report", "patientSearch", reportBytes(),
            reportBytes());
        row("patientProfileReportAsPdf", "POST", "/rest/patient_profile_report_as_pdf", "patientSearch",
            reportBytes(), reportBytes());
        row("patientProfileReportAsPrintFile", "POST", "/rest/patient_profile_report_as_print_file", "patientSearch",
            reportBytes(), reportBytes());
        row("patientVisit", "POST", "/rest/patient_visit", "patientVisitSearch", visitAnswer(), visitAnswer());
        row("patientVisitReport", "POST", "/rest/patient_visit_report", "patientVisitSearch", reportBytes(),
            reportBytes(), "application/octet-stream");
        row("patientVisitReportAsPdf", "POST", "/rest/patient_visit_report_as_pdf", "patientVisitSearch",
            reportBytes(), reportBytes());
        row("patientVisitReportAsPrintFile", "POST", "/rest/patient_visit_report_as_print_file",
            "patientVisitSearch", reportBytes(), reportBytes());
        // The answer is a bare number, read as a whole number so that its last digit survives.
        row("patientsCount", "POST", "/rest/patients_count", "", "9007199254740993", "9007199254740993");
        row("patientsReport", "POST", "/rest/patients_report", "patientsReport", reportBytes(), reportBytes());
        row("patientsReportAsPdf", "POST", "/rest/patients_report_as_pdf", "patientsReport", reportBytes(),
            reportBytes());
        row("patientsReportAsPrintFile", "POST", "/rest/patients_report_as_print_file", "patientsReport",
            reportBytes(), reportBytes());
        row("presets", "POST", "/rest/presets", "presetSearch", presetsAnswer(), presetsAnswer());
        row("removePreset", "POST", "/rest/remove_preset", "preset", none, none);
        row("resetPassword", "PUT", "/rest/reset_password", "systemUser", none, none);
        row("searchPatientVisits", "POST", "/rest/search_patient_visits", "patientVisitSearch", visitsAnswer(),
            visitsAnswer());
        row("searchPatients", "POST", "/rest/search_patients", "patientSearch", patientsAnswer(), patientsAnswer());
        // The first text is Base64 for the bytes 00 01 02 ff and the second is an empty chunk, so
        // the summary ends with a comma.
        row("serverLog", "POST", "/rest/server_log", "", "[\"AAEC/w==\",\"\"]", "000102ff,");
        row("userPatientVisits", "POST", "/rest/user_patient_visits", "", visitsAnswer(), visitsAnswer());
        row("userTemplates", "POST", "/rest/user_templates", "templateSearch", templatesAnswer(), templatesAnswer());
        row("users", "POST", "/rest/users", "", usersAnswer(), usersAnswer());
        row("usersWithMinimumInfo", "POST", "/rest/users_with_minimum_info", "", usersAnswer(), usersAnswer());
    }

    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, path);
        QFETCH(QString, slot);
        QFETCH(QByteArray, accept);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, result);

        FakeMainComputer server;
        FakeMainComputer::Answer given;
        given.status = status;
        given.body = answer;
        given.contentType = accept;
        server.answer(given);

        Payload payload = envelope();
        fillSlot(payload, slot);
        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        // value() gives an empty function for an unknown name, and calling that would throw. The
        // check turns a misspelt row into a clear failure.
        QVERIFY(operationTable().contains(operation));
        QCOMPARE(operationTable().value(operation)(*client, payload), result);

        const QList<FakeMainComputer::Received> received = server.received();
        // A good answer must come from a single request, so a needless repetition shows here.
        QCOMPARE(received.size(), 1);
        const FakeMainComputer::Received& request = received.first();
        QCOMPARE(request.method, verb);
        QCOMPARE(request.path, path);
        QCOMPARE(request.accept, std::optional<QByteArray>(accept));
        QCOMPARE(request.contentType, std::optional<QByteArray>("application/json"));
        QCOMPARE(request.body, JsonCodec::encode(payload));
        // The comparison above uses the same codec as the client and would not notice a value that
        // the codec leaves out. Reading the JSON apart from it makes sure that the credentials and
        // the filled slot are really there.
        const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
        QVERIFY(sent.contains("language") && sent.contains("username") && sent.contains("password"));
        if (!slot.isEmpty())
            QVERIFY2(sent.contains(slot), qPrintable(slot));
    }

    void everyOperationIsInTheTable()
    {
        // The table has 39 entries and 39 + 2 = 41. An operation added to the table needs the new
        // total here.
        QCOMPARE(operationTable().size() + 2, 41); // check and checkAsResponse have tests of their own
    }

    void checkSendsNoBodyAndReadsText_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("running");
        // Quotes are ignored wherever they stand, because the text may come as JSON or plain.
        // Everything else has to match exactly, including case and blanks.
        QTest::newRow("quoted") << QByteArray("\"Server is running\"") << true;
        QTest::newRow("plain") << QByteArray("Server is running") << true;
        QTest::newRow("quotes inside") << QByteArray("Server \"is\" running") << true;
        QTest::newRow("other case") << QByteArray("server is running") << false;
        QTest::newRow("blank after") << QByteArray("\"Server is running\" ") << false;
        QTest::newRow("blank inside") << QByteArray("Server  is running") << false;
        QTest::newRow("other wording") << QByteArray("Server is up") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void checkSendsNoBodyAndReadsText()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, running);

        FakeMainComputer server;
        // An empty answer is sent as 204, which check must turn into an empty text and not into a
        // failure.
        server.answer(answer.isEmpty() ? 204 : 200, answer);
        const QString text = clientOf(server)->check();
        // check hands the text on as it came, quotes included; isServerRunningAnswer is the one
        // that disregards them.
        QCOMPARE(text, QString::fromUtf8(answer));
        QCOMPARE(WebServiceClient::isServerRunningAnswer(text), running);

        const FakeMainComputer::Received request = server.last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/rest/check"));
        QCOMPARE(request.accept, std::optional<QByteArray>("application/json"));
        // A request without a body has no type to state, so the header must be missing and not
        // just empty.
        QCOMPARE(request.contentType, std::optional<QByteArray>());
        QVERIFY(request.body.isEmpty());
    }

    void checkAsResponseGivesEveryStatus()
    {
        FakeMainComputer server;
        FakeMainComputer::Answer given;
        given.status = 503;
        given.body = "maintenance";
        given.contentType = "text/plain";
        given.headers = {{"Error-Code", "889"}};
        server.answer(given);

        // Here a 503 is a result and no exception, unlike with the other operations, so a caller
        // has to look at the status.
        const HttpAnswer answer = clientOf(server)->checkAsResponse();
        QCOMPARE(answer.status, 503);
        QCOMPARE(answer.body, QByteArray("maintenance"));
        // Sent as "Error-Code" and asked for in lower case, so the lookup must ignore case.
        QCOMPARE(answer.header("error-code"), std::optional<QByteArray>("889"));
        QCOMPARE(server.last().path, QByteArray("/rest/check"));
    }

    void emptySuccessAnswers()
    {
        FakeMainComputer server;
        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        const Payload payload = envelope();

        // A 200 without a body means that there is nothing: a record comes back as a null pointer
        // and a list comes back empty. Callers therefore have to check a record before they use
        // it.
        server.answer(200, QByteArray());
        QCOMPARE(client->patient(payload), std::shared_ptr<Patient>());
        QVERIFY(client->presets(payload).isEmpty());
        QVERIFY(client->investigationIds(payload).isEmpty());
        client->addPatient(payload);

        // The JSON word null is treated just like an empty body, for a list as well as for a
        // record.
        server.answer(200, "null");
        QCOMPARE(client->applicationSettings(payload), std::shared_ptr<Settings>());
        QVERIFY(client->searchPatients(payload).isEmpty());

        // An operation without result reads no body, whatever it holds.
        server.answer(200, "not json at all");
        client->editPatient(payload);
    }

    // ---- failures through the wire ---------------------------------------------

    void errorAnswersKeepWhatCameBack_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<HeaderCase>("header");
        QTest::addColumn<ServiceFailureKind>("kind");
        QTest::addColumn<std::optional<TextKey>>("textKey");

        QTest::newRow("400 with a code") << 400 << errorCode("1372") << ServiceFailureKind::ClientErrorWithCode
                                         << std::optional<TextKey>(TextKey::nameRequired);
        QTest::newRow("400 without a code") << 400 << noHeader << ServiceFailureKind::ClientErrorWithoutCode
                                            << std::optional<TextKey>(TextKey::errorOccurredDuringServerCall);
        QTest::newRow("404 with an unknown code") << 404 << errorCode("7") << ServiceFailureKind::ClientErrorUnknownCode
                                                  << std::optional<TextKey>(TextKey::errorOccurredDuringServerCall);
        QTest::newRow("401") << 401 << errorCode("1103") << ServiceFailureKind::ClientErrorWithCode
                             << std::optional<TextKey>(TextKey::notAuthorized);
        QTest::newRow("500") << 500 << noHeader << ServiceFailureKind::InternalServerError
                             << std::optional<TextKey>(TextKey::serverError);
        QTest::newRow("503") << 503 << noHeader << ServiceFailureKind::OtherFailure
                             << std::optional<TextKey>(TextKey::errorOccurred);
        // Had the client followed the Location, the server would have recorded a second request;
        // the count of 1 in the test rules that out.
        QTest::newRow("301 is not followed") << 301 << HeaderCase{"Location", QByteArray("/rest/elsewhere")}
                                             << ServiceFailureKind::OtherFailure
                                             << std::optional<TextKey>(TextKey::errorOccurred);
    }

    void errorAnswersKeepWhatCameBack()
    {
        QFETCH(int, status);
        QFETCH(HeaderCase, header);
        QFETCH(ServiceFailureKind, kind);
        QFETCH(std::optional<TextKey>, textKey);

        FakeMainComputer server;
        FakeMainComputer::Answer given;
        given.status = status;
        given.body = "the main computer says no";
        given.contentType = "text/plain";
        // A row without a header must send none, because an empty Error-Code would be classed as
        // an unknown code and not as a missing one.
        if (header.value)
            given.headers = {{header.name, *header.value}};
        server.answer(given);

        Payload payload = envelope();
        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        const WebServiceException failure = failureOf([&] { client->presets(payload); });
        QCOMPARE(Enums::name(failure.failure().kind), Enums::name(kind));
        QCOMPARE(failure.failure().textKey, textKey);
        QCOMPARE(failure.httpStatus(), std::optional<int>(status));
        // The body is kept for each of these failures, also for those whose body is not written to
        // the log.
        QCOMPARE(failure.answerBodyText(), QStringLiteral("the main computer says no"));
        QCOMPARE(server.received().size(), 1);

        // The failure's own text names the call, never what was sent.
        const QByteArray description = failure.what();
        // The text starts with the verb, the path without its leading slash, and the status. The
        // two checks after it matter because such a text can end up in a log, and the payload
        // holds the username and the password.
        QVERIFY2(description.startsWith("POST rest/presets: HTTP " + QByteArray::number(status)), description);
        QVERIFY(!description.contains("stored-form"));
        QVERIFY(!description.contains("reception"));
    }

    void unreadableAnswersAreConnectionFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("answer");
        // In these rows the status is 200 and the body arrives whole, but it cannot be turned into
        // the type the operation returns. That counts as a failed connection, not as an empty
        // result.
        QTest::newRow("record: not JSON") << "applicationSettings" << QByteArray("{\"language\":");
        QTest::newRow("record: an array") << "patient" << QByteArray("[]");
        QTest::newRow("record: wrong member type") << "login" << QByteArray("{\"systemUserId\":\"three\"}");
        QTest::newRow("list: an object") << "presets" << QByteArray("{}");
        // An empty list would be fine, but a null inside a list is refused, so callers do not meet
        // null pointers among the items.
        QTest::newRow("list: a null element") << "userTemplates" << QByteArray("[null]");
        QTest::newRow("ids: a fraction") << "investigationIds" << QByteArray("[1.5]");
        QTest::newRow("ids: a text") << "assistantDoctorIds" << QByteArray("[\"1\"]");
        QTest::newRow("ids: two values") << "investigationIds" << QByteArray("[1] [2]");
        // Placed between {"ids": and } this text would be valid JSON with the key given twice. The
        // answer has to be read as one value of its own, so that it cannot end the list and add
        // something.
        QTest::newRow("ids: a smuggled member") << "investigationIds" << QByteArray("[1],\"ids\":[2]");
        QTest::newRow("count: a text") << "patientsCount" << QByteArray("\"12\"");
        // An empty body gives an empty list elsewhere, but there is no number to stand for a
        // missing count, and 0 would be a wrong answer.
        QTest::newRow("count: empty") << "patientsCount" << QByteArray();
        QTest::newRow("log: not Base64") << "serverLog" << QByteArray("[\"*not*\"]");
    }

    void unreadableAnswersAreConnectionFailures()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, answer);

        FakeMainComputer server;
        server.answer(200, answer);
        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        const WebServiceException failure = failureOf([&] { operationTable().value(operation)(*client, envelope()); });
        QCOMPARE(Enums::name(failure.failure().kind), Enums::name(ServiceFailureKind::ConnectionFailure));
        QCOMPARE(failure.failure().textKey, std::optional<TextKey>(TextKey::connectionError));
    }

    void unreachableMainComputerIsAConnectionFailure()
    {
        int port = 0;
        {
            // The server is destroyed at the end of this block, which leaves a port number where
            // nothing listens any more.
            FakeMainComputer gone;
            port = gone.port();
        }
        const auto client =
            Utilities::createWebServiceClient<WebServiceClient>(QStringLiteral("http://127.0.0.1:%1/").arg(port), 5000);
        const WebServiceException failure = failureOf([&] { client->presets(envelope()); });
        QCOMPARE(Enums::name(failure.failure().kind), Enums::name(ServiceFailureKind::ConnectionFailure));
        // No answer came, so there is neither a status nor a body; the missing status is none and
        // not 0.
        QCOMPARE(failure.httpStatus(), std::optional<int>());
        QCOMPARE(failure.answerBodyText(), QString());
    }

    void timeOutAbandonsTheCallAsAConnectionFailure()
    {
        FakeMainComputer server;
        FakeMainComputer::Answer held;
        // The body would be a good answer if it were sent, so the failure can come only from the
        // waiting.
        held.body = presetsAnswer();
        held.hold = true;
        server.answer(held);

        const std::shared_ptr<WebServiceClient> client = clientOf(server, 200);
        // The limit of 10 seconds lies far above the 200 ms of the client, which allows for a slow
        // machine and still catches a call that ignores its time-out.
        QElapsedTimer elapsed;
        elapsed.start();
        const WebServiceException failure = failureOf([&] { client->presets(envelope()); });
        // The server never answers; the call gives up after its time-out.
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(failure.timedOut());
        QCOMPARE(Enums::name(failure.failure().kind), Enums::name(ServiceFailureKind::ConnectionFailure));
        // presets is a read, yet it is not asked again after a time-out: repeating it would double
        // the wait. A read is repeated when the connection was lost, as
        // readsAreAskedAgainWhenTheirAnswerIsLost shows.
        QCOMPARE(server.received().size(), 1);
    }

    void writesAreSentOnceWhenTheirAnswerIsLost_data() { operationRows(true); }

    // The main computer may have stored what a lost answer was for: sent
    // again, a new record would be stored twice, and a second request would
    // be refused for what the first one stored.
    void writesAreSentOnceWhenTheirAnswerIsLost()
    {
        QFETCH(QString, operation);

        FakeMainComputer server;
        FakeMainComputer::Answer dropped;
        // Every request is dropped, so a repetition would be dropped as well and would show as a
        // second entry in received.
        dropped.drops = -1;
        server.answer(dropped);

        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        // The slots stay empty, as the server records a request without looking into its body.
        const WebServiceException failure = failureOf([&] { operationTable().value(operation)(*client, envelope()); });
        QCOMPARE(Enums::name(failure.failure().kind), Enums::name(ServiceFailureKind::ConnectionFailure));
        QCOMPARE(failure.failure().textKey, std::optional<TextKey>(TextKey::connectionError));
        QCOMPARE(server.received().size(), 1);
    }

    void readsAreAskedAgainWhenTheirAnswerIsLost_data() { operationRows(false); }

    // A read changes nothing on the main computer: asked again, it costs
    // nothing but the time, where a lost answer would have been a message.
    void readsAreAskedAgainWhenTheirAnswerIsLost()
    {
        QFETCH(QString, operation);

        FakeMainComputer server;
        FakeMainComputer::Answer droppedOnce;
        droppedOnce.status = 500;
        droppedOnce.body = "Internal server error";
        // The first request is lost and the second gets the 500. An error serves as the answer
        // because it looks the same for every operation, so no row needs a body that fits its own
        // result type.
        droppedOnce.drops = 1;
        server.answer(droppedOnce);

        Payload payload = envelope();
        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        const WebServiceException failure = failureOf([&] { operationTable().value(operation)(*client, payload); });
        // The answer of the second request came.
        QCOMPARE(Enums::name(failure.failure().kind), Enums::name(ServiceFailureKind::InternalServerError));
        // One request that was lost and one repetition, no more.
        QCOMPARE(server.received().size(), 2);
    }

    void callsMeetNoConnectionTheMainComputerClosed_data()
    {
        QTest::addColumn<FakeMainComputer::Closing>("closing");
        QTest::addColumn<int>("idle");
        QTest::addColumn<QList<int>>("gaps"); // milliseconds from one call's end to the next call

        // Twelve rounds without a pause: the next call starts while the connection of the last one
        // may still be closing.
        QTest::newRow("closed at once after every answer")
            << FakeMainComputer::Closing::AfterEachAnswer << 0 << QList<int>(12, 0);
        QTest::newRow("closed after every answer, called a moment later")
            << FakeMainComputer::Closing::AfterEachAnswer << 0 << QList<int>{1, 2, 5, 10};
        QList<int> aroundTheClose;
        // Gives 94, 96 and so on up to 106, seven gaps on both sides of the 100 ms after which the
        // server closes. Somewhere among them a call is likely to meet the closing connection.
        for (int gap = 94; gap <= 106; gap += 2)
            aroundTheClose.append(gap);
        QTest::newRow("closed when idle for 100 ms, called around the close")
            << FakeMainComputer::Closing::WhenIdle << 100 << aroundTheClose;
        // The control case: with 1000 ms of idle time and no pauses the server has no reason to
        // close in between.
        QTest::newRow("kept while called") << FakeMainComputer::Closing::WhenIdle << 1000 << QList<int>(6, 0);
    }

    // A main computer may close a kept connection when it likes (a proxy at
    // once after each answer, a server after a short idle time) without
    // saying so; a call sent as it closes must neither fail nor be stored
    // twice.
    void callsMeetNoConnectionTheMainComputerClosed()
    {
        QFETCH(FakeMainComputer::Closing, closing);
        QFETCH(int, idle);
        QFETCH(QList<int>, gaps);

        FakeMainComputer server;
        server.closing(closing, idle);
        // The 204 serves the two writes, which have no answer for their own path. The four reads
        // each get one below.
        server.answer(204, QByteArray());
        server.answer("/rest/login", userAnswer());
        server.answer("/rest/presets", presetsAnswer());
        server.answer("/rest/user_templates", templatesAnswer());
        server.answer("/rest/search_patients", patientsAnswer());

        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        Payload payload = envelope();
        fillSlot(payload, QStringLiteral("patient"));
        // Reads and writes alternate, so both kinds meet a connection that is about to close. The
        // lambdas refer to local variables and are used only within this function.
        const QList<std::function<void()>> calls = {
            [&] { QCOMPARE(summary(client->login(payload)), userAnswer()); },
            [&] { QCOMPARE(summary(client->presets(payload)), presetsAnswer()); },
            [&] { QCOMPARE(summary(client->userTemplates(payload)), templatesAnswer()); },
            [&] { client->addPatient(payload); },
            [&] { QCOMPARE(summary(client->searchPatients(payload)), patientsAnswer()); },
            [&] { client->editPatient(payload); },
        };
        for (const int gap : std::as_const(gaps)) {
            for (const std::function<void()>& call : calls) {
                // The pause comes before each call and not once for each round, so the gap
                // separates every pair of calls.
                QThread::msleep(static_cast<unsigned long>(gap));
                try {
                    call();
                } catch (const WebServiceException& failure) {
                    QFAIL(failure.what());
                }
                // QCOMPARE inside a lambda leaves just the lambda. Without this check the loop
                // would go on after a failed comparison.
                if (QTest::currentTestFailed())
                    return;
            }
        }
        const QList<FakeMainComputer::Received> received = server.received();
        const auto sent = [&received](const QByteArray& path) {
            return std::count_if(received.begin(), received.end(),
                                 [&path](const FakeMainComputer::Received& request) { return request.path == path; });
        };
        // Each write must reach the server exactly once for each gap, for example seven times for
        // the seven gaps around the close. The reads are not counted, since they may be asked
        // again.
        QCOMPARE(sent("/rest/add_patient"), gaps.size());
        QCOMPARE(sent("/rest/edit_patient"), gaps.size());
    }

    void timeOuts()
    {
        QCOMPARE(WebServiceTimeouts::cachedClientInMilliseconds, 7000);
        QCOMPARE(WebServiceTimeouts::defaultInMilliseconds, 16000);
        QCOMPARE(WebServiceTimeouts::synchronizationInMilliseconds, 3400);
        // Leaving the time-out out and passing none both lead to the default.
        QCOMPARE(Utilities::createWebServiceClient(QStringLiteral("http://10.0.0.1:10456/"))->timeoutInMilliseconds(),
                 16000);
        QCOMPARE(Utilities::createWebServiceClient(QStringLiteral("http://10.0.0.1:10456/"), std::nullopt)
                     ->timeoutInMilliseconds(),
                 16000);
        QCOMPARE(Utilities::createWebServiceClient(QStringLiteral("http://10.0.0.1:10456/"), 3400)
                     ->timeoutInMilliseconds(),
                 3400);
        // The shared client gets its own, shorter time-out and not the default of
        // createWebServiceClient.
        QCOMPARE(ApplicationUtilities::reloadServiceClient()->timeoutInMilliseconds(), 7000);
    }

    void callsFromWorkerThreads()
    {
        FakeMainComputer server;
        server.answer(200, presetsAnswer());
        const std::shared_ptr<WebServiceClient> client = clientOf(server);
        const Payload payload = envelope();
        QList<QFuture<QByteArray>> calls;
        // The three calls share one client. Each lambda holds a copy of its pointer, so the client
        // lives until the last call has ended, and a payload of its own.
        for (int i = 0; i < 3; ++i)
            calls.append(QtConcurrent::run([client, payload] { return summary(client->presets(payload)); }));
        // result waits for the call to end, so all three are finished before the test's own call.
        for (QFuture<QByteArray>& call : calls)
            QCOMPARE(call.result(), presetsAnswer());
        QCOMPARE(summary(client->presets(payload)), presetsAnswer());
        // Three calls from the workers and one from the test's thread: none was lost and none was
        // sent twice.
        QCOMPARE(server.received().size(), 4);
    }

    // ---- the address, the cached client and the envelope ------------------------

    void serviceAddress_data()
    {
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<std::optional<QString>>("settingsAddress");
        QTest::addColumn<std::optional<QString>>("storedAddress");
        QTest::addColumn<QString>("address");

        const std::optional<QString> none;
        // In standalone mode the service runs on this very machine, so both known addresses are
        // passed over.
        QTest::newRow("main computer, whatever the settings")
            << true << true << std::optional<QString>("192.168.1.20") << std::optional<QString>("10.0.0.9")
            << "http://127.0.0.1:10456/";
        QTest::newRow("main computer without settings") << true << false << none << none << "http://127.0.0.1:10456/";
        // The address in the settings goes before the stored one. It is put in as it stands, so a
        // name works as well as a number.
        QTest::newRow("client: the held address, as it stands")
            << false << true << std::optional<QString>("192.168.1.20") << std::optional<QString>("10.0.0.9")
            << "http://192.168.1.20:10456/";
        QTest::newRow("client: a typed name") << false << true << std::optional<QString>("reception-pc") << none
                                              << "http://reception-pc:10456/";
        // Before a login there are no settings to ask, so the stored address is the one that makes
        // the first call possible.
        QTest::newRow("client before the first login: the stored address")
            << false << false << none << std::optional<QString>("10.0.0.9") << "http://10.0.0.9:10456/";
        QTest::newRow("client: settings without an address")
            << false << true << none << std::optional<QString>("10.0.0.9") << "http://10.0.0.9:10456/";
        // With no address known the host part stays empty and the text is still put together;
        // assembling it does not fail.
        QTest::newRow("client knowing no address") << false << false << none << none << "http://:10456/";
    }

    void serviceAddress()
    {
        QFETCH(bool, standalone);
        QFETCH(bool, withSettings);
        QFETCH(std::optional<QString>, settingsAddress);
        QFETCH(std::optional<QString>, storedAddress);
        QFETCH(QString, address);

        ApplicationState::standaloneMode(standalone);
        if (withSettings) {
            auto settings = std::make_shared<Settings>();
            settings->mainComputerAddress = settingsAddress;
            ApplicationState::settings(settings);
        }
        ClientPreferences::storeMainComputerAddress(storedAddress);
        QCOMPARE(ApplicationUtilities::assembleWebServiceURL(), address);
        // The client built by a reload must use the same address as the one assembled above, so
        // the two ways to it cannot drift apart.
        QCOMPARE(ApplicationUtilities::reloadServiceClient()->baseAddress(), address);
    }

    void cachedClientIsRebuiltOnlyOnReload()
    {
        // The address of the settings is used, and stored on a reload, only outside the standalone
        // mode that init sets.
        ApplicationState::standaloneMode(false);
        auto settings = std::make_shared<Settings>();
        settings->mainComputerAddress = QStringLiteral("192.168.1.20");
        ApplicationState::settings(settings);

        const std::shared_ptr<WebServiceClient> first = ApplicationUtilities::reloadServiceClient();
        QCOMPARE(ApplicationUtilities::serviceClient(), first);
        // The reload has also written the address to the preferences, where it is found before the
        // next login.
        QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>("192.168.1.20"));

        auto moved = std::make_shared<Settings>();
        moved->mainComputerAddress = QStringLiteral("192.168.1.30");
        ApplicationState::settings(moved);
        // New settings alone change nothing: the shared client keeps the old address until
        // reloadServiceClient is called. Code that changes the address has to call it.
        QCOMPARE(ApplicationUtilities::serviceClient(), first);
        QCOMPARE(ApplicationUtilities::serviceClient()->baseAddress(), QStringLiteral("http://192.168.1.20:10456/"));

        const std::shared_ptr<WebServiceClient> second = ApplicationUtilities::reloadServiceClient();
        QVERIFY(second != first);
        QCOMPARE(ApplicationUtilities::serviceClient(), second);
        QCOMPARE(second->baseAddress(), QStringLiteral("http://192.168.1.30:10456/"));
        QCOMPARE(second->timeoutInMilliseconds(), 7000);
        // A window that took the old client keeps it.
        QCOMPARE(first->baseAddress(), QStringLiteral("http://192.168.1.20:10456/"));
        QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>("192.168.1.30"));
    }

    void mainComputerStoresNoAddress()
    {
        auto settings = std::make_shared<Settings>();
        settings->mainComputerAddress = QStringLiteral("192.168.1.20");
        ApplicationState::settings(settings);
        ApplicationUtilities::reloadServiceClient();
        // init has set the standalone mode, so the reload must not store the address, although the
        // settings contain one.
        QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>());
    }

    void envelopeCarriesTheCredentials()
    {
        auto settings = std::make_shared<Settings>();
        settings->language = QStringLiteral("Arabic");
        ApplicationState::settings(settings);
        ApplicationState::username(QStringLiteral("reception"));
        ApplicationState::password(QStringLiteral("stored-form"));

        const Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
        QCOMPARE(payload.language, std::optional<QString>("Arabic"));
        QCOMPARE(payload.username, std::optional<QString>("reception"));
        QCOMPARE(payload.password, std::optional<QString>("stored-form"));
        const QJsonObject sent = QJsonDocument::fromJson(JsonCodec::encode(payload)).object();
        // Slots that are none are left out of the JSON and not written as null, so just three keys
        // are sent. QJsonObject gives its keys in alphabetical order, which the expected list
        // follows.
        QCOMPARE(sent.keys(), (QStringList{"language", "password", "username"}));
    }

    void envelopeWithoutSettingsOrLogin()
    {
        const Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
        // Without settings and login all values are none, and the result is still a valid, empty
        // object.
        QCOMPARE(JsonCodec::encode(payload), QByteArray("{}"));
    }

    // ---- what a client keeps for itself ---------------------------------------

    void receivedSettingsKeepWhatTheClientKeeps_data()
    {
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<std::optional<QString>>("storedAddress");
        QTest::addColumn<std::optional<QString>>("storedLanguage");
        QTest::addColumn<std::optional<QString>>("heldAddress");
        QTest::addColumn<std::optional<QString>>("receivedAddress");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<std::optional<QString>>("language");

        const std::optional<QString> none;
        const std::optional<QString> stored = QStringLiteral("10.0.0.9");
        const std::optional<QString> held = QStringLiteral("192.168.1.20");
        const std::optional<QString> arabic = QStringLiteral("Arabic");
        const std::optional<QString> english = QStringLiteral("English"); // what the main computer sends
        // For the address the order is stored, then held, then the received record's own. The
        // language has two steps only: the stored one, else the received one.
        QTest::newRow("stored address and language win") << false << stored << arabic << held << none << stored
                                                         << arabic;
        QTest::newRow("over an address in the record")
            << false << stored << arabic << none << std::optional<QString>("203.0.113.5") << stored << arabic;
        QTest::newRow("nothing stored: the held address stays") << false << none << none << held << none << held
                                                                << english;
        QTest::newRow("nothing stored or held: the record's own")
            << false << none << none << none << std::optional<QString>("203.0.113.5")
            << std::optional<QString>("203.0.113.5") << english;
        // In standalone mode the record stays as it was received: its address is none although one
        // is stored and another is held, and the language is the one that was sent.
        QTest::newRow("main computer: untouched") << true << stored << arabic << held << none << none << english;
    }

    void receivedSettingsKeepWhatTheClientKeeps()
    {
        QFETCH(bool, standalone);
        QFETCH(std::optional<QString>, storedAddress);
        QFETCH(std::optional<QString>, storedLanguage);
        QFETCH(std::optional<QString>, heldAddress);
        QFETCH(std::optional<QString>, receivedAddress);
        QFETCH(std::optional<QString>, address);
        QFETCH(std::optional<QString>, language);

        // All of this has to be in place before the call, because the client adjusts the settings
        // as it receives them.
        ApplicationState::standaloneMode(standalone);
        ClientPreferences::storeMainComputerAddress(storedAddress);
        ClientPreferences::storeLanguage(storedLanguage);
        auto heldSettings = std::make_shared<Settings>();
        heldSettings->mainComputerAddress = heldAddress;
        ApplicationState::settings(heldSettings);

        auto sent = std::make_shared<Settings>();
        sent->settingsId = 1;
        sent->language = QStringLiteral("English");
        sent->mainComputerAddress = receivedAddress;
        FakeMainComputer server;
        server.answer(200, encoded(sent));

        const std::shared_ptr<Settings> received = clientOf(server)->applicationSettings(envelope());
        QVERIFY(received);
        QCOMPARE(received->mainComputerAddress, address);
        QCOMPARE(received->language, language);
        // The rest of the record must come through unchanged; the id stands for it here.
        QCOMPARE(received->settingsId, std::optional<qint64>(1));
    }

    void preferenceKeys()
    {
        // The blanks around the address are removed before it is stored.
        ClientPreferences::storeMainComputerAddress(QStringLiteral(" 10.0.0.9 "));
        ClientPreferences::storeLanguage(QStringLiteral("Arabic"));
        const std::unique_ptr<QSettings> store = Preferences::open();
        // The keys are written out because installed clients have their values under them; with
        // another name a client would no longer find its address.
        QCOMPARE(store->value("clientMainComputerAddress").toString(), QStringLiteral("10.0.0.9"));
        QCOMPARE(store->value("clientLanguage").toString(), QStringLiteral("Arabic"));
        // A blank address removes the entry. The check of the key below tells that apart from an
        // empty text left in the store.
        ClientPreferences::storeMainComputerAddress(QStringLiteral("  "));
        QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>());
        QVERIFY(!Preferences::open()->contains("clientMainComputerAddress"));
    }
};

QTEST_GUILESS_MAIN(WebServiceClientTest)
#include "tst_webservice_client.moc"
