/*
 * Works out the base address of the main computer's service and keeps one shared client for it.
 * The address comes from the run mode, the held Settings record, the stored preferences and the
 * current port. A later change of record or port therefore reaches serviceClient() only once the
 * cache has been emptied or rebuilt, as reloadServiceClient() does.
 */
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "webservice/client/ClientPreferences.h"

#include <atomic>

namespace ApplicationUtilities {

namespace {

std::atomic<quint16> currentServicePort{quint16(NumericConstant::SERVER_PORT)};

// Read and replaced with one atomic exchange of the whole reference.
std::shared_ptr<WebServiceClient> cachedClient;

std::shared_ptr<WebServiceClient> buildServiceClient()
{
    // Two threads that both find the cache empty may each build a client; each returns its own,
    // and the one stored last stays cached.
    std::shared_ptr<WebServiceClient> built = Utilities::createWebServiceClient<WebServiceClient>(
        assembleWebServiceURL(), WebServiceTimeouts::cachedClientInMilliseconds);
    std::atomic_store(&cachedClient, built);
    return built;
}

} // namespace

quint16 servicePort()
{
    return currentServicePort.load();
}

void servicePort(quint16 port)
{
    currentServicePort.store(port);
}

QString serviceAddressFor(const QString& host)
{
    return QStringLiteral("http://%1:%2/").arg(host, QString::number(servicePort()));
}

QString assembleWebServiceURL()
{
    QString host;
    if (ApplicationState::standaloneMode()) {
        host = QStringLiteral("127.0.0.1");
    } else {
        const std::shared_ptr<Settings> settings = ApplicationState::settings();
        if (settings && settings->mainComputerAddress && !settings->mainComputerAddress->isEmpty())
            host = *settings->mainComputerAddress;
        else
            host = ClientPreferences::mainComputerAddress().value_or(QString());
    }
    return serviceAddressFor(host);
}

std::shared_ptr<WebServiceClient> serviceClient()
{
    if (std::shared_ptr<WebServiceClient> cached = std::atomic_load(&cachedClient))
        return cached;
    return buildServiceClient();
}

void serviceClient(std::shared_ptr<WebServiceClient> client)
{
    std::atomic_store(&cachedClient, std::move(client));
}

std::shared_ptr<WebServiceClient> reloadServiceClient()
{
    // Emptied before the address is worked out, so that a serviceClient() call in the meantime
    // does not get the client of the old address.
    std::atomic_store(&cachedClient, std::shared_ptr<WebServiceClient>());
    if (!ApplicationState::standaloneMode()) {
        const std::shared_ptr<Settings> settings = ApplicationState::settings();
        // A blank address is held back here, because storing it would remove the key and lose the
        // address kept for the next start.
        if (settings && settings->mainComputerAddress && !settings->mainComputerAddress->trimmed().isEmpty())
            ClientPreferences::storeMainComputerAddress(settings->mainComputerAddress);
    }
    return buildServiceClient();
}

Payload payLoadWithAuthenticationDetails()
{
    Payload payload;
    if (const std::shared_ptr<Settings> settings = ApplicationState::settings())
        payload.language = settings->language;
    payload.username = ApplicationState::username();
    payload.password = ApplicationState::password();
    return payload;
}

} // namespace ApplicationUtilities
