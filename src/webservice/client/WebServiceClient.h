#pragma once

#include "database/model/Investigation.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "webservice/client/RestClient.h"
#include "webservice/Payload.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The client of the main computer's web service, one operation a request,
// under "rest/" of the service address. Every operation but check and
// checkAsResponse sends its Payload as the JSON body; what the body holds is
// the caller's choice (ApplicationUtilities::payLoadWithAuthenticationDetails
// plus the operation's slot; login only the user name and password). The
// cached client, its address and the envelope are in
// ApplicationUtilitiesWebService.h.
//
// Answers: an operation without result succeeds on any success status and
// reads no body; a record comes back as one JSON object (an empty body or
// JSON null gives a null pointer), a list as a JSON array (an empty body
// gives an empty list), ids as an array of whole numbers, reports as the
// body's bytes untouched, check as the body's text.
// Every other outcome throws WebServiceException (an error status with its
// "Error-Code" header, an internal server error, no answer, a time-out, an
// answer that is not of the declared form); the user action's runner
// (Utilities::callServerService) turns it into a message.
//
// On a client computer (ApplicationState::standaloneMode() false) the
// Settings record of applicationSettings comes back with the main
// computer's address and the language of this user's preferences put into
// it (ClientPreferences), so a record from the main computer never wipes
// what this computer keeps for itself.
//
// Calls run on the caller's thread (the window thread, or a worker of the
// shared pool) and block it up to the object's time-out for connecting and
// for each wait for more of the answer; one object serves every thread at
// once (RestClient). The operations are virtual so that a caller's tests can
// stand in for the main computer.
class WebServiceClient {
public:
    // The interface's own path under the service address.
    static inline const QString interfacePath = QStringLiteral("rest/");

    explicit WebServiceClient(std::shared_ptr<const RestClient> restClient);
    virtual ~WebServiceClient() = default;

    // The service address and the time-out the object was built with.
    QString baseAddress() const;
    int timeoutInMilliseconds() const;

    // Whether an answer of check says that the main computer's service
    // runs: every double quote removed, the rest is exactly "Server is running".
    static bool isServerRunningAnswer(const QString& answer);

    virtual void addPatient(const Payload& payload);                        // PUT add_patient: patient
    virtual void addPatientVisit(const Payload& payload);                   // PUT add_patient_visit: patientVisit
    virtual void addPreset(const Payload& payload);                         // PUT add_preset: preset, or template
    virtual void addUser(const Payload& payload);                           // PUT add_user: systemUser
    // POST "application_settings": the main computer's settings record.
    virtual std::shared_ptr<Settings> applicationSettings(const Payload& payload);
    virtual QList<qint64> assistantDoctorIds(const Payload& payload);       // POST assistant_doctor_ids
    virtual void backup(const Payload& payload);                            // PUT backup
    virtual void changePassword(const Payload& payload);                    // PUT change_password: newPassword
    virtual QString check();                                                // GET check, no body
    virtual HttpAnswer checkAsResponse();                                   // GET check, no body; any status
    virtual void editApplicationSettings(const Payload& payload);           // PUT edit_application_settings: applicationSettings
    virtual void editPatient(const Payload& payload);                       // PUT edit_patient: patient
    virtual void editPatientVisit(const Payload& payload);                  // PUT edit_patient_visit: patientVisit
    virtual void editTemplates(const Payload& payload);                     // POST edit_templates: systemUser (templates, templatesToDelete)
    virtual void editUser(const Payload& payload);                          // PUT edit_user: systemUser
    virtual QList<std::shared_ptr<Patient>> findPatientForSelection(const Payload& payload); // POST find_patient_for_selection: patientSearch
    virtual std::shared_ptr<Investigation> investigation(const Payload& payload); // POST investigation: investigationSearch
    virtual QList<qint64> investigationIds(const Payload& payload);         // POST investigation_ids: investigationSearch
    virtual std::shared_ptr<SystemUser> login(const Payload& payload);      // POST login: username, password only
    virtual std::shared_ptr<Patient> patient(const Payload& payload);       // POST patient: patientSearch
    virtual QByteArray patientProfileReport(const Payload& payload);        // POST patient_profile_report: zipped HTML
    virtual QByteArray patientProfileReportAsPdf(const Payload& payload);   // POST patient_profile_report_as_pdf
    virtual QByteArray patientProfileReportAsPrintFile(const Payload& payload); // POST patient_profile_report_as_print_file
    virtual std::shared_ptr<PatientVisit> patientVisit(const Payload& payload); // POST patient_visit: patientVisitSearch
    virtual QByteArray patientVisitReport(const Payload& payload);          // POST patient_visit_report, accepts octet-stream
    virtual QByteArray patientVisitReportAsPdf(const Payload& payload);     // POST patient_visit_report_as_pdf
    virtual QByteArray patientVisitReportAsPrintFile(const Payload& payload); // POST patient_visit_report_as_print_file
    virtual qint64 patientsCount(const Payload& payload);                   // POST patients_count
    virtual QByteArray patientsReport(const Payload& payload);              // POST patients_report: patientsReport
    virtual QByteArray patientsReportAsPdf(const Payload& payload);         // POST patients_report_as_pdf
    virtual QByteArray patientsReportAsPrintFile(const Payload& payload);   // POST patients_report_as_print_file
    // POST "presets": the main computer's presets for payload.presetSearch.
    virtual QList<std::shared_ptr<Preset>> presets(const Payload& payload);
    virtual void removePreset(const Payload& payload);                      // POST remove_preset: preset
    virtual void resetPassword(const Payload& payload);                     // PUT reset_password
    virtual QList<std::shared_ptr<PatientVisit>> searchPatientVisits(const Payload& payload); // POST search_patient_visits: patientVisitSearch
    virtual QList<std::shared_ptr<Patient>> searchPatients(const Payload& payload); // POST search_patients: patientSearch
    virtual QList<QByteArray> serverLog(const Payload& payload);            // POST server_log: Base64 strings
    virtual QList<std::shared_ptr<PatientVisit>> userPatientVisits(const Payload& payload); // POST user_patient_visits
    // POST "user_templates": the templates of the envelope's user (templateSearch).
    virtual QList<std::shared_ptr<Template>> userTemplates(const Payload& payload);
    virtual QList<std::shared_ptr<SystemUser>> users(const Payload& payload); // POST users
    virtual QList<std::shared_ptr<SystemUser>> usersWithMinimumInfo(const Payload& payload); // POST users_with_minimum_info

protected:
    // A client without an HTTP side, for stand-ins that override the
    // operations they answer; the others throw std::logic_error.
    WebServiceClient() = default;

    const RestClient& restClient() const;

private:
    std::shared_ptr<const RestClient> m_restClient;
};
