/*
 * Answers HTTP requests under "/rest/" on the loopback address by handing verb, path and body to a
 * StandInService over a database container. The outer class keeps only options, port and a Server
 * object, which start() builds and stop() destroys, so queued failures and the container last for
 * one run. Within Server, a request is counted, may take a queued failure that replaces or delays
 * its answer, and otherwise goes to the service under a deadline. The caller's thread and the
 * server's pool threads share the failure queue, the stop flag and the request count, each under
 * its own mutex.
 */
#include "MainComputerStandIn.h"

#include "StandInService.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/SpringConfiguration.h"
#include "utility/Logging.h"

#include <httplib.h>

#include <QList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// cpp-httplib compresses a text or "application/json" answer with brotli at
// its slowest setting (about a megabyte a second) whenever the client
// accepts it, which made an investigation with files take seconds over
// loopback. The same type with its charset parameter is answered as it is.
std::string uncompressedType(const QByteArray& contentType)
{
    // Only the bare type matches; one that already carries a parameter passes through unchanged
    // below.
    if (contentType == "application/json")
        return "application/json; charset=utf-8";
    return contentType.toStdString();
}

const Logging::Logger& logger()
{
    // Made at the first call, not at program load; the language makes this first initialization
    // safe between pool threads.
    static const Logging::Logger log = Logging::logger("MainComputerStandIn");
    return log;
}

const char* const loopbackAddress = "127.0.0.1";
// A regular expression whose one group is the operation: "/rest/presets" gives "presets". At least
// one character must follow "/rest/", or no handler matches.
const char* const operationPattern = "/rest/(.+)";

// Investigation files travel in the visit: room for the largest total a
// visit accepts, in Base64, with the rest of the envelope.
constexpr size_t maximumRequestBytes = 128u * 1024u * 1024u;

} // namespace

// Leaves operation empty and times at 1, so unless the caller changes them the failure hits the
// next request, whatever its path, and is then used up.
MainComputerStandIn::InjectedFailure MainComputerStandIn::InjectedFailure::withStatus(int status,
                                                                                   std::optional<QByteArray> errorCode)
{
    InjectedFailure failure;
    failure.kind = Kind::Status;
    failure.status = status;
    failure.errorCode = std::move(errorCode);
    return failure;
}

MainComputerStandIn::InjectedFailure MainComputerStandIn::InjectedFailure::malformedJson()
{
    InjectedFailure failure;
    failure.kind = Kind::MalformedJson;
    // Replaces the default 500: answer() sends this status with the broken body, so the client
    // sees a success that it cannot parse.
    failure.status = 200;
    return failure;
}

// The number is stored as given; hold() bounds it when a request takes the failure.
MainComputerStandIn::InjectedFailure MainComputerStandIn::InjectedFailure::delay(int milliseconds)
{
    InjectedFailure failure;
    failure.kind = Kind::Delay;
    failure.delayInMilliseconds = milliseconds;
    return failure;
}

// Everything that lives only while the stand-in runs.
class MainComputerStandIn::Server {
public:
    Server(const Options& options)
        : container(options.databasePath,
                    options.databaseKey.isEmpty() ? DatabaseCredentials::databaseKey() : options.databaseKey)
        , longestWait(options.longestWaitInMilliseconds)
    {
        // The service is held by pointer so that it can be built here, after the container is
        // initialized.
        container.initialize();
        service = std::make_unique<StandInService>(container, options.logFiles);
    }

    ~Server()
    {
        // The pool's threads hold connections of the container: they end first.
        if (thread.joinable()) {
            {
                // Set under the mutex that hold() waits with: a request that has just checked the
                // flag but not yet begun to wait cannot miss the notification.
                std::lock_guard<std::mutex> lock(stopMutex);
                stopping = true;
            }
            // Before the join, which waits for requests in progress: a held one would otherwise
            // delay the stop by up to 30 seconds.
            stopCondition.notify_all();
            http.stop();
            thread.join();
        }
    }

