/*
 * Turns logged failures into JSON crash reports and posts them one at a time from a thread of its
 * own. A log event passes level, thread and failure filters, is serialised on the logging thread
 * and queued as bytes; the job then looks up the address, posts and waits in a local event loop.
 * Pool, counter and stop flag live in a state that the jobs own jointly with the appender. A
 * process-wide list of weak references lets the application's end stop the senders still alive.
 */
#include "operation/SendingToServerAppender.h"

#include "bean/ApplicationState.h"
#include "utility/Configuration.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

const QString SendingToServerAppender::addressKey = QStringLiteral("crashReport/serviceAddress");

namespace {

// True on the sending threads: nothing logged there is ever reported.
thread_local bool t_sendingThread = false;

// How often a post in flight looks whether it has to give up.
constexpr int stopCheckIntervalInMilliseconds = 100;

struct AddressSourceHolder {
    std::mutex mutex;
    SendingToServerAppender::AddressSource source = &SendingToServerAppender::configuredAddress;
};

AddressSourceHolder& addressSourceHolder()
{
    static AddressSourceHolder holder;
    return holder;
}

// Returns a copy, so the source runs after the mutex is released; a slow source, or one that calls
// addressSource() itself, does not block on it.
SendingToServerAppender::AddressSource currentAddressSource()
{
    AddressSourceHolder& holder = addressSourceHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    return holder.source;
}

QString operatingSystemText()
{
    // Built once per process; a kernel type of "linux" on x86_64 yields "Linux x86_64 " followed
    // by the kernel version.
    static const QString text = [] {
#if defined(Q_OS_WIN)
        const QString name = QStringLiteral("Windows ") + QSysInfo::productVersion();
#elif defined(Q_OS_MACOS)
        const QString name = QStringLiteral("Mac OS X");
#else
        QString name = QSysInfo::kernelType();
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
#endif
        return name + QLatin1Char(' ') + QSysInfo::currentCpuArchitecture() + QLatin1Char(' ')
            + QSysInfo::kernelVersion();
    }();
    return text;
}

const Logging::Logger& senderLog()
{
    static const Logging::Logger log = Logging::logger("SendingToServerAppender");
    return log;
}

// The reason of a failed post, without the address's user information.
QString failureText(const QNetworkReply& reply, const QUrl& url)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString text;
    // A status exists once a server has answered, giving for example "the service answered 503
    // Service Unavailable"; otherwise Qt's own error text is used, which can quote the address.
    if (status.isValid()) {
        text = QStringLiteral("the service answered ") + QString::number(status.toInt());
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (!reason.isEmpty())
            text += QLatin1Char(' ') + reason;
    } else {
        text = reply.errorString();
        if (!url.password().isEmpty())
            text.replace(url.password(), QStringLiteral("****"));
    }
    return text;
}

} // namespace

struct SendingToServerAppender::State {
    QThreadPool pool;
    std::atomic<int> pending{0};
    std::atomic<bool> stopping{false};

    State() { pool.setMaxThreadCount(1); }
};

