/*
 * Turns each operation into one HTTP exchange: the operation names its path and picks a helper,
 * the helper prefixes interfacePath and declares whether the request changes data, and
 * ServiceAnswer sends the Payload and converts the answer. Reads end in read(), mostly by way of
 * record(), records(), ids() or bytes(); writes go through change(), which drops the answer.
 * check() and checkAsResponse() bypass ServiceAnswer and use the RestClient directly. The shared
 * RestClient pointer is the object's sole state, so the operations need no order among themselves
 * here.
 */
#include "webservice/client/WebServiceClient.h"

#include "bean/ApplicationState.h"
#include "database/serialization/JsonCodec.h"
#include "database/serialization/JsonReader.h"
#include "webservice/client/ClientPreferences.h"
#include "webservice/client/ServiceAnswer.h"
#include "webservice/client/WebServiceException.h"

#include <stdexcept>

namespace {

const QByteArray GET = QByteArrayLiteral("GET");
const QByteArray POST = QByteArrayLiteral("POST");
const QByteArray PUT = QByteArrayLiteral("PUT");
const QByteArray JSON = QByteArrayLiteral("application/json");

// Names the operation for the failures ServiceAnswer reports. The name and the request agree only
// while both are given the same verb and path.
QString operationOf(const QByteArray& verb, const QString& path)
{
    return ServiceAnswer::operationText(verb, WebServiceClient::interfacePath + path);
}

// Every operation with a result only reads, and is a POST (its search
// travels in the body).
HttpAnswer read(const RestClient& client, const QString& path, const Payload& payload, const QByteArray& accept = JSON)
{
    return ServiceAnswer::send(client, POST, WebServiceClient::interfacePath + path, payload,
                               RestClient::Effect::ChangesNothing, accept);
}

// Every operation without a result changes data, whatever its verb.
void change(const RestClient& client, const QByteArray& verb, const QString& path, const Payload& payload)
{
    ServiceAnswer::send(client, verb, WebServiceClient::interfacePath + path, payload, RestClient::Effect::ChangesData);
}

// POST is written out here because read() sends POST whatever the path; changing the verb there
// means changing it here and in records(), ids(), patientsCount() and serverLog() too, or failures
// would name a request that was not sent.
template <typename T>
std::shared_ptr<T> record(const RestClient& client, const QString& path, const Payload& payload)
{
    return ServiceAnswer::record<T>(operationOf(POST, path), read(client, path, payload));
}

template <typename T>
QList<std::shared_ptr<T>> records(const RestClient& client, const QString& path, const Payload& payload)
{
    return ServiceAnswer::records<T>(operationOf(POST, path), read(client, path, payload));
}

QList<qint64> ids(const RestClient& client, const QString& path, const Payload& payload)
{
    return ServiceAnswer::ids(operationOf(POST, path), read(client, path, payload));
}

// Takes the body without parsing it, so a successful answer of an unexpected kind is not noticed
// here and reaches the caller as it came.
QByteArray bytes(const RestClient& client, const QString& path, const Payload& payload, const QByteArray& accept = JSON)
{
    return read(client, path, payload, accept).body;
}

// Shared by both check operations, so that they differ only in the RestClient function they call
// and in what they return of the answer.
RestClient::Request checkRequest()
{
    RestClient::Request request;
    request.verb = GET;
    request.path = WebServiceClient::interfacePath + QStringLiteral("check");
    request.effect = RestClient::Effect::ChangesNothing;
    return request;
}

} // namespace

WebServiceClient::WebServiceClient(std::shared_ptr<const RestClient> restClient) : m_restClient(std::move(restClient))
{
}

// Works without a RestClient, giving an empty address, unlike the operations, which go through
// restClient() and throw.
QString WebServiceClient::baseAddress() const
{
    return m_restClient ? m_restClient->baseAddress() : QString();
}

int WebServiceClient::timeoutInMilliseconds() const
{
    return m_restClient ? m_restClient->timeoutInMilliseconds() : 0;
}

// The operations reach m_restClient through here. It is null after the protected default
// constructor or when a null pointer was passed in, and the throw takes the place of a null
// dereference. The reference stays valid as long as this object holds the pointer.
const RestClient& WebServiceClient::restClient() const
{
    if (!m_restClient)
        throw std::logic_error("This web-service client has no connection to call through");
    return *m_restClient;
}

