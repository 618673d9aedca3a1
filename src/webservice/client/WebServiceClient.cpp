#include "webservice/client/WebServiceClient.h"

#include "bean/ApplicationState.h"
#include "database/serialization/JsonCodec.h"
#include "database/serialization/JsonReader.h"
#include "webservice/client/ClientPreferences.h"
#include "webservice/client/WebServiceException.h"

#include <stdexcept>

namespace {

const QByteArray GET = QByteArrayLiteral("GET");
const QByteArray POST = QByteArrayLiteral("POST");
const QByteArray PUT = QByteArrayLiteral("PUT");
const QByteArray JSON = QByteArrayLiteral("application/json");

// An answer that came whole but is not of the declared form: the same
// failure as an answer that could not be read at all.
[[noreturn]] void unreadable(const QByteArray& verb, const QString& path, const HttpAnswer& answer)
{
    throw WebServiceException(QString::fromLatin1(verb) + QLatin1Char(' ') + WebServiceClient::interfacePath + path,
                              answer.status, answer.headers, QNetworkReply::ProtocolFailure, QByteArray());
}

bool isEmptyBody(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    return trimmed.isEmpty() || trimmed == "null";
}

// The answers that are bare numbers: read through the codec, which keeps
// 64-bit whole numbers exact (Qt's own reader rounds them through a double).
struct NumberAnswer : public Reflectable {
    std::optional<QList<qint64>> ids;
    std::optional<qint64> count;

    static const RecordDescriptor& staticDescriptor()
    {
        static const RecordDescriptor descriptor = [] {
            RecordDescriptor built;
            built.typeName = QStringLiteral("NumberAnswer");
            built.create = [] { return std::make_shared<NumberAnswer>(); };
            built.fields = {
                makeField("ids", nullptr, &NumberAnswer::ids),
                makeField("count", nullptr, &NumberAnswer::count),
            };
            return built;
        }();
        return descriptor;
    }
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};

// The answer's body as the value of the member, or none when the body is
// not one JSON value of the member's form.
std::shared_ptr<NumberAnswer> readNumbers(const char* member, JsonCodec::JsonNode::Type expected, const QByteArray& body)
{
    try {
        if (JsonCodec::parse(body).type != expected)
            return nullptr;
        return JsonCodec::decode<NumberAnswer>("{\"" + QByteArray(member) + "\":" + body + "}");
    } catch (const JsonCodec::JsonFormatException&) {
        return nullptr;
    }
}

HttpAnswer send(const RestClient& client, const QByteArray& verb, const QString& path, const Payload& payload,
                const QByteArray& accept = JSON)
{
    RestClient::Request request;
    request.verb = verb;
    request.path = WebServiceClient::interfacePath + path;
    request.body = JsonCodec::encode(payload);
    request.accept = accept;
    return client.call(request);
}

void nothing(const RestClient& client, const QByteArray& verb, const QString& path, const Payload& payload)
{
    send(client, verb, path, payload);
}

template <typename T>
std::shared_ptr<T> record(const RestClient& client, const QString& path, const Payload& payload)
{
    const HttpAnswer answer = send(client, POST, path, payload);
    if (isEmptyBody(answer.body))
        return nullptr;
    try {
        std::shared_ptr<T> decoded = JsonCodec::decode<T>(answer.body);
        if (!decoded)
            unreadable(POST, path, answer);
        return decoded;
    } catch (const JsonCodec::JsonFormatException&) {
        unreadable(POST, path, answer);
    }
}

template <typename T>
QList<std::shared_ptr<T>> records(const RestClient& client, const QString& path, const Payload& payload)
{
    const HttpAnswer answer = send(client, POST, path, payload);
    if (isEmptyBody(answer.body))
        return {};
    try {
        QList<std::shared_ptr<T>> decoded = JsonCodec::decodeList<T>(answer.body);
        for (const std::shared_ptr<T>& item : decoded) {
            if (!item)
                unreadable(POST, path, answer);
        }
        return decoded;
    } catch (const JsonCodec::JsonFormatException&) {
        unreadable(POST, path, answer);
    }
}

QList<qint64> ids(const RestClient& client, const QString& path, const Payload& payload)
{
    const HttpAnswer answer = send(client, POST, path, payload);
    if (isEmptyBody(answer.body))
        return {};
    const std::shared_ptr<NumberAnswer> read = readNumbers("ids", JsonCodec::JsonNode::Type::Array, answer.body);
    if (!read || !read->ids)
        unreadable(POST, path, answer);
    return *read->ids;
}

QByteArray bytes(const RestClient& client, const QString& path, const Payload& payload, const QByteArray& accept = JSON)
{
    return send(client, POST, path, payload, accept).body;
}

RestClient::Request checkRequest()
{
    RestClient::Request request;
    request.verb = GET;
    request.path = WebServiceClient::interfacePath + QStringLiteral("check");
    return request;
}

} // namespace

