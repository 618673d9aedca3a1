#pragma once

#include "webservice/Payload.h"
#include "database/model/Allergy.h"
#include "database/model/ApplicationInformation.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/MedicalProblem.h"
#include "database/model/Medication.h"
#include "database/model/Patient.h"
#include "database/model/PatientFile.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Settings.h"
#include "database/model/Template.h"
#include "database/model/Treatment.h"
#include "webservice/client/RestClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The client of the main computer's synchronisation service, under
// "rest/synchronization/" of the service address: one operation a request,
// each sending its Payload (the envelope's language, user name and stored
// password form, plus the search of a download operation) as the JSON body
// of a POST ("update_synchronization_date" is a PUT) and accepting JSON.
//
// Answers: a download operation gives a JSON array of records in their own
// field names (an empty body gives an empty list); an ids operation a JSON
// array of 64-bit whole numbers, read exactly (negative ones and those above
// 2^53 included); "last_synchronization_date" a time in milliseconds. Every
// other outcome throws WebServiceException (ServiceAnswer).
//
// The offline synchronisation (DatabaseSynchronization) builds one for each
// run with the time-out WebServiceTimeouts::synchronizationInMilliseconds.
// Six operations have no caller in the program: doctorAssistantIds,
// lastSynchronizationDate, patientProfileIds, systemGroupIds, systemUserIds
// and updateSynchronizationDate.
//
// Calls block the calling thread (RestClient); one object serves every
// thread at once.
class SynchronizationWebServiceClient {
public:
    // The interface's own path under the service address.
    static inline const QString interfacePath = QStringLiteral("rest/synchronization/");

    explicit SynchronizationWebServiceClient(std::shared_ptr<const RestClient> restClient);
    virtual ~SynchronizationWebServiceClient() = default;

    // The service address and the time-out the object was built with.
    QString baseAddress() const;
    int timeoutInMilliseconds() const;

    virtual QList<std::shared_ptr<Allergy>> allergies(const Payload& payload);                       // allergies: allergySearch
    virtual QList<qint64> allergyIds(const Payload& payload);                                        // allergy_ids
    virtual QList<std::shared_ptr<ApplicationInformation>> applicationInformation(const Payload& payload); // application_information: applicationInformationSearch
    virtual QList<qint64> applicationInformationIds(const Payload& payload);                         // application_information_ids
    virtual QList<std::shared_ptr<Settings>> applicationSettings(const Payload& payload);            // application_settings: applicationSettingsSearch
    virtual QList<qint64> applicationSettingsIds(const Payload& payload);                            // application_settings_ids
    virtual QList<qint64> complaintIds(const Payload& payload);                                      // complaint_ids
    virtual QList<std::shared_ptr<Complaint>> complaints(const Payload& payload);                    // complaints: complaintSearch
    virtual QList<std::shared_ptr<Diagnosis>> diagnoses(const Payload& payload);                     // diagnoses: diagnosisSearch
    virtual QList<qint64> diagnosisIds(const Payload& payload);                                      // diagnosis_ids
    virtual QList<qint64> doctorAssistantIds(const Payload& payload);                                // doctor_assistant_ids
    virtual QList<qint64> investigationFileIds(const Payload& payload);                              // investigation_file_ids
    virtual QList<std::shared_ptr<InvestigationFile>> investigationFiles(const Payload& payload);    // investigation_files: investigationFileSearch
    virtual QList<qint64> investigationIds(const Payload& payload);                                  // investigation_ids
    virtual QList<std::shared_ptr<Investigation>> investigations(const Payload& payload);            // investigations: investigationSearch
    virtual std::optional<QDateTime> lastSynchronizationDate(const Payload& payload);                // last_synchronization_date
    virtual QList<qint64> medicalProblemIds(const Payload& payload);                                 // medical_problem_ids
    virtual QList<std::shared_ptr<MedicalProblem>> medicalProblems(const Payload& payload);          // medical_problems: medicalProblemSearch
    virtual QList<qint64> medicationIds(const Payload& payload);                                     // medication_ids
    virtual QList<std::shared_ptr<Medication>> medications(const Payload& payload);                  // medications: medicationSearch
    virtual QList<qint64> patientFileIds(const Payload& payload);                                    // patient_file_ids
    virtual QList<std::shared_ptr<PatientFile>> patientFiles(const Payload& payload);                // patient_files: patientFileSearch
    virtual QList<qint64> patientIds(const Payload& payload);                                        // patient_ids
    virtual QList<qint64> patientProfileIds(const Payload& payload);                                 // patient_profile_ids
    virtual QList<qint64> patientVisitIds(const Payload& payload);                                   // patient_visit_ids
    virtual QList<std::shared_ptr<PatientVisit>> patientVisits(const Payload& payload);              // patient_visits: patientVisitSearch
    virtual QList<std::shared_ptr<Patient>> patients(const Payload& payload);                        // patients: patientSearch
    virtual QList<qint64> prescriptionIds(const Payload& payload);                                   // prescription_ids
    virtual QList<std::shared_ptr<Prescription>> prescriptions(const Payload& payload);              // prescriptions: prescriptionSearch
    virtual QList<qint64> systemGroupIds(const Payload& payload);                                    // system_group_ids
    virtual QList<qint64> systemUserIds(const Payload& payload);                                     // system_user_ids
    virtual QList<qint64> templateIds(const Payload& payload);                                       // template_ids
    virtual QList<std::shared_ptr<Template>> templates(const Payload& payload);                      // templates: templateSearch
    virtual QList<qint64> treatmentIds(const Payload& payload);                                      // treatment_ids
    virtual QList<std::shared_ptr<Treatment>> treatments(const Payload& payload);                    // treatments: treatmentSearch
    virtual void updateSynchronizationDate(const Payload& payload);                                  // PUT update_synchronization_date

protected:
    // Every request of the interface goes through here: verb, the path under
    // the interface's own ("allergies"), the envelope; the success answer.
    // Tests override it to count, look at or fail requests.
    virtual HttpAnswer send(const QByteArray& verb, const QString& path, const Payload& payload);

private:
    template <typename T>
    QList<std::shared_ptr<T>> records(const QString& path, const Payload& payload);
    QList<qint64> ids(const QString& path, const Payload& payload);

    std::shared_ptr<const RestClient> m_restClient;
};
