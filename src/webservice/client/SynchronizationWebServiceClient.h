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

    // Each operation's path is its name with its words in lower case joined
    // by "_" (allergyIds: "allergy_ids", patientVisits: "patient_visits").
    // A download operation sends the search slot of its records
    // (allergies: allergySearch, applicationSettings:
    // applicationSettingsSearch ...); an ids operation sends the envelope
    // alone.
    virtual QList<std::shared_ptr<Allergy>> allergies(const Payload& payload);
    virtual QList<qint64> allergyIds(const Payload& payload);
    virtual QList<std::shared_ptr<ApplicationInformation>> applicationInformation(const Payload& payload);
    virtual QList<qint64> applicationInformationIds(const Payload& payload);
    virtual QList<std::shared_ptr<Settings>> applicationSettings(const Payload& payload);
    virtual QList<qint64> applicationSettingsIds(const Payload& payload);
    virtual QList<qint64> complaintIds(const Payload& payload);
    virtual QList<std::shared_ptr<Complaint>> complaints(const Payload& payload);
    virtual QList<std::shared_ptr<Diagnosis>> diagnoses(const Payload& payload);
    virtual QList<qint64> diagnosisIds(const Payload& payload);
    virtual QList<qint64> doctorAssistantIds(const Payload& payload);
    virtual QList<qint64> investigationFileIds(const Payload& payload);
    virtual QList<std::shared_ptr<InvestigationFile>> investigationFiles(const Payload& payload);
    virtual QList<qint64> investigationIds(const Payload& payload);
    virtual QList<std::shared_ptr<Investigation>> investigations(const Payload& payload);
    virtual std::optional<QDateTime> lastSynchronizationDate(const Payload& payload);
    virtual QList<qint64> medicalProblemIds(const Payload& payload);
    virtual QList<std::shared_ptr<MedicalProblem>> medicalProblems(const Payload& payload);
    virtual QList<qint64> medicationIds(const Payload& payload);
    virtual QList<std::shared_ptr<Medication>> medications(const Payload& payload);
    virtual QList<qint64> patientFileIds(const Payload& payload);
    virtual QList<std::shared_ptr<PatientFile>> patientFiles(const Payload& payload);
    virtual QList<qint64> patientIds(const Payload& payload);
    virtual QList<qint64> patientProfileIds(const Payload& payload);
    virtual QList<qint64> patientVisitIds(const Payload& payload);
    virtual QList<std::shared_ptr<PatientVisit>> patientVisits(const Payload& payload);
    virtual QList<std::shared_ptr<Patient>> patients(const Payload& payload);
    virtual QList<qint64> prescriptionIds(const Payload& payload);
    virtual QList<std::shared_ptr<Prescription>> prescriptions(const Payload& payload);
    virtual QList<qint64> systemGroupIds(const Payload& payload);
    virtual QList<qint64> systemUserIds(const Payload& payload);
    virtual QList<qint64> templateIds(const Payload& payload);
    virtual QList<std::shared_ptr<Template>> templates(const Payload& payload);
    virtual QList<qint64> treatmentIds(const Payload& payload);
    virtual QList<std::shared_ptr<Treatment>> treatments(const Payload& payload);
    virtual void updateSynchronizationDate(const Payload& payload);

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
