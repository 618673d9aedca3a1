#pragma once

// A window test's client road: the main computer's stand-in over a database
// of its own, the web-service client that talks to it, and its built-in
// administrator logged in. install() makes that the program's client and
// user; the caller switches ApplicationState::standaloneMode itself.

#include "MainComputerStandIn.h"

#include "bean/ApplicationState.h"
#include "database/model/SystemUser.h"
#include "webservice/Payload.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class StandInSession {
public:
    // False when the stand-in does not start or the login fails.
    bool start(const QString& databasePath, const QByteArray& databaseKey)
    {
        MainComputerStandIn::Options options;
        options.databasePath = databasePath;
        options.databaseKey = databaseKey;
        m_standIn = std::make_unique<MainComputerStandIn>(options);
        if (m_standIn->start() == 0)
            return false;
        m_client = Utilities::createWebServiceClient(m_standIn->baseAddress(), 10000);
        Payload login;
        login.username = administrator();
        login.password = administrator();
        const std::shared_ptr<SystemUser> user = m_client->login(login);
        if (!user || !user->password)
            return false;
        m_storedPassword = user->password;
        return true;
    }

    void install() const
    {
        ApplicationUtilities::serviceClient(m_client);
        ApplicationState::username(administrator());
        ApplicationState::password(m_storedPassword);
    }

    void stop()
    {
        ApplicationUtilities::serviceClient(nullptr);
        if (m_standIn)
            m_standIn->stop();
    }

    MainComputerStandIn& standIn() { return *m_standIn; }

private:
    static QString administrator() { return QStringLiteral("admin"); }

    std::unique_ptr<MainComputerStandIn> m_standIn;
    std::shared_ptr<WebServiceClient> m_client;
    std::optional<QString> m_storedPassword;
};