    quint16 listen(quint16 wantedPort)
    {
        // 128 * 1024 * 1024 is 134,217,728 bytes; the library refuses a larger body itself, before
        // answer() runs.
        http.set_payload_max_length(maximumRequestBytes);
        // An answer is written in pieces: without this, each piece after the
        // first waits for the client's delayed acknowledgement (tens of
        // milliseconds a request over loopback).
        http.set_tcp_nodelay(true);
        http.set_logger([](const httplib::Request& request, const httplib::Response& response) {
            // The method, the path and the status: never a body or a header.
            logger()->debug("{} {} {}", request.method, request.path, response.status);
        });
        // For an exception that leaves answer(): the client gets a fixed text, not the exception's
        // message.
        http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content("Internal server error", "text/plain; charset=utf-8");
        });
        http.Get(operationPattern, [this](const httplib::Request& request, httplib::Response& response) {
            answer("GET", request, response);
        });
        http.Post(operationPattern, [this](const httplib::Request& request, httplib::Response& response) {
            answer("POST", request, response);
        });
        http.Put(operationPattern, [this](const httplib::Request& request, httplib::Response& response) {
            answer("PUT", request, response);
        });

        // Stays -1 when the wanted port cannot be bound, so the one check below covers both ways
        // of binding.
        int bound = -1;
        if (wantedPort == 0)
            bound = http.bind_to_any_port(loopbackAddress);
        else if (http.bind_to_port(loopbackAddress, wantedPort))
            bound = wantedPort;
        if (bound <= 0 || bound > 65535)
            throw std::runtime_error(QStringLiteral("The stand-in cannot listen on %1:%2")
                                         .arg(QString::fromLatin1(loopbackAddress))
                                         .arg(wantedPort)
                                         .toStdString());
        // Binding is done by now, so its failure is thrown to the caller of start() and no thread
        // has to be ended.
        thread = std::thread([this] { http.listen_after_bind(); });
        // stop() acts only on a running server: wait until the loop runs.
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return static_cast<quint16>(bound);
    }

    void inject(InjectedFailure failure)
    {
        std::lock_guard<std::mutex> lock(failureMutex);
        failures.append(std::move(failure));
    }

    void clearFailures()
    {
        std::lock_guard<std::mutex> lock(failureMutex);
        failures.clear();
    }

    bool waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(answeringMutex);
        return answeringEnded.wait_for(lock, std::chrono::milliseconds(maximumDelayInMilliseconds),
                                       [this] { return answering == 0; });
    }

    SpringConfiguration container;
    std::unique_ptr<StandInService> service;