// Quotes go wherever they stand, so the text matches both bare and as a JSON string in its quotes.
// Nothing else is evened out: a trailing line break or a different case gives false.
bool WebServiceClient::isServerRunningAnswer(const QString& checkAnswer)
{
    QString text = checkAnswer;
    text.remove(QLatin1Char('"'));
    return text == QStringLiteral("Server is running");
}

void WebServiceClient::addPatient(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("add_patient"), payload);
}

void WebServiceClient::addPatientVisit(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("add_patient_visit"), payload);
}

void WebServiceClient::addPreset(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("add_preset"), payload);
}

void WebServiceClient::addUser(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("add_user"), payload);
}

// The preferences are written into the freshly read record itself, before the caller sees it. A
// null record is handed on as it is, and so is the main computer's record in standalone mode.
std::shared_ptr<Settings> WebServiceClient::applicationSettings(const Payload& payload)
{
    std::shared_ptr<Settings> settings = record<Settings>(restClient(), QStringLiteral("application_settings"), payload);
    if (settings && !ApplicationState::standaloneMode())
        ClientPreferences::applyTo(*settings);
    return settings;
}

QList<qint64> WebServiceClient::assistantDoctorIds(const Payload& payload)
{
    return ids(restClient(), QStringLiteral("assistant_doctor_ids"), payload);
}

void WebServiceClient::backup(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("backup"), payload);
}

void WebServiceClient::changePassword(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("change_password"), payload);
}

// Goes through call() and keeps just the text, which isServerRunningAnswer() can then judge;
// checkAsResponse() uses exchange() and hands over the whole HttpAnswer instead.
QString WebServiceClient::check()
{
    return QString::fromUtf8(restClient().call(checkRequest()).body);
}

HttpAnswer WebServiceClient::checkAsResponse()
{
    return restClient().exchange(checkRequest());
}

void WebServiceClient::editApplicationSettings(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("edit_application_settings"), payload);
}

void WebServiceClient::editPatient(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("edit_patient"), payload);
}

void WebServiceClient::editPatientVisit(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("edit_patient_visit"), payload);
}

// A POST that changes data: it has to go through change(), since read() would declare the request
// as ChangesNothing. removePreset() is the same case.
void WebServiceClient::editTemplates(const Payload& payload)
{
    change(restClient(), POST, QStringLiteral("edit_templates"), payload);
}

void WebServiceClient::editUser(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("edit_user"), payload);
}

QList<std::shared_ptr<Patient>> WebServiceClient::findPatientForSelection(const Payload& payload)
{
    return records<Patient>(restClient(), QStringLiteral("find_patient_for_selection"), payload);
}

std::shared_ptr<Investigation> WebServiceClient::investigation(const Payload& payload)
{
    return record<Investigation>(restClient(), QStringLiteral("investigation"), payload);
}

QList<qint64> WebServiceClient::investigationIds(const Payload& payload)
{
    return ids(restClient(), QStringLiteral("investigation_ids"), payload);
}

// Runs as a plain read: nothing of the returned user is kept in this object, so later operations
// take the user's identity from the Payload they are given.
std::shared_ptr<SystemUser> WebServiceClient::login(const Payload& payload)
{
    return record<SystemUser>(restClient(), QStringLiteral("login"), payload);
}

std::shared_ptr<Patient> WebServiceClient::patient(const Payload& payload)
{
    return record<Patient>(restClient(), QStringLiteral("patient"), payload);
}

QByteArray WebServiceClient::patientProfileReport(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patient_profile_report"), payload);
}

QByteArray WebServiceClient::patientProfileReportAsPdf(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patient_profile_report_as_pdf"), payload);
}

QByteArray WebServiceClient::patientProfileReportAsPrintFile(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patient_profile_report_as_print_file"), payload);
}

std::shared_ptr<PatientVisit> WebServiceClient::patientVisit(const Payload& payload)
{
    return record<PatientVisit>(restClient(), QStringLiteral("patient_visit"), payload);
}

// Differs from the other reports in its path and accept value alone; the body is returned in the
// same way.
QByteArray WebServiceClient::patientVisitReport(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patient_visit_report"), payload,
                 QByteArrayLiteral("application/octet-stream"));
}

QByteArray WebServiceClient::patientVisitReportAsPdf(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patient_visit_report_as_pdf"), payload);
}

