#pragma once

// The two roads of a window test: the main computer (the test program's own
// database, through the data-access objects) and a client (the main
// computer's stand-in over a database of its own, through the web service,
// logged in as its administrator). Start it after UiFixture:
//
//   void initTestCase() { QVERIFY(fixture.start()); QVERIFY(roads.start()); }
//   void init() { roads.use(Road::MainComputer); }
//   void cleanupTestCase() { roads.stop(); fixture.stop(); }
//
// and take a road with use() before the window is made.

#include "MainComputerStandIn.h"

#include "bean/ApplicationState.h"
#include "database/DatabaseCredentials.h"
#include "database/model/SystemUser.h"
#include "webservice/Payload.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

enum class Road { MainComputer, Client };
Q_DECLARE_METATYPE(Road)

class RoadFixture {
public:
    // The stand-in, started, and the client logged in; false when either
    // failed.
    bool start()
    {
        standaloneClient = ApplicationUtilities::serviceClient();
        MainComputerStandIn::Options options;
        options.databasePath = folder.filePath(QStringLiteral("standin-data"));
        standIn = std::make_unique<MainComputerStandIn>(options);
        if (standIn->start() <= 0)
            return false;
        client = Utilities::createWebServiceClient(standIn->baseAddress(), 7000);
        Payload login;
        login.username = DatabaseCredentials::administratorUsername();
        login.password = DatabaseCredentials::administratorInitialPassword();
        const std::shared_ptr<SystemUser> user = client->login(login);
        if (!user)
            return false;
        credentials.username = user->username;
        credentials.password = user->password;
        return true;
    }

    void stop() { standIn->stop(); }

    // The mode, the web-service client and, on a client, the logged-in user.
    void use(Road road) const
    {
        if (road == Road::MainComputer) {
            ApplicationState::standaloneMode(true);
            ApplicationUtilities::serviceClient(standaloneClient);
            return;
        }
        ApplicationState::standaloneMode(false);
        ApplicationUtilities::serviceClient(client);
        ApplicationState::username(credentials.username);
        ApplicationState::password(credentials.password);
    }

    // The column "road" of a _data() function with a row for each.
    static void addRoads()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("main computer") << Road::MainComputer;
        QTest::newRow("client") << Road::Client;
    }

    // Deletes the dialogs that a test left open.
    static void deleteDialogs()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            windows.append(window);
        for (const QPointer<QWidget>& window : windows) {
            if (window && qobject_cast<QDialog*>(window.data()) != nullptr)
                delete window.data();
        }
    }

    // The client's way to the stand-in, and the envelope of its login.
    std::shared_ptr<WebServiceClient> client;
    Payload credentials;

private:
    QTemporaryDir folder;
    std::unique_ptr<MainComputerStandIn> standIn;
    std::shared_ptr<WebServiceClient> standaloneClient;
};
