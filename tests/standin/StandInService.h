#pragma once

#include "StandInUserStore.h"

#include "enumeration/ErrorCode.h"
#include "enumeration/Privilege.h"
#include "enumeration/ReportType.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AbstractReport;
class SpringConfiguration;
struct Payload;

// One answer of the stand-in, before it goes on the wire.
struct StandInAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    // The value of the "Error-Code" header; none: no such header.
    std::optional<QByteArray> errorCode;

    static StandInAnswer json(QByteArray body);
    static StandInAnswer bytes(QByteArray body, QByteArray contentType);
    static StandInAnswer text(QByteArray body);
    // 204: the operations that answer nothing.
    static StandInAnswer nothing();
    // 400 with the code's number in "Error-Code"; the body names the code.
    static StandInAnswer refusal(ErrorCode code);
};

// The operations of the main computer's web service under "rest/", answered
// from this program's own data-access layer over the container's database:
// the same verbs, paths, request slots, answers, status codes and
// "Error-Code" numbers that the client (WebServiceClient) relies on.
//
// Every operation but "check" and "login" first authenticates the envelope:
// its user name (blanks around it dropped, lower case) must name a user and
// its password must be that user's stored password form, exactly. "login"
// takes the typed password and checks it against the stored form. Refusals:
// USERNAME_NOT_SPECIFIED, PASSWORD_NOT_SPECIFIED, INVALID_USERNAME_OR_PASSWORD.
// Then the user's group must hold the operation's privilege (NOT_AUTHORIZED).
//
// A received record is checked by its own validate() (with the items it
// brings to be stored) before the data access stores it, as the main
// computer's service does.
//
// Failures: a ValidationException becomes 400 with its code's number (a
// failure that carries only a text key takes the first code of that key, or
// ERROR); a body that is not a request envelope, and a new record whose key
// (chosen by the client) is taken, are 400 with ERROR; a wait for the
// database that outlasted the request's deadline (DatabaseConnection::
// Deadline, set by the server) is 400 with SERVER_BUSY; anything else is 500,
// logged with its kind and description, never with a request body or a
// password.
//
// The synchronisation service's operations under "rest/synchronization/"
// (StandInSynchronization.cpp) follow the same rules: each download answers
// the records of the table with keys from the search's fromId on, in
// ascending key order, at most its limit (LIMIT_REQUIRED without one); each
// ids operation answers every key of its table.
//
// Threads: handle() may run on several threads at once; each uses its own
// connection of the container (SpringConfiguration::connection()).
class StandInService {
public:
    // logFiles: the files that "server_log" sends, in order (missing ones
    // are left out). The container must outlive the service.
    StandInService(SpringConfiguration& container, QStringList logFiles);

    // The answer to verb and path (the part after "rest/"), with the
    // request's body. 404 for a path that names no operation, 405 for a
    // known path with another verb.
    StandInAnswer handle(const QByteArray& verb, const QString& operation, const QByteArray& body) const;

    // Every operation, as "VERB path".
    QStringList operations() const;

    // The text that "check" answers.
    static QByteArray serverRunningText();

private:
    struct Caller;
    using Handler = std::function<StandInAnswer(const StandInService&, Payload&, const Caller&)>;
    enum class Access { Open, Login, User };
    struct Operation {
        QByteArray verb;
        QString path;
        Access access = Access::User;
        // The caller needs one of these privileges; empty: any user.
        QList<Privilege> anyOf;
        Handler handler;
    };

    static const QList<Operation>& operationTable();
    static const QList<Operation>& synchronizationOperationTable();
    // Both tables, the main service's first.
    static QList<const QList<Operation>*> operationTables();

    StandInAnswer run(const Operation& operation, const QByteArray& body) const;
    // The user of the envelope, or the refusal's code.
    std::shared_ptr<SystemUser> authenticate(const Payload& payload, ErrorCode& refusal) const;

    // ---- the operations ---------------------------------------------------------
    StandInAnswer login(Payload& payload) const;
    StandInAnswer addPatient(Payload& payload, const Caller& caller) const;
    StandInAnswer addPatientVisit(Payload& payload, const Caller& caller) const;
    StandInAnswer addPreset(Payload& payload, const Caller& caller) const;
    StandInAnswer addUser(Payload& payload, const Caller& caller) const;
    StandInAnswer applicationSettings(Payload& payload, const Caller& caller) const;
    StandInAnswer assistantDoctorIds(Payload& payload, const Caller& caller) const;
    StandInAnswer backup(Payload& payload, const Caller& caller) const;
    StandInAnswer changePassword(Payload& payload, const Caller& caller) const;
    StandInAnswer editApplicationSettings(Payload& payload, const Caller& caller) const;
    StandInAnswer editPatient(Payload& payload, const Caller& caller) const;
    StandInAnswer editPatientVisit(Payload& payload, const Caller& caller) const;
    StandInAnswer editTemplates(Payload& payload, const Caller& caller) const;
    StandInAnswer editUser(Payload& payload, const Caller& caller) const;
    StandInAnswer searchPatients(Payload& payload, const Caller& caller) const;
    StandInAnswer investigation(Payload& payload, const Caller& caller) const;
    StandInAnswer investigationIds(Payload& payload, const Caller& caller) const;
    StandInAnswer patient(Payload& payload, const Caller& caller) const;
    StandInAnswer patientProfileReport(Payload& payload, ReportType type) const;
    StandInAnswer patientVisit(Payload& payload, const Caller& caller) const;
    StandInAnswer patientVisitReport(Payload& payload, ReportType type) const;
    StandInAnswer patientsCount(Payload& payload, const Caller& caller) const;
    StandInAnswer patientsReport(Payload& payload, ReportType type) const;
    StandInAnswer presets(Payload& payload, const Caller& caller) const;
    StandInAnswer removePreset(Payload& payload, const Caller& caller) const;
    StandInAnswer resetPassword(Payload& payload, const Caller& caller) const;
    StandInAnswer searchPatientVisits(Payload& payload, const Caller& caller) const;
    StandInAnswer serverLog(Payload& payload, const Caller& caller) const;
    StandInAnswer userPatientVisits(Payload& payload, const Caller& caller) const;
    StandInAnswer userTemplates(Payload& payload, const Caller& caller) const;
    StandInAnswer users(Payload& payload, const Caller& caller) const;
    StandInAnswer usersWithMinimumInfo(Payload& payload, const Caller& caller) const;

    // The filled report in the form of the type: a zipped page (HTML), a PDF
    // document, or the print file.
    StandInAnswer report(const AbstractReport& report, ReportType type) const;

    SpringConfiguration& m_container;
    StandInUserStore m_users;
    QStringList m_logFiles;
};
