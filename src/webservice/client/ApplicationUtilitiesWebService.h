#pragma once

#include "enumeration/NumericConstant.h"
#include "webservice/client/RestClient.h"
#include "webservice/client/WebServiceClient.h"
#include "webservice/Payload.h"

#include <QString>

#include <memory>
#include <optional>

// The time-outs of the clients of the main computer's services, in
// milliseconds; each bounds both the connecting and every wait for more of
// an answer.
namespace WebServiceTimeouts {
// The one cached client of ApplicationUtilities::serviceClient().
inline constexpr int cachedClientInMilliseconds = 7000;
// A client built without a time-out (the address tests of the
// connection-problem dialog and of the settings page).
inline constexpr int defaultInMilliseconds = NumericConstant::CONNECTION_TIMEOUT_IN_MILLISECONDS;
// The client of the offline synchronisation.
inline constexpr int synchronizationInMilliseconds = 3400;
} // namespace WebServiceTimeouts

static_assert(WebServiceTimeouts::defaultInMilliseconds == 16000, "a client without a time-out waits 16 seconds");

namespace Utilities {

// A client of a service interface (WebServiceClient, or any class built from
// a shared RestClient) at the base address, with the given time-out or
// 16,000 ms when none is given. Contacts nobody. Any thread.
template <typename Service = WebServiceClient>
std::shared_ptr<Service> createWebServiceClient(const QString& baseAddress,
                                                std::optional<int> timeoutInMilliseconds = std::nullopt)
{
    return std::make_shared<Service>(std::make_shared<const RestClient>(
        baseAddress, timeoutInMilliseconds.value_or(WebServiceTimeouts::defaultInMilliseconds)));
}

} // namespace Utilities

// The frame around the client of the main computer's web service: its
// address, the one cached client and the request envelope. Every function
// may run on any thread.
namespace ApplicationUtilities {

// The port of the main computer's service: 10456 (NumericConstant::SERVER_PORT).
// Tests that stand in for the main computer put the stand-in's port.
quint16 servicePort();
void servicePort(quint16 port);

// "http://<host>:<servicePort()>/", the host used as it stands.
QString serviceAddressFor(const QString& host);

// serviceAddressFor() with, as host, "127.0.0.1" on the main
// computer, else the mainComputerAddress of the Settings record held in
// ApplicationState, used as it stands. A client without that address (no
// record yet, before the first login) takes the one kept in its
// preferences (ClientPreferences); without either the host is empty and
// every call fails as a connection failure.
QString assembleWebServiceURL();

// The one cached client of this run, built on first use with the address of
// assembleWebServiceURL() and the time-out of 7,000 ms. The address is read
// only when the client is built. The cache is read and replaced whole (one
// atomic exchange), so a reader gets either the old or the new client;
// windows keep the client they took.
std::shared_ptr<WebServiceClient> serviceClient();
// Installs the client as the cached one (tests their own stand-in); none
// empties the cache, so that the next serviceClient() builds anew.
void serviceClient(std::shared_ptr<WebServiceClient> client);

// Empties the cache and builds a new client from the current address. On a
// client computer a non-blank address of the held Settings record is also
// stored in the preferences (ClientPreferences), so the next start begins
// with the address that was last used.
std::shared_ptr<WebServiceClient> reloadServiceClient();

// A new envelope with the language of ApplicationState::settings() (none
// while no settings are loaded) and the logged-in user's name and stored
// password form (ApplicationState::username(), ApplicationState::password());
// every other slot empty.
Payload payLoadWithAuthenticationDetails();

} // namespace ApplicationUtilities
