/*
 * Checks how Utilities::callServerService turns an exception from the given function into one
 * message box and, for some failures, one log entry. A data table pairs each constructed failure
 * with its expected text and log behaviour; raise throws it inside the call, a recording user
 * interaction collects the boxes, and a sink added to the shared logger collects the log events.
 * Both recorders start empty before each test, and the sink asks the user recorder for its box
 * count, which reveals whether logging or the box came first. Logging must be initialized before
 * the sink can be attached.
 */
#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "exception/ValidationException.h"
#include "operation/ApplicationUtilitiesText.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/framework/UtilitiesCallServerService.h"
#include "utility/Logging.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceException.h"

#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <new>
#include <stdexcept>

namespace {

// What reached the log while a test ran, with how many message boxes had
// been shown by then (to see whether the log came before or after the box).
struct LoggedEvent {
    spdlog::level::level_enum level = spdlog::level::info;
    QString message;
    // Tells an entry logged with a failure attached from a plain message, since failureText alone
    // could not show the difference reliably.
    bool withFailure = false;
    QString failureText; // what a crash report would carry of the failure
    qsizetype boxesShownBefore = 0;
};

// The base class takes its mutex before it calls sink_it_, so events are appended one at a time.
// The tests read the list directly once the call under test has returned.
class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // May be empty, in which case an event records zero boxes.
    std::function<qsizetype()> boxesShown;
    QList<LoggedEvent> events;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        LoggedEvent event;
        event.level = message.level;
        // The payload is a view that is valid only during this call, so the text is copied into a
        // QString.
        event.message = QString::fromUtf8(message.payload.data(), qsizetype(message.payload.size()));
        // The current failure is looked up while the entry is being written and its texts are
        // copied, so the event keeps no pointer to it. A failure without a message leaves the
        // class name and a trailing space.
        if (const Logging::LoggedFailure* failure = Logging::currentFailure()) {
            event.withFailure = true;
            event.failureText = failure->className + QLatin1Char(' ') + failure->message.value_or(QString());
        }
        event.boxesShownBefore = boxesShown ? boxesShown() : 0;
        events.append(event);
    }
    void flush_() override {}
};

// One constant for each way the call can fail in the table. They exist so that a table row can
// name an exception, which raise then builds and throws inside the call.
enum class Failure {
    Validation,
    ValidationWithCode,
    ClientErrorWithCode,
    ClientErrorWithoutCode,
    ClientErrorUnknownCode,
    ClientErrorNotANumber,
    ClientErrorBodyCutShort,
    InternalServerError,
    ServiceUnavailable,
    NoAnswer,
    TimedOut,
    UnreadableAnswer,
    ProgramFault,
    OutOfMemory,
    NotAnException,
};

// Shared by the raised errors and the expected log text, so the two cannot drift apart.
const QByteArray answerBody = QByteArrayLiteral("{\"message\":\"refused\"}");

// Builds the exception for a request the server did answer. Without a code the Error-Code header
// is left out altogether, which is a different case from a header whose value is unknown or not a
// number.
WebServiceException answer(int status, std::optional<QByteArray> code, QNetworkReply::NetworkError error)
{
    HttpHeaderList headers{{"Content-Type", "application/json"}};
    if (code)
        headers.append({"Error-Code", *code});
    return WebServiceException(QStringLiteral("PUT rest/add_preset"), status, headers, error, answerBody);
}

[[noreturn]] void raise(Failure failure)
{
    using E = QNetworkReply::NetworkError;
    // The switch has no default, so a compiler can warn when a new constant lacks a case. The
    // throw after it covers a value outside the enumeration and keeps the noreturn promise.
    switch (failure) {
    case Failure::Validation:
        throw ValidationException(TextKey::selectItemFirst);
    case Failure::ValidationWithCode:
        throw ValidationException(ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID);
    case Failure::ClientErrorWithCode:
        throw answer(400, QByteArray("1390"), E::ProtocolInvalidOperationError);
    case Failure::ClientErrorWithoutCode:
        throw answer(404, std::nullopt, E::ContentNotFoundError);
    case Failure::ClientErrorUnknownCode:
        throw answer(409, QByteArray("4242"), E::ContentConflictError);
    case Failure::ClientErrorNotANumber:
        throw answer(400, QByteArray("NAME_REQUIRED"), E::ProtocolInvalidOperationError);
    case Failure::ClientErrorBodyCutShort:
        // The status is a 4xx, but the network error says the connection closed early. The body
        // bytes are still passed in, and the table expects them to be left out of the log.
        throw answer(400, std::nullopt, E::RemoteHostClosedError);
    case Failure::InternalServerError:
        // Carries the same code as the 400 case above, yet the table expects the general server
        // error, so the status must win over the code.
        throw answer(500, QByteArray("1390"), E::InternalServerError);
    case Failure::ServiceUnavailable:
        throw answer(503, std::nullopt, E::ServiceUnavailableError);
    case Failure::NoAnswer:
        throw WebServiceException(QStringLiteral("POST rest/presets"), std::nullopt, {}, E::ConnectionRefusedError, {});
    case Failure::TimedOut:
        throw WebServiceException(QStringLiteral("POST rest/presets"), std::nullopt, {}, E::TimeoutError, {});
    case Failure::UnreadableAnswer:
        // A success status together with a network error: the table expects a connection error, so
        // a status of 200 alone must not count as success.
        throw WebServiceException(QStringLiteral("POST rest/presets"), 200, {}, E::ProtocolFailure, {});
    case Failure::ProgramFault:
        throw std::out_of_range("index 3 of 2");
    case Failure::OutOfMemory:
        throw std::bad_alloc();
    case Failure::NotAnException:
        // An int does not derive from std::exception, so a handler for that type misses it and
        // only a catch-all stops it.
        throw 42;
    }
    throw std::logic_error("unknown failure");
}