WebServiceClient::WebServiceClient(std::shared_ptr<const RestClient> restClient) : m_restClient(std::move(restClient))
{
}

QString WebServiceClient::baseAddress() const
{
    return m_restClient ? m_restClient->baseAddress() : QString();
}

int WebServiceClient::timeoutInMilliseconds() const
{
    return m_restClient ? m_restClient->timeoutInMilliseconds() : 0;
}

const RestClient& WebServiceClient::restClient() const
{
    if (!m_restClient)
        throw std::logic_error("This web-service client has no connection to call through");
    return *m_restClient;
}

bool WebServiceClient::isServerRunningAnswer(const QString& checkAnswer)
{
    QString text = checkAnswer;
    text.remove(QLatin1Char('"'));
    return text == QStringLiteral("Server is running");
}

void WebServiceClient::addPatient(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("add_patient"), payload);
}

void WebServiceClient::addPatientVisit(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("add_patient_visit"), payload);
}

void WebServiceClient::addPreset(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("add_preset"), payload);
}

void WebServiceClient::addUser(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("add_user"), payload);
}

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
    nothing(restClient(), PUT, QStringLiteral("backup"), payload);
}

void WebServiceClient::changePassword(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("change_password"), payload);
}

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
    nothing(restClient(), PUT, QStringLiteral("edit_application_settings"), payload);
}

void WebServiceClient::editPatient(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("edit_patient"), payload);
}

void WebServiceClient::editPatientVisit(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("edit_patient_visit"), payload);
}

void WebServiceClient::editTemplates(const Payload& payload)
{
    nothing(restClient(), POST, QStringLiteral("edit_templates"), payload);
}

void WebServiceClient::editUser(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("edit_user"), payload);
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

qint64 WebServiceClient::patientsCount(const Payload& payload)
{
    const QString path = QStringLiteral("patients_count");
    const HttpAnswer answer = send(restClient(), POST, path, payload);
    const std::shared_ptr<NumberAnswer> read = readNumbers("count", JsonCodec::JsonNode::Type::Number, answer.body);
    if (!read || !read->count)
        unreadable(POST, path, answer);
    return *read->count;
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
    nothing(restClient(), POST, QStringLiteral("remove_preset"), payload);
}

void WebServiceClient::resetPassword(const Payload& payload)
{
    nothing(restClient(), PUT, QStringLiteral("reset_password"), payload);
}

QList<std::shared_ptr<PatientVisit>> WebServiceClient::searchPatientVisits(const Payload& payload)
{
    return records<PatientVisit>(restClient(), QStringLiteral("search_patient_visits"), payload);
}

QList<std::shared_ptr<Patient>> WebServiceClient::searchPatients(const Payload& payload)
{
    return records<Patient>(restClient(), QStringLiteral("search_patients"), payload);
}

QList<QByteArray> WebServiceClient::serverLog(const Payload& payload)
{
    const QString path = QStringLiteral("server_log");
    const HttpAnswer answer = send(restClient(), POST, path, payload);
    if (isEmptyBody(answer.body))
        return {};
    JsonCodec::JsonNode document;
    try {
        document = JsonCodec::parse(answer.body);
    } catch (const JsonCodec::JsonFormatException&) {
        unreadable(POST, path, answer);
    }
    if (document.type != JsonCodec::JsonNode::Type::Array)
        unreadable(POST, path, answer);
    QList<QByteArray> result;
    for (const JsonCodec::JsonNode& element : document.elements) {
        if (element.type != JsonCodec::JsonNode::Type::String)
            unreadable(POST, path, answer);
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(element.text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            unreadable(POST, path, answer);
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

QList<std::shared_ptr<SystemUser>> WebServiceClient::usersWithMinimumInfo(const Payload& payload)
{
    return records<SystemUser>(restClient(), QStringLiteral("users_with_minimum_info"), payload);
}
