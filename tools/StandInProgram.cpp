// cliniveron-standin: the main computer's web service stand-in as a program,
// for trying client mode by hand on this computer. It listens on 127.0.0.1
// only, over a database file of its own, until Ctrl-C.

#include "MainComputerStandIn.h"

#include "database/DatabaseCredentials.h"
#include "utility/Logging.h"
#include "utility/Utilities.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>

namespace {

// Written by the signal handler and read by the timer in main, hence atomic.
std::atomic<bool> stopRequested{false};

// The handler just raises the flag, because Qt's functions must not be called inside a signal
// handler; the timer in main sees the flag and quits from the event loop. C linkage is what
// std::signal expects.
extern "C" void requestStop(int)
{
    stopRequested = true;
}

} // namespace

int main(int argc, char* argv[])
{
    // PDF reports need the GUI application's fonts; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The records' dates are read as the program reads them.
    Utilities::prepareTimeZone();
    // The constructor picks the platform plugin, so QT_QPA_PLATFORM has to be set before it.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("cliniveron-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in of the main computer's web service, on 127.0.0.1 only, for client mode."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("The port to listen on (default %1).")
                                            .arg(MainComputerStandIn::defaultPort),
                                        QStringLiteral("port"), QString::number(MainComputerStandIn::defaultPort));
    const QCommandLineOption databaseOption(
        QStringList{QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("The stand-in's database file, created on first start (default \"standin-data\")."),
        QStringLiteral("file"), QStringLiteral("standin-data"));
    parser.addOption(portOption);
    parser.addOption(databaseOption);
    parser.process(application);

    bool portValid = false;
    // Text such as "80a" or "-1" clears portValid, while 70000 converts well and is caught by the
    // range check; without that check the cast to quint16 below would turn it into 4464.
    const uint port = parser.value(portOption).toUInt(&portValid);
    if (!portValid || port == 0 || port > 65535) {
        std::fprintf(stderr, "The port must be a number from 1 to 65535.\n");
        return 2;
    }

    Logging::initialize();

    MainComputerStandIn::Options options;
    // A relative name is resolved against the current folder once, so the path printed below is
    // the full path of the file in use.
    options.databasePath = QFileInfo(parser.value(databaseOption)).absoluteFilePath();
    options.port = static_cast<quint16>(port);
    options.logFiles = {QDir::current().absoluteFilePath(QStringLiteral("logs.log")),
                        QDir::current().absoluteFilePath(QStringLiteral("logs.1.log.zip"))};
    MainComputerStandIn standIn(options);
    try {
        standIn.start();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "The stand-in could not start: %s\n", failure.what());
        return 1;
    }

    std::printf("The main computer's stand-in listens on %s\n", qPrintable(standIn.baseAddress()));
    std::printf("Database: %s\n", qPrintable(options.databasePath));
    std::printf("Built-in user: %s (initial password: the configuration's %s)\n",
                qPrintable(DatabaseCredentials::administratorUsername()),
                qPrintable(DatabaseCredentials::administratorInitialPasswordKey()));
    std::printf("In client mode, use 127.0.0.1 as the main computer's address. Press Ctrl-C to stop.\n");
    // Output to a pipe or a file is buffered, so without the flush these lines could stay unseen
    // until the program ends.
    std::fflush(stdout);

    // Until here Ctrl-C ends the process at once; from now on it leads to the orderly stop below.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &application, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    // A stop request is noticed within about 200 ms.
    watch.start(200);
    const int status = application.exec();

    standIn.stop();
    std::printf("Stopped.\n");
    return status;
}