QByteArray WebServiceClient::patientVisitReportAsPrintFile(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patient_visit_report_as_print_file"), payload);
}

// Calls read() itself because the answer is a single number, which none of the helpers above
// converts. The local path feeds both the failure's name and the request, keeping the two alike.
qint64 WebServiceClient::patientsCount(const Payload& payload)
{
    const QString path = QStringLiteral("patients_count");
    return ServiceAnswer::count(operationOf(POST, path), read(restClient(), path, payload));
}

QByteArray WebServiceClient::patientsReport(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patients_report"), payload);
}

QByteArray WebServiceClient::patientsReportAsPdf(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patients_report_as_pdf"), payload);
}

QByteArray WebServiceClient::patientsReportAsPrintFile(const Payload& payload)
{
    return bytes(restClient(), QStringLiteral("patients_report_as_print_file"), payload);
}

QList<std::shared_ptr<Preset>> WebServiceClient::presets(const Payload& payload)
{
    return records<Preset>(restClient(), QStringLiteral("presets"), payload);
}

void WebServiceClient::removePreset(const Payload& payload)
{
    change(restClient(), POST, QStringLiteral("remove_preset"), payload);
}

void WebServiceClient::resetPassword(const Payload& payload)
{
    change(restClient(), PUT, QStringLiteral("reset_password"), payload);
}

QList<std::shared_ptr<PatientVisit>> WebServiceClient::searchPatientVisits(const Payload& payload)
{
    return records<PatientVisit>(restClient(), QStringLiteral("search_patient_visits"), payload);
}

QList<std::shared_ptr<Patient>> WebServiceClient::searchPatients(const Payload& payload)
{
    return records<Patient>(restClient(), QStringLiteral("search_patients"), payload);
}

// All or nothing: one element that is not a string or not valid Base64 fails the whole call, so
// the caller never gets a log with silent gaps. The entries keep the order of the array.
QList<QByteArray> WebServiceClient::serverLog(const Payload& payload)
{
    const QString path = QStringLiteral("server_log");
    const HttpAnswer answer = read(restClient(), path, payload);
    // Tested before parsing, since an empty body is no JSON document and would otherwise end as an
    // unreadable answer.
    if (ServiceAnswer::isEmptyBody(answer.body))
        return {};
    JsonCodec::JsonNode document;
    try {
        document = JsonCodec::parse(answer.body);
    } catch (const JsonCodec::JsonFormatException&) {
        // The steps below count on unreadable() not returning: after a return from here, document
        // would still be as default-constructed, and after the later checks an element that had
        // just failed would be used.
        ServiceAnswer::unreadable(operationOf(POST, path), answer);
    }
    if (document.type != JsonCodec::JsonNode::Type::Array)
        ServiceAnswer::unreadable(operationOf(POST, path), answer);
    QList<QByteArray> result;
    for (const JsonCodec::JsonNode& element : document.elements) {
        if (element.type != JsonCodec::JsonNode::Type::String)
            ServiceAnswer::unreadable(operationOf(POST, path), answer);
        // By default Qt skips characters outside the Base64 alphabet and decodes the rest; the
        // abort option turns them into a failure. "SGk=" gives the two bytes "Hi", while "SG*k="
        // is refused. An empty string is valid and adds an empty entry.
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(element.text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            ServiceAnswer::unreadable(operationOf(POST, path), answer);
        result.append(decoded.decoded);
    }
    return result;
}

QList<std::shared_ptr<PatientVisit>> WebServiceClient::userPatientVisits(const Payload& payload)
{
    return records<PatientVisit>(restClient(), QStringLiteral("user_patient_visits"), payload);
}

QList<std::shared_ptr<Template>> WebServiceClient::userTemplates(const Payload& payload)
{
    return records<Template>(restClient(), QStringLiteral("user_templates"), payload);
}

QList<std::shared_ptr<SystemUser>> WebServiceClient::users(const Payload& payload)
{
    return records<SystemUser>(restClient(), QStringLiteral("users"), payload);
}

// Decoded through the same records<SystemUser>() as users(); the path alone sets the two apart, so
// a difference in the fields filled comes from the main computer's answer.
QList<std::shared_ptr<SystemUser>> WebServiceClient::usersWithMinimumInfo(const Payload& payload)
{
    return records<SystemUser>(restClient(), QStringLiteral("users_with_minimum_info"), payload);
}
