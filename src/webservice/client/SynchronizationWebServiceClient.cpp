/*
 * Fetches records and id lists from the synchronisation service and reports the synchronisation
 * date back to it. Each public method only picks a path and a result type; the private records()
 * and ids() post the envelope through send() and hand the answer to the ServiceAnswer readers. A
 * failed call or an unreadable answer leaves as a WebServiceException, which nothing here catches.
 * The only member used is the shared, constant RestClient, so the calls do not depend on one
 * another.
 */
#include "webservice/client/SynchronizationWebServiceClient.h"

#include "webservice/client/ServiceAnswer.h"

#include <stdexcept>

namespace {

// Named once because send() compares the verb with PUT to choose the effect: a verb spelled
// differently would silently count as a read.
const QByteArray POST = QByteArrayLiteral("POST");
const QByteArray PUT = QByteArrayLiteral("PUT");

// Puts the same interfacePath in front as send() does, so that the operation named in a failure is
// the path really requested.
QString operationOf(const QByteArray& verb, const QString& path)
{
    return ServiceAnswer::operationText(verb, SynchronizationWebServiceClient::interfacePath + path);
}

} // namespace

SynchronizationWebServiceClient::SynchronizationWebServiceClient(std::shared_ptr<const RestClient> restClient)
    : m_restClient(std::move(restClient))
{
    // Tests the member, not the parameter, which is empty after the move. Refusing null here lets
    // the other methods use the pointer without a check.
    if (!m_restClient)
        throw std::invalid_argument("A synchronisation client needs a connection to call through");
}

QString SynchronizationWebServiceClient::baseAddress() const
{
    return m_restClient->baseAddress();
}

int SynchronizationWebServiceClient::timeoutInMilliseconds() const
{
    return m_restClient->timeoutInMilliseconds();
}

HttpAnswer SynchronizationWebServiceClient::send(const QByteArray& verb, const QString& path, const Payload& payload)
{
    // The downloads and the ids operations only read, and are POSTs; the
    // one PUT records the synchronisation's date.
    const RestClient::Effect effect =
        verb == PUT ? RestClient::Effect::ChangesData : RestClient::Effect::ChangesNothing;
    return ServiceAnswer::send(*m_restClient, verb, interfacePath + path, payload, effect);
}

// The body of the template is in this source file, so it can be used only by the methods below. T
// supplies the descriptor that the JSON objects are decoded with, so the type and the path must
// belong together: the compiler cannot notice a mismatch.
template <typename T>
QList<std::shared_ptr<T>> SynchronizationWebServiceClient::records(const QString& path, const Payload& payload)
{
    return ServiceAnswer::records<T>(operationOf(POST, path), send(POST, path, payload));
}

// An empty body gives an empty list, so a caller cannot tell it from an answer of "[]". The same
// holds for records().
QList<qint64> SynchronizationWebServiceClient::ids(const QString& path, const Payload& payload)
{
    return ServiceAnswer::ids(operationOf(POST, path), send(POST, path, payload));
}

// A path given here is relative: "allergies" is requested as the base address, then interfacePath,
// then "allergies".
QList<std::shared_ptr<Allergy>> SynchronizationWebServiceClient::allergies(const Payload& payload)
{
    return records<Allergy>(QStringLiteral("allergies"), payload);
}

// The ids have a path of their own, in the singular form "allergy_ids", so it cannot be derived
// from the path of the records by adding a suffix.
QList<qint64> SynchronizationWebServiceClient::allergyIds(const Payload& payload)
{
    return ids(QStringLiteral("allergy_ids"), payload);
}

QList<std::shared_ptr<ApplicationInformation>> SynchronizationWebServiceClient::applicationInformation(
    const Payload& payload)
{
    return records<ApplicationInformation>(QStringLiteral("application_information"), payload);
}

QList<qint64> SynchronizationWebServiceClient::applicationInformationIds(const Payload& payload)
{
    return ids(QStringLiteral("application_information_ids"), payload);
}

// The element type is Settings although the path says application_settings; decoding follows the
// type, not the path.
QList<std::shared_ptr<Settings>> SynchronizationWebServiceClient::applicationSettings(const Payload& payload)
{
    return records<Settings>(QStringLiteral("application_settings"), payload);
}

QList<qint64> SynchronizationWebServiceClient::applicationSettingsIds(const Payload& payload)
{
    return ids(QStringLiteral("application_settings_ids"), payload);
}

QList<qint64> SynchronizationWebServiceClient::complaintIds(const Payload& payload)
{
    return ids(QStringLiteral("complaint_ids"), payload);
}

QList<std::shared_ptr<Complaint>> SynchronizationWebServiceClient::complaints(const Payload& payload)
{
    return records<Complaint>(QStringLiteral("complaints"), payload);
}

QList<std::shared_ptr<Diagnosis>> SynchronizationWebServiceClient::diagnoses(const Payload& payload)
{
    return records<Diagnosis>(QStringLiteral("diagnoses"), payload);
}

QList<qint64> SynchronizationWebServiceClient::diagnosisIds(const Payload& payload)
{
    return ids(QStringLiteral("diagnosis_ids"), payload);
}

// Only ids are fetched for this kind; no method here downloads its records. The same is true of
// patient profiles, system groups and system users.
QList<qint64> SynchronizationWebServiceClient::doctorAssistantIds(const Payload& payload)
{
    return ids(QStringLiteral("doctor_assistant_ids"), payload);
}

QList<qint64> SynchronizationWebServiceClient::investigationFileIds(const Payload& payload)
{
    return ids(QStringLiteral("investigation_file_ids"), payload);
}

