#pragma once

// The client road of a window test: a main-computer stand-in over a
// database of its own in the test's folder, and its built-in administrator
// logged in through a client of the test's own.

#include "MainComputerStandIn.h"

#include "bean/ApplicationState.h"
#include "database/dao/TemplateDAO.h"
#include "database/model/SystemUser.h"
#include "enumeration/TemplateType.h"
#include "webservice/Payload.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QString>
#include <QStringList>
#include <QtTest>

#include <memory>
#include <optional>

struct StandInSession {
    std::unique_ptr<MainComputerStandIn> standIn;
    std::shared_ptr<WebServiceClient> client;
    // What the login returned: the stored password form and the user's id.
    std::optional<QString> storedPassword;
    std::optional<qint64> administratorId;

    // False when the stand-in did not start or the login failed.
    bool start(const QString& folder, const QByteArray& databaseKey)
    {
        MainComputerStandIn::Options options;
        options.databasePath = folder + QStringLiteral("standin-data");
        options.databaseKey = databaseKey;
        standIn = std::make_unique<MainComputerStandIn>(options);
        if (standIn->start() == 0)
            return false;
        client = Utilities::createWebServiceClient(standIn->baseAddress(), 10000);
        Payload login;
        login.username = QStringLiteral("admin");
        login.password = QStringLiteral("admin");
        const std::shared_ptr<SystemUser> administrator = client->login(login);
        if (!administrator || !administrator->password)
            return false;
        storedPassword = administrator->password;
        administratorId = administrator->systemUserId;
        return true;
    }

    // Makes the stand-in's client and administrator the program's own; the
    // caller switches ApplicationState::standaloneMode itself.
    void install() const
    {
        ApplicationUtilities::serviceClient(client);
        ApplicationState::username(QStringLiteral("admin"));
        ApplicationState::password(storedPassword);
    }

    void stop()
    {
        ApplicationUtilities::serviceClient(nullptr);
        if (standIn)
            standIn->stop();
    }
};

// Which road a flow takes: the data-access objects of the main computer, or
// the main computer's service on a client.
enum class Road { MainComputer, Client };
Q_DECLARE_METATYPE(Road)

// The column "road" with one row for each road.
inline void addRoadRows()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("main computer") << Road::MainComputer;
    QTest::newRow("client") << Road::Client;
}

// The records a road stores, read where that road stores them: the
// program's own database on the main computer, the stand-in's on a client.
inline SpringConfiguration& storage(Road road, MainComputerStandIn& standIn)
{
    return road == Road::MainComputer ? *DataAccessObject::applicationContext() : standIn.container();
}

// The texts of the stored templates of the type, sorted: keys are drawn at
// random, and the store's order follows them.
inline QStringList storedTemplateTexts(SpringConfiguration& container, TemplateType type)
{
    TemplateSearch search;
    search.templateType = value(type);
    QStringList texts;
    for (const std::shared_ptr<Template>& entry : DataAccessObject::instanceOf<TemplateDAO>(container)->find(&search))
        texts.append(entry->text.value_or(QString()));
    texts.sort();
    return texts;
}