// Looks the text up in the default bundle, apart from the call under test. A missing key gives
// empty text instead of an error.
QString englishText(TextKey key)
{
    return ApplicationState::defaultTextBundle()->find(value(key)).value_or(QString());
}

} // namespace

// QTest keeps table cells as variants, so both enumerations are declared as metatypes for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(TextKey)

class CallServerServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::shared_ptr<CapturingSink> m_sink;
    std::shared_ptr<RecordingUserInteraction> m_user;
    std::unique_ptr<ScopedUserInteraction> m_installed;

    // Keeps entries of level err and above, so critical ones count too, while warnings and
    // information do not disturb the expected number.
    QList<LoggedEvent> errors() const
    {
        QList<LoggedEvent> found;
        for (const LoggedEvent& event : m_sink->events) {
            if (event.level >= spdlog::level::err)
                found.append(event);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Where native settings are files, this sends them to the temporary folder. It affects
        // QSettings objects created afterwards, so it comes before the rest of the setup.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath("preferences"));
        Logging::Options options;
        options.fileName = m_folder.filePath("logs.log");
        options.console = false;
        Logging::initialize(options);
        m_sink = std::make_shared<CapturingSink>();
        // The logger shares ownership of the sink, and the member keeps it reachable for the
        // tests.
        Logging::logger(Logging::sharedLoggerName)->sinks().push_back(m_sink);

        QLocale::setDefault(QLocale(QLocale::English));
        ApplicationUtilities::loadText();
        auto settings = std::make_shared<Settings>();
        settings->language = QStringLiteral("English");
        ApplicationState::settings(settings);
    }

    void init()
    {
        // A new recorder for each test makes the message count start at zero.
        m_user = std::make_shared<RecordingUserInteraction>();
        m_installed = std::make_unique<ScopedUserInteraction>(m_user);
        m_sink->events.clear();
        // The lambda holds its own reference to the recorder, so the recorder stays alive until
        // cleanup clears the function.
        m_sink->boxesShown = [user = m_user] { return user->messages.size(); };
    }

    void cleanup()
    {
        m_installed.reset();
        m_sink->boxesShown = nullptr;
    }

    void cleanupTestCase()
    {
        auto& sinks = Logging::logger(Logging::sharedLoggerName)->sinks();
        // std::remove moves the other sinks forward and erase drops the tail, so the logger gives
        // up its reference to this sink.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
    }

    void eachFailureHasItsMessage_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<TextKey>("message");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<QString>("logMessage");
        // Has meaning only in rows where logged is true; the other rows carry false as a filler.
        QTest::addColumn<bool>("loggedBeforeTheBox");

        const QString body = QString::fromUtf8(answerBody);
        QTest::newRow("validation") << Failure::Validation << TextKey::selectItemFirst << false << QString() << false;
        QTest::newRow("validation with a code") << Failure::ValidationWithCode
                                                << TextKey::maximumNumberOfBackupsNotValid << false << QString()
                                                << false;
        QTest::newRow("4xx with a known code") << Failure::ClientErrorWithCode << TextKey::nameAlreadyExist << false
                                               << QString() << false;
        // This row and the next differ in order. With no code the box comes first and the body is
        // logged after it; with an unrecognised code the body is logged first.
        QTest::newRow("4xx without a code: box, then the body logged")
            << Failure::ClientErrorWithoutCode << TextKey::errorOccurredDuringServerCall << true << body << false;
        QTest::newRow("4xx with an unknown code: the body logged, then the box")
            << Failure::ClientErrorUnknownCode << TextKey::errorOccurredDuringServerCall << true << body << true;
        QTest::newRow("4xx with a code that is no number")
            << Failure::ClientErrorNotANumber << TextKey::errorOccurredDuringServerCall << true << body << true;
        QTest::newRow("4xx whose body could not be read logs the empty text")
            << Failure::ClientErrorBodyCutShort << TextKey::errorOccurredDuringServerCall << true << QString()
            << false;
        QTest::newRow("500") << Failure::InternalServerError << TextKey::serverError << false << QString() << false;
        QTest::newRow("503 is no server error") << Failure::ServiceUnavailable << TextKey::errorOccurred << true
                                                << QString() << true;
        QTest::newRow("no answer") << Failure::NoAnswer << TextKey::connectionError << true << QString() << true;
        QTest::newRow("time-out") << Failure::TimedOut << TextKey::connectionError << true << QString() << true;
        QTest::newRow("unreadable answer") << Failure::UnreadableAnswer << TextKey::connectionError << true
                                           << QString() << true;
        QTest::newRow("the program's own fault") << Failure::ProgramFault << TextKey::errorOccurred << true
                                                 << QString() << true;
        // The exception must be handled inside the call like other failures, with a box and a log
        // entry, rather than pass on to the caller.
        QTest::newRow("exhausted memory stays in the slot") << Failure::OutOfMemory << TextKey::errorOccurred << true
                                                             << QString() << true;
        QTest::newRow("not even an exception") << Failure::NotAnException << TextKey::errorOccurred << true
                                               << QString() << true;
    }

    void eachFailureHasItsMessage()
    {
        QFETCH(Failure, failure);
        QFETCH(TextKey, message);
        QFETCH(bool, logged);
        QFETCH(QString, logMessage);
        QFETCH(bool, loggedBeforeTheBox);

        // The counter shows that a failing function is run once and not tried again.
        int runs = 0;
        Utilities::callServerService([&] {
            ++runs;
            raise(failure);
        });
        QCOMPARE(runs, 1);

        QCOMPARE(m_user->messages.size(), 1);
        const MessageBoxRequest& box = m_user->messages.first();
        QCOMPARE(box.text, englishText(message));
        QCOMPARE(box.title, englishText(TextKey::error));
        QCOMPARE(box.icon, QMessageBox::Critical);

        const QList<LoggedEvent> logged_ = errors();
        QCOMPARE(logged_.size(), logged ? 1 : 0);
        if (logged) {
            // The file gets the message, then the failure on lines of its own.
            const QString written = logged_.first().message;
            // The line break after the expected text marks where the message ends. For a row with
            // empty text the entry must therefore begin with the break itself, so an unexpected
            // message in front of it fails the check.
            QVERIFY2(written.startsWith(logMessage + QLatin1Char('\n')), qPrintable(written));
            QVERIFY(logged_.first().withFailure);
            // The box count was taken when the entry was written: 0 means the log came first, 1
            // means the box was already recorded.
            QCOMPARE(logged_.first().boxesShownBefore, loggedBeforeTheBox ? 0 : 1);
        }
    }

    void successShowsAndLogsNothing()
    {
        int runs = 0;
        Utilities::callServerService([&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(m_user->messages.isEmpty());
        QVERIFY(errors().isEmpty());
    }

    void theLogNeverHoldsTheRequest()
    {
        ApplicationState::username(QStringLiteral("reception"));
        ApplicationState::password(QStringLiteral("stored-password-form"));
        // A closed port: the real client fails to connect.
        quint16 port = 0;
        {
            // Listening on port 0 lets the system pick a free port. The probe closes at the end of
            // the block, so the port number is known but nothing listens there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const auto client = Utilities::createWebServiceClient(QStringLiteral("http://127.0.0.1:%1/").arg(port), 5000);
        Utilities::callServerService([&] {
            Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
            payload.newPassword = QStringLiteral("typed-new-password");
            client->changePassword(payload);
        });
        // Cleared before the checks, because a failed check returns at once and would leave the
        // credentials set for later tests.
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);

        QCOMPARE(m_user->messages.size(), 1);
        QCOMPARE(m_user->messages.first().text, englishText(TextKey::connectionError));
        // Joins events of every level, and the failure text as well as the message, since a secret
        // could reach the log through either.
        QString log;
        for (const LoggedEvent& event : m_sink->events)
            log += event.message + QLatin1Char('\n') + event.failureText + QLatin1Char('\n');
        QCOMPARE(errors().size(), 1);
        // Finding the request path proves that the failed call was logged; without this the three
        // checks for absent values would also pass on an empty log.
        QVERIFY2(log.contains("rest/change_password"), qPrintable(log));
        QVERIFY(!log.contains("stored-password-form"));
        QVERIFY(!log.contains("typed-new-password"));
        QVERIFY(!log.contains("reception"));
    }

    void classifyFailureNamesTheKinds()
    {
        // make_exception_ptr supplies the exception without a throw, so the classifier is tested
        // apart from the box and the log.
        QCOMPARE(Utilities::classifyFailure(std::make_exception_ptr(ValidationException(TextKey::nameRequired))).textKey,
                 std::optional<TextKey>(TextKey::nameRequired));
        QCOMPARE(Utilities::classifyFailure(std::make_exception_ptr(std::runtime_error("x"))).kind,
                 ServiceFailureKind::OtherFailure);
        try {
            raise(Failure::ClientErrorWithCode);
        } catch (...) {
            // raise does not return, so this handler is reached, and current_exception is valid
            // here because the exception is still being handled. The header text 1390 must come
            // back as NAME_ALREADY_EXIST.
            const ServiceFailure failure = Utilities::classifyFailure(std::current_exception());
            QCOMPARE(failure.kind, ServiceFailureKind::ClientErrorWithCode);
            QCOMPARE(failure.errorCode, std::optional<ErrorCode>(ErrorCode::NAME_ALREADY_EXIST));
        }
    }
};

QTEST_MAIN(CallServerServiceTest)
#include "tst_ui_call_server_service.moc"