private:
    // Takes the oldest failure that fits the operation. Those for other operations keep their
    // place: with "presets" queued before an unrestricted one, a request for another path takes
    // the second.
    std::optional<InjectedFailure> takeFailure(const QString& operation)
    {
        std::lock_guard<std::mutex> lock(failureMutex);
        for (qsizetype i = 0; i < failures.size(); ++i) {
            InjectedFailure& failure = failures[i];
            if (!failure.operation.isEmpty() && failure.operation != operation)
                continue;
            // Copied before removeAt(), which would leave the reference dangling.
            const InjectedFailure taken = failure;
            // With times 2, the first request leaves 1 and the second reaches 0 and removes the
            // entry. Zero or less is not counted down, so it stays until cleared.
            if (failure.times > 0 && --failure.times == 0)
                failures.removeAt(i);
            return taken;
        }
        return std::nullopt;
    }

    // Waits the delay, at most the stand-in's bound, and less when it stops;
    // true when the stand-in is stopping.
    bool hold(int milliseconds)
    {
        // 60000 becomes 30000, and a negative delay becomes 0.
        const auto duration = std::chrono::milliseconds(std::clamp(milliseconds, 0, maximumDelayInMilliseconds));
        std::unique_lock<std::mutex> lock(stopMutex);
        return stopCondition.wait_for(lock, duration, [this] { return stopping; });
    }

    // Counts the requests being answered while it lives.
    class Answering {
    public:
        explicit Answering(Server& server) : m_server(server)
        {
            std::lock_guard<std::mutex> lock(m_server.answeringMutex);
            ++m_server.answering;
        }
        ~Answering()
        {
            std::lock_guard<std::mutex> lock(m_server.answeringMutex);
            // The last request to end wakes waitUntilIdle(); the count changes under the mutex, so
            // the waiter cannot miss it.
            if (--m_server.answering == 0)
                m_server.answeringEnded.notify_all();
        }
        Answering(const Answering&) = delete;
        Answering& operator=(const Answering&) = delete;

    private:
        Server& m_server;
    };

    void answer(const char* verb, const httplib::Request& request, httplib::Response& response)
    {
        // Declared first, so it is destroyed last: injected and held-back answers count as well,
        // on every return path.
        const Answering answering(*this);
        const QString operation = QString::fromStdString(request.matches[1].str());
        if (const std::optional<InjectedFailure> failure = takeFailure(operation)) {
            switch (failure->kind) {
            case InjectedFailure::Kind::Status:
                response.status = failure->status;
                if (failure->errorCode)
                    response.set_header("Error-Code", failure->errorCode->toStdString());
                response.set_content("Injected failure", "text/plain; charset=utf-8");
                return;
            case InjectedFailure::Kind::MalformedJson:
                response.status = failure->status;
                // The array and object are left open, so any JSON parser rejects the body.
                response.set_content("{\"presetId\": [1, ", "application/json");
                return;
            case InjectedFailure::Kind::Delay:
                if (hold(failure->delayInMilliseconds)) {
                    // Stopping: the operation is not run any more.
                    response.status = 503;
                    response.set_content("Stopping", "text/plain; charset=utf-8");
                    return;
                }
                break;
            }
        }
        // Counted from here, after any injected delay, so the time held back does not use up the
        // wait allowed for the database.
        const DatabaseConnection::Deadline deadline(std::chrono::steady_clock::now() + longestWait);
        const StandInAnswer result =
            service->handle(QByteArray(verb), operation, QByteArray::fromStdString(request.body));
        response.status = result.status;
        if (result.errorCode)
            response.set_header("Error-Code", result.errorCode->toStdString());
        // An empty body with a type still sets the type; with neither, only the status and a
        // possible header are sent.
        if (!result.body.isEmpty() || !result.contentType.isEmpty())
            response.set_content(result.body.constData(), static_cast<size_t>(result.body.size()),
                                 uncompressedType(result.contentType));
    }

    const std::chrono::milliseconds longestWait;
    httplib::Server http;
    // Joinable only once listen() has bound the port; the destructor relies on this to skip the
    // shutdown after a failed start.
    std::thread thread;

    std::mutex failureMutex;
    QList<InjectedFailure> failures;

    std::mutex stopMutex;
    std::condition_variable stopCondition;
    // Never set back to false: a new start() builds a new Server.
    bool stopping = false;

    std::mutex answeringMutex;
    std::condition_variable answeringEnded;
    int answering = 0;
};

QString MainComputerStandIn::host()
{
    return QString::fromLatin1(loopbackAddress);
}

MainComputerStandIn::MainComputerStandIn(Options options) : m_options(std::move(options))
{
}

MainComputerStandIn::~MainComputerStandIn()
{
    stop();
}

quint16 MainComputerStandIn::start()
{
    if (m_server)
        return m_port;
    // Kept local until listen() succeeds: if it throws, the object is destroyed here, m_server
    // stays null and start() can be called again.
    auto server = std::make_unique<Server>(m_options);
    m_port = server->listen(m_options.port);
    m_server = std::move(server);
    logger()->info("The main computer's stand-in listens on {}", baseAddress().toStdString());
    return m_port;
}

void MainComputerStandIn::stop()
{
    if (!m_server)
        return;
    // Blocks until the server thread has ended, then destroys the service before the container it
    // uses.
    m_server.reset();
    m_port = 0;
    logger()->info("The main computer's stand-in has stopped");
}

bool MainComputerStandIn::isRunning() const
{
    return m_server != nullptr;
}

quint16 MainComputerStandIn::port() const
{
    return m_port;
}

QString MainComputerStandIn::baseAddress() const
{
    return QStringLiteral("http://%1:%2/").arg(host()).arg(m_port);
}

// The reference belongs to the current Server and dangles after stop(); fetch it again after a
// restart.
SpringConfiguration& MainComputerStandIn::container()
{
    if (!m_server)
        throw std::logic_error("The stand-in is not running");
    return m_server->container;
}

void MainComputerStandIn::injectFailure(InjectedFailure failure)
{
    if (!m_server)
        throw std::logic_error("The stand-in is not running");
    m_server->inject(std::move(failure));
}

// Without a server nothing can be in progress, so the answer is true at once.
bool MainComputerStandIn::waitUntilIdle()
{
    return !m_server || m_server->waitUntilIdle();
}

// Does nothing when stopped, unlike injectFailure(), which throws: the queue went with its Server.
void MainComputerStandIn::clearInjectedFailures()
{
    if (m_server)
        m_server->clearFailures();
}
