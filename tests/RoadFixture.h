#pragma once

// Both roads of a window test over StandInSession: the main computer (the
// test program's own database, through the data-access objects) and a
// client (the stand-in, through the web service, logged in as its
// administrator). Start it after UiFixture:
//
//   void initTestCase() { QVERIFY(fixture.start()); QVERIFY(roads.start()); }
//   void init() { roads.use(Road::MainComputer); }
//   void cleanupTestCase() { roads.stop(); fixture.stop(); }
//
// and take a road with use() before the window is made.

#include "StandInSession.h"

#include "bean/ApplicationState.h"
#include "webservice/Payload.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

class RoadFixture {
public:
    // The stand-in, started, and its administrator logged in; false when
    // either failed.
    bool start()
    {
        standaloneClient = ApplicationUtilities::serviceClient();
        if (!session.start(folder.path() + QLatin1Char('/'), QByteArrayLiteral("window tests stand-in key")))
            return false;
        client = session.client;
        credentials.username = QStringLiteral("admin");
        credentials.password = session.storedPassword;
        return true;
    }

    void stop() { session.stop(); }

    // The mode, the web-service client and, on a client, the logged-in user.
    void use(Road road) const
    {
        ApplicationState::standaloneMode(road == Road::MainComputer);
        if (road == Road::MainComputer)
            ApplicationUtilities::serviceClient(standaloneClient);
        else
            session.install();
    }

    // Deletes the dialogs that a test left open.
    static void deleteDialogs()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            windows.append(window);
        for (const QPointer<QWidget>& window : windows) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
                // No close question while tidying up.
                dialog->setAttribute(Qt::WA_DeleteOnClose, false);
                delete dialog;
            }
        }
    }

    // The stand-in itself (its data-access objects read what it serves).
    MainComputerStandIn& standIn() const { return *session.standIn; }

    // The client's way to the stand-in, and the envelope of its login.
    std::shared_ptr<WebServiceClient> client;
    Payload credentials;

private:
    QTemporaryDir folder;
    StandInSession session;
    std::shared_ptr<WebServiceClient> standaloneClient;
};