// The answer is held whole while it is decoded, so the body and the records made from it are in
// memory together. The time-out limits each pause, not the total, so a long download may go on as
// long as data keeps coming.
QList<std::shared_ptr<InvestigationFile>> SynchronizationWebServiceClient::investigationFiles(const Payload& payload)
{
    return records<InvestigationFile>(QStringLiteral("investigation_files"), payload);
}

QList<qint64> SynchronizationWebServiceClient::investigationIds(const Payload& payload)
{
    return ids(QStringLiteral("investigation_ids"), payload);
}

QList<std::shared_ptr<Investigation>> SynchronizationWebServiceClient::investigations(const Payload& payload)
{
    return records<Investigation>(QStringLiteral("investigations"), payload);
}

// A POST that only reads, so it may be repeated. None means that the service answered with an
// empty body or null; a failed call throws instead.
std::optional<QDateTime> SynchronizationWebServiceClient::lastSynchronizationDate(const Payload& payload)
{
    // Held in a variable because it is used twice: the request and the name given to a failure
    // must be the same path.
    const QString path = QStringLiteral("last_synchronization_date");
    return ServiceAnswer::time(operationOf(POST, path), send(POST, path, payload));
}

QList<qint64> SynchronizationWebServiceClient::medicalProblemIds(const Payload& payload)
{
    return ids(QStringLiteral("medical_problem_ids"), payload);
}

QList<std::shared_ptr<MedicalProblem>> SynchronizationWebServiceClient::medicalProblems(const Payload& payload)
{
    return records<MedicalProblem>(QStringLiteral("medical_problems"), payload);
}

// The envelope is passed on unchanged, here as in the other methods; what it must contain is left
// to the caller.
QList<qint64> SynchronizationWebServiceClient::medicationIds(const Payload& payload)
{
    return ids(QStringLiteral("medication_ids"), payload);
}

QList<std::shared_ptr<Medication>> SynchronizationWebServiceClient::medications(const Payload& payload)
{
    return records<Medication>(QStringLiteral("medications"), payload);
}

QList<qint64> SynchronizationWebServiceClient::patientFileIds(const Payload& payload)
{
    return ids(QStringLiteral("patient_file_ids"), payload);
}

QList<std::shared_ptr<PatientFile>> SynchronizationWebServiceClient::patientFiles(const Payload& payload)
{
    return records<PatientFile>(QStringLiteral("patient_files"), payload);
}

QList<qint64> SynchronizationWebServiceClient::patientIds(const Payload& payload)
{
    return ids(QStringLiteral("patient_ids"), payload);
}

// No list of profiles can be fetched through this class, only their ids.
QList<qint64> SynchronizationWebServiceClient::patientProfileIds(const Payload& payload)
{
    return ids(QStringLiteral("patient_profile_ids"), payload);
}

QList<qint64> SynchronizationWebServiceClient::patientVisitIds(const Payload& payload)
{
    return ids(QStringLiteral("patient_visit_ids"), payload);
}

QList<std::shared_ptr<PatientVisit>> SynchronizationWebServiceClient::patientVisits(const Payload& payload)
{
    return records<PatientVisit>(QStringLiteral("patient_visits"), payload);
}

// The list is complete or the call throws: a single element that is null rejects the whole answer,
// so a caller never gets part of the patients.
QList<std::shared_ptr<Patient>> SynchronizationWebServiceClient::patients(const Payload& payload)
{
    return records<Patient>(QStringLiteral("patients"), payload);
}

QList<qint64> SynchronizationWebServiceClient::prescriptionIds(const Payload& payload)
{
    return ids(QStringLiteral("prescription_ids"), payload);
}

QList<std::shared_ptr<Prescription>> SynchronizationWebServiceClient::prescriptions(const Payload& payload)
{
    return records<Prescription>(QStringLiteral("prescriptions"), payload);
}

// As with the other id lists, the numbers are read as 64-bit values without passing through a
// double.
QList<qint64> SynchronizationWebServiceClient::systemGroupIds(const Payload& payload)
{
    return ids(QStringLiteral("system_group_ids"), payload);
}

QList<qint64> SynchronizationWebServiceClient::systemUserIds(const Payload& payload)
{
    return ids(QStringLiteral("system_user_ids"), payload);
}

QList<qint64> SynchronizationWebServiceClient::templateIds(const Payload& payload)
{
    return ids(QStringLiteral("template_ids"), payload);
}

QList<std::shared_ptr<Template>> SynchronizationWebServiceClient::templates(const Payload& payload)
{
    return records<Template>(QStringLiteral("templates"), payload);
}

QList<qint64> SynchronizationWebServiceClient::treatmentIds(const Payload& payload)
{
    return ids(QStringLiteral("treatment_ids"), payload);
}

// The call blocks until the whole answer has come, in a local event loop where timers still run;
// code that shares data with a timer must expect it to fire meanwhile.
QList<std::shared_ptr<Treatment>> SynchronizationWebServiceClient::treatments(const Payload& payload)
{
    return records<Treatment>(QStringLiteral("treatments"), payload);
}

// The one operation sent as PUT, hence on a connection of its own and never repeated. The body of
// the answer is ignored, but a status other than success still throws. After a ConnectionFailure
// the caller cannot know whether the date was stored, because only the answer may have been lost.
void SynchronizationWebServiceClient::updateSynchronizationDate(const Payload& payload)
{
    send(PUT, QStringLiteral("update_synchronization_date"), payload);
}
