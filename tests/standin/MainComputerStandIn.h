#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SpringConfiguration;

// A stand-in for the main computer's web service, for the client's tests and
// for trying client mode by hand (tools/cliniveron-standin). It answers every
// operation of WebServiceClient under "rest/" from this program's own
// data-access layer over a database file of its own (StandInService), and
// listens on the loopback address 127.0.0.1 only: nothing outside this
// computer can reach it.
//
// It can be told to fail (injectFailure): an answer with a given status and
// "Error-Code" header (present or not, a number or not), an answer that is
// not JSON, or an answer held back longer than a client's time-out. A
// held-back answer waits at most maximumDelayInMilliseconds and ends at once
// when the stand-in stops, so a test never hangs on it.
//
// Threads: the server runs on a thread of its own and answers each request
// on a thread of its pool; every member may be called from any thread.
// start() and stop() must not race each other.
class MainComputerStandIn {
public:
    // The address it listens on, always.
    static QString host(); // "127.0.0.1"
    // The port of the main computer's service.
    static constexpr quint16 defaultPort = 10456;
    static constexpr int maximumDelayInMilliseconds = 30000;

    struct Options {
        // The stand-in's database file, created with its schema and seed rows
        // (the built-in administrator among them) when it does not exist.
        QString databasePath;
        // Its pass phrase; empty: the program's database key.
        QByteArray databaseKey;
        // 0: a free port chosen by the system (see port()).
        quint16 port = 0;
        // What "server_log" sends: these files, in order, where they exist.
        QStringList logFiles;
        // How long one request may wait for the database (a restore under
        // way, another connection's write) before it is refused with
        // SERVER_BUSY and nothing stored: below the client's time-out of
        // 7 s, with room for the work itself and the answer, so that the
        // client never gives up on a request that is then stored.
        int longestWaitInMilliseconds = 5000;
    };

    // A failure to answer with instead of the operation's own answer.
    struct InjectedFailure {
        enum class Kind {
            Status,        // the status, with errorCode as "Error-Code" (none: no header); the operation does not run
            MalformedJson, // 200 with a body that is not JSON; the operation does not run
            Delay,         // waits delayInMilliseconds, then runs the operation and answers as usual
        };
        Kind kind = Kind::Status;
        int status = 500;
        // The header's value exactly as sent: "2200", "99999", "two".
        std::optional<QByteArray> errorCode;
        int delayInMilliseconds = 0;
        // Only requests to this path under "rest/" ("presets"); empty: any.
        QString operation;
        // How many requests it applies to; 0 or less: until cleared.
        int times = 1;

        static InjectedFailure withStatus(int status, std::optional<QByteArray> errorCode = std::nullopt);
        static InjectedFailure malformedJson();
        static InjectedFailure delay(int milliseconds);
    };

    explicit MainComputerStandIn(Options options);
    // Stops it first.
    ~MainComputerStandIn();

    MainComputerStandIn(const MainComputerStandIn&) = delete;
    MainComputerStandIn& operator=(const MainComputerStandIn&) = delete;

    // Opens (or creates) the database, binds 127.0.0.1 at the port and
    // starts answering; returns the bound port. Throws DatabaseException when
    // the database does not open and std::runtime_error when the port cannot
    // be bound. A running stand-in returns its port.
    quint16 start();
    // Stops answering, ends held-back answers, waits for the server thread
    // and closes the database. Nothing when not running.
    void stop();
    bool isRunning() const;

    // The bound port; 0 while not running.
    quint16 port() const;
    // "http://127.0.0.1:<port>/": the service address a client is built with.
    QString baseAddress() const;

    // The stand-in's container, to put records into its database directly;
    // valid while it runs.
    SpringConfiguration& container();

    // Waits until no request is being answered, at most
    // maximumDelayInMilliseconds; false when one still is. A client that
    // gave up on a request does not end it here: this tells when what it
    // does is done.
    bool waitUntilIdle();

    // Failures are taken in the order they were given, the first one that
    // fits a request applying. Only while running (std::logic_error).
    void injectFailure(InjectedFailure failure);
    void clearInjectedFailures();

private:
    class Server;
    Options m_options;
    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
};