namespace {

struct LiveStates {
    std::mutex mutex;
    std::vector<std::weak_ptr<SendingToServerAppender::State>> states;
    QCoreApplication* registeredFor = nullptr;
};

LiveStates& liveStates()
{
    static LiveStates live;
    return live;
}

void stopEverySender();

// Sending needs the application object (the event loop of the sending
// thread); it is stopped before that object goes away.
void stopWithApplication(QCoreApplication* application)
{
    LiveStates& live = liveStates();
    std::lock_guard<std::mutex> lock(live.mutex);
    if (live.registeredFor == application)
        return;
    live.registeredFor = application;
    qAddPostRoutine(&stopEverySender);
}

void stopEverySender()
{
    std::vector<std::shared_ptr<SendingToServerAppender::State>> states;
    {
        LiveStates& live = liveStates();
        std::lock_guard<std::mutex> lock(live.mutex);
        // Qt runs a post routine once, so a later application object, even one at the same memory
        // address, has to register again.
        live.registeredFor = nullptr;
        for (const std::weak_ptr<SendingToServerAppender::State>& weak : live.states) {
            // Locking the weak reference keeps the state alive for the wait below, which runs
            // outside the mutex so that threads queueing reports or creating senders are not held
            // up.
            if (std::shared_ptr<SendingToServerAppender::State> state = weak.lock())
                states.push_back(std::move(state));
        }
    }
    for (const std::shared_ptr<SendingToServerAppender::State>& state : states) {
        state->stopping = true;
        state->pool.waitForDone(10000);
        state->stopping = false;
    }
}

void post(SendingToServerAppender::State& state, const QByteArray& body)
{
    if (state.stopping)
        return;
    const std::optional<QString> address = currentAddressSource()();
    if (!address || address->trimmed().isEmpty())
        return;
    const QUrl url = SendingToServerAppender::reportUrl(*address);
    if (!url.isValid()) {
        Logging::error(*senderLog(), QStringLiteral("The crash-report address is not an http or https address; the report is not sent"));
        return;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Covers connecting and reading: no progress for this long ends the post.
    request.setTransferTimeout(SendingToServerAppender::timeoutInMilliseconds);
    // Declared after the manager, its parent, so the reply is destroyed first and the manager does
    // not delete it a second time.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer stopCheck;
    stopCheck.setInterval(stopCheckIntervalInMilliseconds);
    QNetworkReply* inFlight = reply.get();
    // abort() makes the reply emit finished, which quits the loop. With the reply as context, the
    // connection ends when the reply is destroyed.
    QObject::connect(&stopCheck, &QTimer::timeout, inFlight, [&state, inFlight] {
        if (state.stopping)
            inFlight->abort();
    });
    stopCheck.start();
    // A reply that has already finished has emitted its signal, and a loop started now would have
    // nothing to quit it.
    if (!reply->isFinished())
        loop.exec();
    stopCheck.stop();
    if (reply->error() != QNetworkReply::NoError)
        Logging::error(*senderLog(), QStringLiteral("The crash report could not be sent: ") + failureText(*reply, url));
}

} // namespace

SendingToServerAppender::SendingToServerAppender() : m_state(std::make_shared<State>())
{
    LiveStates& live = liveStates();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.states.push_back(m_state);
}

SendingToServerAppender::~SendingToServerAppender()
{
    // Unlike in stop(), the flag stays set, so a job that starts later ends without posting.
    m_state->stopping = true;
    m_state->pool.waitForDone(10000);
}

void SendingToServerAppender::log(const spdlog::details::log_msg& message)
{
    // The level off ranks above err in spdlog, so it has to be excluded by itself.
    if (message.level < spdlog::level::err || message.level == spdlog::level::off)
        return;
    if (t_sendingThread)
        return;
    const Logging::LoggedFailure* failure = Logging::currentFailure();
    if (failure == nullptr)
        return;
    // The report is built before queueing, so the job carries finished bytes and does not depend
    // on the failure still existing.
    queue(QJsonDocument(crashReport(*failure).toJson()).toJson(QJsonDocument::Compact));
}

void SendingToServerAppender::queue(QByteArray body)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    // The count includes the post in flight: with one being sent and 15 waiting, a further report
    // is dropped.
    if (m_state->pending.load() >= maximumQueuedReports)
        return;
    stopWithApplication(application);
    // Raised before the start, since the job may finish and lower it before start() returns.
    ++m_state->pending;
    std::shared_ptr<State> state = m_state;
    state->pool.start([state, body = std::move(body)] {
        // Set in each job because the pool may retire an idle thread and start a new one, whose
        // own copy begins as false.
        t_sendingThread = true;
        try {
            post(*state, body);
        } catch (const std::exception& failure) {
            Logging::error(*senderLog(), QStringLiteral("The crash report could not be sent: ") + QString::fromUtf8(failure.what()));
        } catch (...) {
            Logging::error(*senderLog(), QStringLiteral("The crash report could not be sent"));
        }
        --state->pending;
    });
}

CrashReport SendingToServerAppender::crashReport(const Logging::LoggedFailure& failure)
{
    CrashReport report;
    if (failure.message)
        report.errorMessage = Logging::scrub(*failure.message);
    report.exceptionClassName = failure.className;
    report.operatingSystem = operatingSystemText();
    QString stackTrace = failure.className + QLatin1Char('\n');
    QStringList lineNumbers;
    for (const Logging::StackFrame& frame : failure.frames) {
        stackTrace += frame.text() + QLatin1Char('\n');
        lineNumbers.append(QString::number(frame.lineNumber));
    }
    report.stackTrace = stackTrace;
    report.stackTraceLineNumbers = QLatin1Char('[') + lineNumbers.join(QStringLiteral(", ")) + QLatin1Char(']');
    report.appName = QStringLiteral("Cliniveron Desktop");
    report.appCode = 9;
    report.versionName = ApplicationState::versionName();
    report.versionCode = ApplicationState::versionCode();
    return report;
}

QUrl SendingToServerAppender::reportUrl(const QString& baseAddress)
{
    QString base = baseAddress.trimmed();
    // Resolving replaces what follows the last slash: a base path of "/base" would lead to
    // "/program/crash-report", while "/base/" leads to "/base/program/crash-report".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url.resolved(QUrl(QStringLiteral("program/crash-report")));
}

void SendingToServerAppender::addressSource(AddressSource source)
{
    AddressSourceHolder& holder = addressSourceHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.source = source ? std::move(source) : AddressSource(&SendingToServerAppender::configuredAddress);
}

std::optional<QString> SendingToServerAppender::configuredAddress()
{
    const QString address = Configuration::text(addressKey, QString()).trimmed();
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

int SendingToServerAppender::pendingReports() const
{
    return m_state->pending.load();
}

void SendingToServerAppender::stop()
{
    // The running post sees the flag at its next check, within about 100 ms, and queued jobs see
    // it on starting; the wait lasts at most ten seconds.
    m_state->stopping = true;
    m_state->pool.waitForDone(10000);
    m_state->stopping = false;
}

namespace Logging {

std::shared_ptr<SendingToServerAppender> sendingToServerAppender()
{
    // The initialiser runs once even when several threads make the first call together, so the
    // sink is registered a single time.
    static const std::shared_ptr<SendingToServerAppender> appender = [] {
        auto created = std::make_shared<SendingToServerAppender>();
        addStoppableSink(created);
        return created;
    }();
    return appender;
}

} // namespace Logging
