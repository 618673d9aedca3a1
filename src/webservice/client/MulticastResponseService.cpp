/*
 * Waits for TCP connections that may carry the main computer's reply and makes the peer address of
 * a proven one the address this client uses. run() takes connections one at a time and passes each
 * to handle(), which goes on to takeReply() only if a request went out recently. Text, check and
 * adoption follow in that order, and a failing step ends the matter. Errors inside the loop are
 * logged and slow it down, but do not end it.
 */
#include "webservice/client/MulticastResponseService.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "utility/Logging.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"
#include "webservice/client/FailureBackoff.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("Client");
    return log;
}

// The answer of check, for the listener: no longer than a login would wait.
constexpr int checkTimeoutInMilliseconds = 7000;

} // namespace

MulticastResponseService::MulticastResponseService() : MulticastResponseService(Options()) {}

MulticastResponseService::MulticastResponseService(Options options) : m_options(std::move(options))
{
    // Empty functions get their defaults here, so takeReply() can call both without testing them.
    if (!m_options.check)
        m_options.check = &MulticastResponseService::serviceAnswers;
    if (!m_options.adopt)
        m_options.adopt = &MulticastResponseService::adoptAddress;
}

void MulticastResponseService::stop()
{
    m_stop.store(true);
}

bool MulticastResponseService::stopped() const
{
    return m_stop.load() || Discovery::ended();
}

void MulticastResponseService::run()
{
    // Created inside run() because a Qt socket belongs to the thread that makes it, and the
    // blocking waits below run on this one.
    QTcpServer server;
    server.setMaxPendingConnections(50);
    if (!server.listen(QHostAddress(QHostAddress::AnyIPv4), m_options.port)) {
        Logging::error(*logger(), QStringLiteral("An error occurred while trying to create the tcp client socket."),
                       std::runtime_error(server.errorString().toStdString()));
        return;
    }
    // Set only after listen() has succeeded: a failed start leaves isListening() false.
    m_listening.store(true);
    FailureBackoff backoff([this] { return stopped(); });
    while (!stopped()) {
        bool timedOut = false;
        // One wake-up may have accepted several connections: the wait
        // below would not see those already taken.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(int(m_options.pollInterval.count()), &timedOut)) {
            // A time-out is a quiet turn, not a failure. It leads back to the stop test, so by
            // default a stop is seen after about 200 ms at most while nothing arrives.
            if (timedOut)
                continue;
            Logging::error(*logger(), QStringLiteral("An error occurred while trying to receive server response"),
                           std::runtime_error(server.errorString().toStdString()));
            backoff.failed();
            continue;
        }
        // The server is the socket's parent and would keep it until run() ends; owning it here
        // deletes it after each turn.
        std::unique_ptr<QTcpSocket> connection(server.nextPendingConnection());
        if (!connection)
            continue;
        try {
            handle(*connection);
            // Connections that were dropped or carried something else also end the run of
            // failures, since only exceptions count as failures here.
            backoff.succeeded();
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("An error occurred while trying to receive server response"),
                           std::current_exception());
            backoff.failed();
        }
        // Closes at once, without waiting for the peer, so that the next connection gets its turn.
        connection->abort();
    }
    server.close();
    m_listening.store(false);
}

void MulticastResponseService::handle(QTcpSocket& connection)
{
    // Unasked replies are not read at all.
    if (!Discovery::replyExpected(m_options.replyWindow))
        return;
    // Taken before reading: a peer that has closed has no address any more.
    takeReply(connection, connection.peerAddress());
}

void MulticastResponseService::takeReply(QIODevice& connection, QHostAddress peer)
{
    const QByteArray text = Discovery::readReply(connection, m_options.maximumReplyBytes, m_options.readTimeout);
    bool isIpv4 = false;
    const QHostAddress ipv4(peer.toIPv4Address(&isIpv4));
    if (isIpv4)
        peer = ipv4;
    const QString address = peer.toString();

    if (ApplicationState::developmentStage())
        logger()->info("{} from {}", QString::fromLocal8Bit(text).toStdString(), address.toStdString());
    // The text is judged first because the default check makes a web request to the peer, which
    // may take seconds.
    if (!Discovery::isAddressReply(text))
        return;
    if (!m_options.check(address))
        return;
    m_options.adopt(address);
}

bool MulticastResponseService::serviceAnswers(const QString& address)
{
    try {
        // An address still unproven must not touch the cached client that the rest of the program
        // uses.
        const std::shared_ptr<WebServiceClient> client = Utilities::createWebServiceClient(
            ApplicationUtilities::serviceAddressFor(address), checkTimeoutInMilliseconds);
        return WebServiceClient::isServerRunningAnswer(client->check());
    } catch (...) {
        // A host that does not run the service is simply not the main computer.
        return false;
    }
}

void MulticastResponseService::adoptAddress(const QString& address)
{
    // A new record replaces the held one whole: the window thread reads it.
    const std::shared_ptr<Settings> held = ApplicationState::settings();
    auto settings = held ? std::make_shared<Settings>(*held) : std::make_shared<Settings>();
    // With no record to copy, the stored language is put in, so that later request envelopes carry
    // it.
    if (!held)
        settings->language = ClientPreferences::language();
    settings->mainComputerAddress = address;
    // The record must be in place before the reload, which reads the address from it for the
    // preferences and the new client.
    ApplicationState::settings(settings);
    ApplicationUtilities::reloadServiceClient();
}
