#pragma once

// Small set-ups shared by the tests that talk to the main computer's stand-in.

#include "MainComputerStandIn.h"

#include <QTcpServer>

#include <memory>

// A stand-in over its own database file, started.
inline std::unique_ptr<MainComputerStandIn> startStandIn(const QString& databasePath)
{
    MainComputerStandIn::Options options;
    options.databasePath = databasePath;
    auto standIn = std::make_unique<MainComputerStandIn>(options);
    standIn->start();
    return standIn;
}

// A loopback port that nothing listens on (it was free a moment ago).
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}
