/*
 * Answers the program's web service requests against one database: a verb, a path and a body enter
 * at handle, which finds the matching entry in the operation tables and passes it to run. For a
 * user operation, run decodes the body into a Payload, finds and checks the user, compares his
 * privileges with the entry and then calls the handler. Handlers read and write through the DAOs
 * and m_users and return refusals as ordinary answers, while exceptions are turned into answers at
 * the end of run. No session is kept, so every request for a user operation carries the
 * credentials again. Where a handler opens a DatabaseTransaction, an early return skips the commit
 * and with it the request's changes.
 */
#include "StandInService.h"

#include "bean/ApplicationState.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/InvestigationDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/DatabaseException.h"
#include "database/DatabaseTransaction.h"
#include "database/serialization/JsonCodec.h"
#include "database/SpringConfiguration.h"
#include "enumeration/Group.h"
#include "enumeration/Language.h"
#include "exception/ValidationException.h"
#include "operation/ReportUtilities.h"
#include "report/FilledReport.h"
#include "report/PatientProfileReport.h"
#include "report/PatientsReport.h"
#include "report/PatientVisitReport.h"
#include "report/ReportDocument.h"
#include "report/ReportFile.h"
#include "utility/Logging.h"
#include "utility/UtilitiesCrypto.h"
#include "webservice/Payload.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <openssl/crypto.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// The logger is made on the first call and then kept, so its use does not depend on the order in
// which static objects are initialised.
const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("MainComputerStandIn");
    return log;
}

// handle compares the verb byte by byte with these, so the case counts: "get" does not match GET.
const QByteArray GET = QByteArrayLiteral("GET");
const QByteArray POST = QByteArrayLiteral("POST");
const QByteArray PUT = QByteArrayLiteral("PUT");

// The automatic backup's file form: the date, then the backup extension.
const QString backupExtension = QStringLiteral("cvbackup");

// Blanks and control characters (everything up to U+0020) dropped at both
// ends, then lower case: the form in which the login dialog sends a user
// name, so that a name typed elsewhere finds the same user.
QString normalizedUsername(const std::optional<QString>& username)
{
    // An absent name gives a null string, for which isEmpty() is true as well. Callers can
    // therefore test isEmpty() once for a missing, an empty and an all-blank name.
    if (!username)
        return QString();
    QString text = *username;
    // start and end bound the half-open range that is kept. For " Ali" followed by a tab (size 5),
    // start stops at 1 and end at 4, so mid(1, 3) gives "Ali" and the result is "ali". With blanks
    // only, start runs up to end, the second loop does not run and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start).toLower();
}

// Equality of two stored password forms that does not tell by its time how
// much of the text matched.
bool sameStoredForm(const QString& given, const QString& stored)
{
    const QByteArray left = given.toUtf8();
    const QByteArray right = stored.toUtf8();
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // buffers; with unequal sizes it would read past the shorter one.
    return left.size() == right.size() && CRYPTO_memcmp(left.constData(), right.constData(), left.size()) == 0;
}

// Serves login, the one operation whose password is checked as typed; later requests send the
// stored form and are compared by sameStoredForm. The order of the tests matters: the optional is
// checked before it is dereferenced, and the length before checkHash gets the text. 24 characters
// are the salt's part of the form.
bool typedPasswordMatches(const QString& typed, const std::optional<QString>& stored)
{
    // A stored form too short to hold a salt matches nothing.
    return stored && stored->size() >= 24 && Utilities::checkHash(typed, *stored);
}

// Whether the text is a stored password form: Base64 of a 16-byte salt and
// Base64 of the 16-byte key, 24 characters each.
bool isStoredForm(const QString& text)
{
    // Sixteen bytes take six Base64 groups of four characters, the last one padded, hence 24
    // characters for each half and 48 for both.
    if (text.size() != 48)
        return false;
    for (const QString& half : {text.left(24), text.mid(24)}) {
        // With this option a character outside the Base64 alphabet makes the decoding fail instead
        // of being skipped. A character that Latin-1 cannot hold becomes a question mark in
        // toLatin1() and fails in the same way.
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(half.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Encoding the bytes again accepts just the one regular spelling. In 24 characters for 16
        // bytes, the last character before the padding carries spare bits, so different texts
        // could otherwise decode to the same bytes.
        if (!decoded || decoded.decoded.size() != 16 || decoded.decoded.toBase64() != half.toLatin1())
            return false;
    }
    return true;
}

// The code a failure of the model's own rules stands for: its own code, or
// the first code whose text is the failure's text.
ErrorCode codeOf(const ValidationException& failure)
{
    // A code that the failure carries wins over the search by text below.
    if (failure.errorCode())
        return *failure.errorCode();
    if (failure.textKey()) {
        // Codes are tried in the order that Enums::values gives them, so if two share a text, the
        // earlier one is answered.
        for (ErrorCode code : Enums::values<ErrorCode>()) {
            if (textKey(code) == failure.textKey())
                return code;
        }
    }
    // Reached when the failure has neither a code nor a text that belongs to one; the client then
    // gets the general code.
    return ErrorCode::ERROR;
}

// The received record's own rules (and those of the items it brings to be
// stored), as the main computer's service runs them before it stores
// anything: a client that skipped them meets the same refusals here.
template <typename R>
void validateEach(const std::optional<QList<std::shared_ptr<R>>>& records)
{
    // A list that the client did not send has nothing to check; it is not an error.
    if (!records)
        return;
    for (const std::shared_ptr<R>& record : *records) {
        // validate reports a broken rule by throwing, so the first record that fails ends the walk
        // and run turns the exception into the refusal. Null entries are passed over.
        if (record)
            record->validate();
    }
}

// The order decides which refusal the client sees when several records break a rule: the patient's
// own fields come first, then the problems, the medications and the allergies.
void validateReceived(Patient& patient)
{
    patient.validate();
    validateEach(patient.medicalProblems);
    validateEach(patient.medications);
    validateEach(patient.allergies);
}

// The same for a visit, chosen by the argument's type. It has to run before the DAO stores the
// visit, since the callers rely on the exception to stop them. A new list of items that travels
// with the visit needs its own line here to be checked.
void validateReceived(PatientVisit& visit)
{
    visit.validate();
    validateEach(visit.complaints);
    validateEach(visit.investigations);
    validateEach(visit.diagnoses);
    validateEach(visit.treatments);
    validateEach(visit.prescriptions);
}

// A QList of one pointer type does not convert to a QList of another, so the pointers are appended
// one by one and converted on the way. The records themselves are shared, not copied.
template <typename T>
QByteArray encodeList(const QList<std::shared_ptr<T>>& records)
{
    ReflectableList list;
    list.reserve(records.size());
    for (const std::shared_ptr<T>& record : records)
        list.append(record);
    return JsonCodec::encodeList(list);
}

// Writes the JSON array by hand, as plain numbers need no escaping: the ids 3 and 15 give
// "[3,15]", and an empty list gives "[]".
QByteArray encodeIds(const QList<qint64>& ids)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += QByteArray::number(ids.at(i));
    }
    return text + ']';
}

// The answer for a lookup by key. Finding nothing is no refusal here: the client gets status 200
// with the JSON value null. If there are more records, the first one is sent.
template <typename T>
StandInAnswer oneRecord(const QList<std::shared_ptr<T>>& found)
{
    if (found.isEmpty())
        return StandInAnswer::json(QByteArrayLiteral("null"));
    return StandInAnswer::json(JsonCodec::encode(*found.first()));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Throwing, rather than returning no bytes, makes run answer with status 500; otherwise the
    // client would receive an empty report as a success.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("A report file could not be read back");
    return file.readAll();
}

// The report parameters as report filling reads them, with the language of
// the main computer's own settings (the stand-in is that computer whatever
// mode the process it runs in is set to).
QVariantMap reportParameters(const AbstractReport& report, Language language)
{
    QVariantMap map;
    for (const ReportParameter* parameter : report.parameters()) {
        // A parameter without a value is left out of the map altogether, so the template filling
        // finds no entry for it instead of an invalid one.
        QVariant value = parameter->variantValue();
        if (!value.isValid())
            continue;
        // Apostrophes are dropped from text values, so "it's" becomes "its". Values of other types
        // go through unchanged.
        if (value.typeId() == QMetaType::QString)
            value = value.toString().remove(QLatin1Char('\''));
        map.insert(parameter->name(), value);
    }
    // This entry and the locale below are inserted after the report's own parameters, so they
    // replace a parameter of the same name.
    map.insert(QStringLiteral("SUBREPORT_DIRECTORY"), ApplicationState::subreportDirectory());
    // Reports are English in either language of the program.
    if (language == Language::ARABIC)
        language = Language::ENGLISH;
    map.insert(QStringLiteral("REPORT_LOCALE"), QLocale(languageCode(language)));
    return map;
}

} // namespace

// ---- answers ------------------------------------------------------------------

StandInAnswer StandInAnswer::json(QByteArray body)
{
    // The last field is the error code's number. It stays empty in the answers for success, and
    // refusal fills it.
    return StandInAnswer{200, QByteArrayLiteral("application/json"), std::move(body), std::nullopt};
}

// For the report files, whose content type depends on the kind of report; the caller therefore
// passes it along.
StandInAnswer StandInAnswer::bytes(QByteArray body, QByteArray contentType)
{
    return StandInAnswer{200, std::move(contentType), std::move(body), std::nullopt};
}

StandInAnswer StandInAnswer::text(QByteArray body)
{
    return StandInAnswer{200, QByteArrayLiteral("text/plain; charset=utf-8"), std::move(body), std::nullopt};
}

// Status 204 says that the request succeeded and has no body. The operations that only store
// something answer with it.
StandInAnswer StandInAnswer::nothing()
{
    return StandInAnswer{204, QByteArray(), QByteArray(), std::nullopt};
}

// Carries the code twice: its name as the body and its number in the last field. The 404 and 405
// of handle and the 500 of run leave that field empty, which sets a refusal with a code apart from
// them.
StandInAnswer StandInAnswer::refusal(ErrorCode code)
{
    return StandInAnswer{400, QByteArrayLiteral("text/plain; charset=utf-8"), QByteArray(Enums::name(code).toLatin1()),
                         QByteArray::number(value(code))};
}

// ---- the caller ---------------------------------------------------------------

struct StandInService::Caller {
    // The record that authenticate read from the database for this request, so the rights come
    // from the stored user and not from anything the client claims. It is not null, as run builds
    // a Caller only after testing the pointer.
    std::shared_ptr<SystemUser> user;

    qint64 id() const { return user->systemUserId.value_or(0); }
    // The group's privileges are one number used as a set of bits. With a mask of 6, a privilege
    // whose bit is 4 is granted (6 & 4 = 4) and one whose bit is 1 is not (6 & 1 = 0). A user
    // without a group, or a group without a mask, counts as 0 and is granted nothing.
    bool may(Privilege privilege) const
    {
        const qint64 mask = user->systemGroup ? user->systemGroup->privileges.value_or(0) : 0;
        return (mask & privilegeBit(privilege)) != 0;
    }
    // Looks at the group's key and not at the privilege mask. A user without a group key compares
    // unequal and is no administrator.
    bool isAdministrator() const { return user->systemGroupId == value(Group::ADMIN); }
};

// ---- the service ----------------------------------------------------------------

StandInService::StandInService(SpringConfiguration& container, QStringList logFiles)
    : m_container(container)
    , m_users(container)
    , m_logFiles(std::move(logFiles))
{
}

QByteArray StandInService::serverRunningText()
{
    return QByteArrayLiteral("Server is running");
}

// Each entry gives the verb, the path, the kind of access, the privileges and the handler. An
// empty privilege list admits every user who passes authenticate; with several privileges, one of
// them is enough. The entries for check and login have no handler, because run answers both before
// it would call one, so a further entry without a handler needs its own branch there.
const QList<StandInService::Operation>& StandInService::operationTable()
{
    using P = Privilege;
    using S = StandInService;
    using A = Access;
    // Operation lambdas: the service, the envelope, the caller.
#define CLINIVERON_CALL(member) [](const S& s, Payload& p, const Caller& c) { return s.member(p, c); }
// Fixes the report type in the lambda and drops the caller, so that three paths can share one
// member function and differ just in the form of the report.
#define CLINIVERON_REPORT(member, type) [](const S& s, Payload& p, const Caller&) { return s.member(p, type); }
    // Built once, on the first call, and returned by reference afterwards. The lambdas capture
    // nothing and get the service as an argument, so one table can serve several service objects.
    static const QList<Operation> table = {
        {PUT, QStringLiteral("add_patient"), A::User, {P::ADD_PATIENT}, CLINIVERON_CALL(addPatient)},
        {PUT, QStringLiteral("add_patient_visit"), A::User, {P::ADD_PATIENT_VISIT}, CLINIVERON_CALL(addPatientVisit)},
        // Presets are added from the visit dialogs by every kind of user; a
        // template needs EDIT_TEMPLATES (checked inside).
        {PUT, QStringLiteral("add_preset"), A::User, {}, CLINIVERON_CALL(addPreset)},
        {PUT, QStringLiteral("add_user"), A::User, {P::ADD_USER}, CLINIVERON_CALL(addUser)},
        {POST, QStringLiteral("application_settings"), A::User, {}, CLINIVERON_CALL(applicationSettings)},
        {POST, QStringLiteral("assistant_doctor_ids"), A::User, {}, CLINIVERON_CALL(assistantDoctorIds)},
        {PUT, QStringLiteral("backup"), A::User, {P::BACKUP}, CLINIVERON_CALL(backup)},
        {PUT, QStringLiteral("change_password"), A::User, {P::EDIT_PASSWORD}, CLINIVERON_CALL(changePassword)},
        {GET, QStringLiteral("check"), A::Open, {}, nullptr},
        {PUT, QStringLiteral("edit_application_settings"), A::User, {P::EDIT_APPLICATION_SETTINGS},
         CLINIVERON_CALL(editApplicationSettings)},
        {PUT, QStringLiteral("edit_patient"), A::User, {P::EDIT_PATIENT, P::EDIT_PATIENT_PROFILE},
         CLINIVERON_CALL(editPatient)},
        {PUT, QStringLiteral("edit_patient_visit"), A::User, {P::EDIT_PATIENT_VISIT, P::EDIT_OWN_PATIENT_VISIT},
         CLINIVERON_CALL(editPatientVisit)},
        {POST, QStringLiteral("edit_templates"), A::User, {P::EDIT_TEMPLATES}, CLINIVERON_CALL(editTemplates)},
        {PUT, QStringLiteral("edit_user"), A::User, {P::EDIT_USER}, CLINIVERON_CALL(editUser)},
        {POST, QStringLiteral("find_patient_for_selection"), A::User, {P::SEARCH_PATIENT},
         CLINIVERON_CALL(searchPatients)},
        {POST, QStringLiteral("investigation"), A::User, {P::VIEW_INVESTIGATIONS}, CLINIVERON_CALL(investigation)},
        {POST, QStringLiteral("investigation_ids"), A::User, {P::VIEW_INVESTIGATIONS},
         CLINIVERON_CALL(investigationIds)},
        {POST, QStringLiteral("login"), A::Login, {}, nullptr},
        {POST, QStringLiteral("patient"), A::User, {P::SEARCH_PATIENT}, CLINIVERON_CALL(patient)},
        {POST, QStringLiteral("patient_profile_report"), A::User, {P::VIEW_PATIENT_PROFILE},
         CLINIVERON_REPORT(patientProfileReport, ReportType::HTML)},
        {POST, QStringLiteral("patient_profile_report_as_pdf"), A::User, {P::VIEW_PATIENT_PROFILE},
         CLINIVERON_REPORT(patientProfileReport, ReportType::PDF)},
        {POST, QStringLiteral("patient_profile_report_as_print_file"), A::User, {P::VIEW_PATIENT_PROFILE},
         CLINIVERON_REPORT(patientProfileReport, ReportType::PRINT_FILE)},
        {POST, QStringLiteral("patient_visit"), A::User, {P::VIEW_PATIENT_VISIT}, CLINIVERON_CALL(patientVisit)},
        {POST, QStringLiteral("patient_visit_report"), A::User, {P::VIEW_PATIENT_VISIT},
         CLINIVERON_REPORT(patientVisitReport, ReportType::HTML)},
        {POST, QStringLiteral("patient_visit_report_as_pdf"), A::User, {P::VIEW_PATIENT_VISIT},
         CLINIVERON_REPORT(patientVisitReport, ReportType::PDF)},
        {POST, QStringLiteral("patient_visit_report_as_print_file"), A::User, {P::VIEW_PATIENT_VISIT},
         CLINIVERON_REPORT(patientVisitReport, ReportType::PRINT_FILE)},
        {POST, QStringLiteral("patients_count"), A::User, {P::SEARCH_PATIENT}, CLINIVERON_CALL(patientsCount)},
        {POST, QStringLiteral("patients_report"), A::User, {P::VIEW_PATIENTS},
         CLINIVERON_REPORT(patientsReport, ReportType::HTML)},
        {POST, QStringLiteral("patients_report_as_pdf"), A::User, {P::VIEW_PATIENTS},
         CLINIVERON_REPORT(patientsReport, ReportType::PDF)},
        {POST, QStringLiteral("patients_report_as_print_file"), A::User, {P::VIEW_PATIENTS},
         CLINIVERON_REPORT(patientsReport, ReportType::PRINT_FILE)},
        {POST, QStringLiteral("presets"), A::User, {}, CLINIVERON_CALL(presets)},
        {POST, QStringLiteral("remove_preset"), A::User, {}, CLINIVERON_CALL(removePreset)},
        {PUT, QStringLiteral("reset_password"), A::User, {P::RESET_PASSWORD}, CLINIVERON_CALL(resetPassword)},
        {POST, QStringLiteral("search_patient_visits"), A::User, {P::SEARCH_PATIENT_VISITS},
         CLINIVERON_CALL(searchPatientVisits)},
        {POST, QStringLiteral("search_patients"), A::User, {P::SEARCH_PATIENT}, CLINIVERON_CALL(searchPatients)},
        // The administrators only (checked inside): no privilege names the log.
        {POST, QStringLiteral("server_log"), A::User, {}, CLINIVERON_CALL(serverLog)},
        {POST, QStringLiteral("user_patient_visits"), A::User, {P::SEARCH_PATIENT_VISITS},
         CLINIVERON_CALL(userPatientVisits)},
        {POST, QStringLiteral("user_templates"), A::User, {}, CLINIVERON_CALL(userTemplates)},
        {POST, QStringLiteral("users"), A::User, {P::SEARCH_USER}, CLINIVERON_CALL(users)},
        {POST, QStringLiteral("users_with_minimum_info"), A::User, {}, CLINIVERON_CALL(usersWithMinimumInfo)},
    };
#undef CLINIVERON_CALL
#undef CLINIVERON_REPORT
    return table;
}

// Lists entries such as "GET check". It walks the same tables as handle, so the list cannot drift
// from what is answered.
QStringList StandInService::operations() const
{
    QStringList list;
    for (const QList<Operation>* table : operationTables()) {
        for (const Operation& operation : *table)
            list.append(QString::fromLatin1(operation.verb) + QLatin1Char(' ') + operation.path);
    }
    return list;
}

// The path is compared exactly and without the "rest/" that run puts in front of it for the log.
// The first entry that matches both path and verb is run.
StandInAnswer StandInService::handle(const QByteArray& verb, const QString& path, const QByteArray& body) const
{
    // Remembers that the path exists under another verb: a POST to "check" ends with 405, a path
    // in no table with 404. The search goes on after a wrong verb, as a later entry may have the
    // same path with the right one.
    bool pathKnown = false;
    for (const QList<Operation>* table : operationTables()) {
        for (const Operation& operation : *table) {
            if (operation.path != path)
                continue;
            pathKnown = true;
            if (operation.verb == verb)
                return run(operation, body);
        }
    }
    const int status = pathKnown ? 405 : 404;
    return StandInAnswer{status, QByteArrayLiteral("text/plain; charset=utf-8"),
                         pathKnown ? QByteArrayLiteral("Method not allowed") : QByteArrayLiteral("Not found"),
                         std::nullopt};
}

StandInAnswer StandInService::run(const Operation& operation, const QByteArray& body) const
{
    // For the log: never the body, which carries the credentials.
    const QString name = QString::fromLatin1(operation.verb) + QStringLiteral(" rest/") + operation.path;
    try {
        // Answered before the body is looked at, so this check works with an empty body and
        // without credentials.
        if (operation.access == Access::Open)
            return StandInAnswer::text(serverRunningText());

        std::shared_ptr<Payload> payload;
        // A body that cannot be decoded is the request's fault, so it is caught here and refused,
        // apart from the handling of the service's own failures below. The log gets the reason,
        // the client just the general code.
        try {
            payload = JsonCodec::decode<Payload>(body);
        } catch (const JsonCodec::JsonFormatException& failure) {
            logger()->info("{}: the request is no envelope ({})", name.toStdString(), failure.what());
            return StandInAnswer::refusal(ErrorCode::ERROR);
        }
        // Everything below dereferences the payload, so a decoding that yields no object has to
        // end here.
        if (!payload)
            return StandInAnswer::refusal(ErrorCode::ERROR);

        // Has to come before authenticate: login brings the password as typed, which would not
        // match the stored form that authenticate compares with.
        if (operation.access == Access::Login)
            return login(*payload);

        // authenticate sets this on each path that returns no user; the first value is just a
        // start.
        ErrorCode refusal = ErrorCode::ERROR;
        const std::shared_ptr<SystemUser> user = authenticate(*payload, refusal);
        if (!user)
            return StandInAnswer::refusal(refusal);
        const Caller caller{user};
        // One privilege of the list is enough. For edit_patient_visit this lets in a user who may
        // edit only his own visits; whose visit it is gets checked in the handler, which knows the
        // record.
        if (!operation.anyOf.isEmpty()) {
            const bool allowed = std::any_of(operation.anyOf.begin(), operation.anyOf.end(),
                                             [&caller](Privilege privilege) { return caller.may(privilege); });
            if (!allowed)
                return StandInAnswer::refusal(ErrorCode::NOT_AUTHORIZED);
        }
        // Handlers may change the payload in place, for example by clearing keys or normalising a
        // name, since it was decoded for this request alone.
        return operation.handler(*this, *payload, caller);
    } catch (const ValidationException& failure) {
        return StandInAnswer::refusal(codeOf(failure));
    } catch (const std::exception& failure) {
        // A key that the client chose for a new record and that is taken is
        // the request's fault, not the service's; no code names it.
        const auto* databaseFailure = dynamic_cast<const DatabaseException*>(&failure);
        // The cast gives null for an exception that is no DatabaseException, hence the pointer
        // test before each question to it. A failure that is neither a taken key nor a busy
        // database goes on to the error log below.
        if (databaseFailure != nullptr && databaseFailure->isKeyTaken()) {
            logger()->info("{}: a new record's key is taken", name.toStdString());
            return StandInAnswer::refusal(ErrorCode::ERROR);
        }
        // Refused before the client gives up on it; nothing was stored.
        if (databaseFailure != nullptr && databaseFailure->isBusy()) {
            logger()->warn("{}: the database stayed in use longer than a request may wait", name.toStdString());
            return StandInAnswer::refusal(ErrorCode::SERVER_BUSY);
        }
        // The failure's text goes to the log; the client gets the fixed text at the end of the
        // method.
        Logging::error(*logger(),
                       QStringLiteral("%1 failed: %2").arg(name, QString::fromLocal8Bit(failure.what())));
    } catch (...) {
        Logging::error(*logger(), QStringLiteral("%1 failed with an unknown failure").arg(name));
    }
    // Both general catch clauses arrive here once they have logged the failure.
    return StandInAnswer{500, QByteArrayLiteral("text/plain; charset=utf-8"),
                         QByteArrayLiteral("Internal server error"), std::nullopt};
}

// Returns the stored user, or null with the reason in refusal. The password in the payload has to
// be the stored form that login handed out, not the typed text. After a change of password the old
// form no longer matches, so the client has to send the new one from its next request on.
std::shared_ptr<SystemUser> StandInService::authenticate(const Payload& payload, ErrorCode& refusal) const
{
    const QString username = normalizedUsername(payload.username);
    if (username.isEmpty()) {
        refusal = ErrorCode::USERNAME_NOT_SPECIFIED;
        return nullptr;
    }
    if (!payload.password || payload.password->isEmpty()) {
        refusal = ErrorCode::PASSWORD_NOT_SPECIFIED;
        return nullptr;
    }
    std::shared_ptr<SystemUser> user = m_users.findByUsername(username);
    // An unknown name, a user without a password and a wrong password all get the same code, so
    // the answer does not tell which of them it was.
    if (!user || !user->password || !sameStoredForm(*payload.password, *user->password)) {
        refusal = ErrorCode::INVALID_USERNAME_OR_PASSWORD;
        return nullptr;
    }
    return user;
}

// ---- users ---------------------------------------------------------------------

StandInAnswer StandInService::login(Payload& payload) const
{
    // The checks and their codes follow those of authenticate; the difference is that the password
    // here is typed text, to be hashed with the stored salt.
    const QString username = normalizedUsername(payload.username);
    if (username.isEmpty())
        return StandInAnswer::refusal(ErrorCode::USERNAME_NOT_SPECIFIED);
    if (!payload.password || payload.password->isEmpty())
        return StandInAnswer::refusal(ErrorCode::PASSWORD_NOT_SPECIFIED);
    const std::shared_ptr<SystemUser> user = m_users.findByUsername(username);
    if (!user || !typedPasswordMatches(*payload.password, user->password))
        return StandInAnswer::refusal(ErrorCode::INVALID_USERNAME_OR_PASSWORD);
    // The answer carries the stored form: every later request sends it.
    return StandInAnswer::json(JsonCodec::encode(*user));
}

// Works on the caller's own id and ignores a user sent in the payload, so no one can reach another
// account through it. For another user's password there is resetPassword.
StandInAnswer StandInService::changePassword(Payload& payload, const Caller& caller) const
{
    if (!payload.newPassword || payload.newPassword->isEmpty())
        return StandInAnswer::refusal(ErrorCode::PASSWORD_NOT_SPECIFIED);
    // The client sends the new stored form; a typed password stored as it
    // stands would be kept in clear and would never log in again.
    if (!isStoredForm(*payload.newPassword))
        return StandInAnswer::refusal(ErrorCode::ERROR);
    m_users.updatePassword(caller.id(), *payload.newPassword);
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::addUser(Payload& payload, const Caller&) const
{
    if (!payload.systemUser)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    // A reference into the payload: the changes below are made on the very record that is
    // inserted.
    SystemUser& user = *payload.systemUser;
    // A new user gets a new key, whatever key the client sent.
    user.systemUserId.reset();
    // Done ahead of validate and of the lookup, so that " Ali " and "ali" count as the same name.
    // An absent name is left absent for validate to judge.
    if (user.username)
        user.username = normalizedUsername(user.username);
    // The typed password is checked, then only its stored form is kept.
    user.validate();
    // The lookups and the insert share one transaction, and both refusals below leave before the
    // commit. The dereferences of name, group and password rely on validate having thrown if one
    // was missing.
    DatabaseTransaction transaction(m_container.connection());
    if (m_users.findByUsername(*user.username))
        return StandInAnswer::refusal(ErrorCode::USERNAME_ALREADY_EXIST);
    if (!m_users.groupExists(*user.systemGroupId))
        return StandInAnswer::refusal(ErrorCode::GROUP_REQUIRED);
    // Must follow validate: hashed earlier, the text under the password rules would be the
    // 48-character stored form and not what was typed.
    user.password = Utilities::hashText(*user.password);
    user.lastUpdateDate = QDateTime::currentDateTime();
    m_users.insert(user);
    transaction.commit();
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::editUser(Payload& payload, const Caller&) const
{
    if (!payload.systemUser || !payload.systemUser->systemUserId)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    SystemUser& user = *payload.systemUser;
    DatabaseTransaction transaction(m_container.connection());
    // Needed for two things: to refuse an unknown id, and to supply the password that is kept.
    const std::shared_ptr<SystemUser> stored = m_users.findById(*user.systemUserId);
    if (!stored)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    if (user.username)
        user.username = normalizedUsername(user.username);
    // The password is changed only by change_password and reset_password.
    user.password = stored->password;
    user.validate();
    // Finding the name is no conflict if it is the user's own. When user 7 is saved with his name
    // unchanged, the lookup returns user 7 and the edit goes on; if it returns user 9, the name is
    // taken.
    const std::shared_ptr<SystemUser> sameName = m_users.findByUsername(*user.username);
    if (sameName && sameName->systemUserId != user.systemUserId)
        return StandInAnswer::refusal(ErrorCode::USERNAME_ALREADY_EXIST);
    if (!m_users.groupExists(*user.systemGroupId))
        return StandInAnswer::refusal(ErrorCode::GROUP_REQUIRED);
    m_users.update(user);
    transaction.commit();
    return StandInAnswer::nothing();
}

// Unlike changePassword, this takes the typed text and hashes it here. The target is the user
// named in the payload, of whom just the id is used.
StandInAnswer StandInService::resetPassword(Payload& payload, const Caller&) const
{
    if (!payload.systemUser || !payload.systemUser->systemUserId)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    // The new password as typed by the administrator, under the user rules.
    if (!payload.newPassword || AbstractModel::isBlank(*payload.newPassword))
        return StandInAnswer::refusal(ErrorCode::PASSWORD_NOT_SPECIFIED);
    // The order of the tests picks the code: blanks only are reported as not specified, "ab c"
    // with 4 characters as too short, and "abc def" with 7 characters as not valid because of its
    // space.
    if (payload.newPassword->size() < 6)
        return StandInAnswer::refusal(ErrorCode::PASSWORD_LENGTH_NOT_VALID);
    if (payload.newPassword->contains(QLatin1Char(' ')))
        return StandInAnswer::refusal(ErrorCode::PASSWORD_NOT_VALID);
    DatabaseTransaction transaction(m_container.connection());
    // Refuses an id that no stored user has, inside the same transaction as the update, so that
    // the client is not told of a success that changed nobody.
    if (!m_users.findById(*payload.systemUser->systemUserId))
        return StandInAnswer::refusal(ErrorCode::ERROR);
    m_users.updatePassword(*payload.systemUser->systemUserId, Utilities::hashText(*payload.newPassword));
    transaction.commit();
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::users(Payload&, const Caller&) const
{
    QList<std::shared_ptr<SystemUser>> all = m_users.all();
    // Clears the passwords in the records just read and not in the database, as no update follows.
    // It has to happen before the encoding, or the stored forms would be sent.
    for (const std::shared_ptr<SystemUser>& user : all)
        user->password.reset();
    return StandInAnswer::json(encodeList(all));
}

StandInAnswer StandInService::usersWithMinimumInfo(Payload&, const Caller&) const
{
    QList<std::shared_ptr<SystemUser>> minimum;
    for (const std::shared_ptr<SystemUser>& user : m_users.all()) {
        // A new record with three copied fields, rather than the stored one with fields removed: a
        // field added to SystemUser later stays out until it is copied here. Users need no
        // privilege for this list, so each addition deserves thought.
        auto entry = std::make_shared<SystemUser>();
        entry->systemUserId = user->systemUserId;
        entry->name = user->name;
        entry->systemGroupId = user->systemGroupId;
        minimum.append(entry);
    }
    return StandInAnswer::json(encodeList(minimum));
}

StandInAnswer StandInService::assistantDoctorIds(Payload&, const Caller&) const
{
    // Nothing records which doctors an assistant works for: every doctor.
    return StandInAnswer::json(encodeIds(m_users.idsOfGroup(value(Group::DOCTOR))));
}

StandInAnswer StandInService::serverLog(Payload&, const Caller& caller) const
{
    if (!caller.isAdministrator())
        return StandInAnswer::refusal(ErrorCode::NOT_AUTHORIZED);
    // Builds a JSON array with one Base64 string for each log file that can be opened, in the
    // order of m_logFiles. Base64 has neither quotes nor backslashes, so the strings need no
    // escaping.
    QByteArray text = "[";
    bool first = true;
    for (const QString& path : m_logFiles) {
        QFile file(path);
        // A file that cannot be opened is skipped, so a position in the answer does not tell which
        // file it is. If no file opens, the answer is "[]".
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The flag, rather than the loop's position, decides on the comma, because files may be
        // skipped: if the first of three fails to open, the second still starts the array without
        // one.
        if (!first)
            text += ',';
        first = false;
        text += '"' + file.readAll().toBase64() + '"';
    }
    return StandInAnswer::json(text + ']');
}

// ---- settings, presets, templates ---------------------------------------------

StandInAnswer StandInService::applicationSettings(Payload&, const Caller&) const
{
    // The null pointer stands for a search without criteria. oneRecord then sends the first row,
    // or null if there is none.
    const SettingsDAO::RecordList found = DataAccessObject::instanceOf<SettingsDAO>(m_container)->find(nullptr);
    // The synchronisation password stays on the main computer.
    for (const std::shared_ptr<Settings>& settings : found)
        settings->synchronizationPassword.reset();
    return oneRecord(found);
}

StandInAnswer StandInService::editApplicationSettings(Payload& payload, const Caller&) const
{
    if (!payload.applicationSettings)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    const std::shared_ptr<SettingsDAO> dao = DataAccessObject::instanceOf<SettingsDAO>(m_container);
    DatabaseTransaction transaction(m_container.connection());
    // Read inside the transaction, because the row gives the key and perhaps the password for the
    // change below.
    const SettingsDAO::RecordList stored = dao->find(nullptr);
    // This operation edits and does not create: without a stored row there is nothing to change.
    if (stored.isEmpty())
        return StandInAnswer::refusal(ErrorCode::ERROR);
    Settings& settings = *payload.applicationSettings;
    // The practice has one settings row, whatever key the client sends.
    settings.settingsId = stored.first()->settingsId;
    // A client never sees the synchronisation password (above), so it never
    // sends it: keep the stored one.
    if (!settings.synchronizationPassword)
        settings.synchronizationPassword = stored.first()->synchronizationPassword;
    // The time that the client sent is discarded. validate comes after all these replacements, so
    // the rules judge the record in the form in which it goes to the DAO.
    settings.lastUpdateDate.reset();
    settings.validate();
    dao->change(settings);
    transaction.commit();
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::presets(Payload& payload, const Caller&) const
{
    // The pointer is null when the request brings no search, which find takes as it does in
    // applicationSettings.
    return StandInAnswer::json(
        encodeList(DataAccessObject::instanceOf<PresetDAO>(m_container)->find(payload.presetSearch.get())));
}

StandInAnswer StandInService::addPreset(Payload& payload, const Caller& caller) const
{
    // A preset takes precedence: if the request carries a template as well, the template is not
    // looked at.
    if (payload.preset) {
        payload.preset->validate();
        DataAccessObject::instanceOf<PresetDAO>(m_container)->save(*payload.preset);
        return StandInAnswer::nothing();
    }
    if (payload.template_) {
        // The table admits every user to this path because of the presets, so the privilege for
        // templates has to be tested here.
        if (!caller.may(Privilege::EDIT_TEMPLATES))
            return StandInAnswer::refusal(ErrorCode::NOT_AUTHORIZED);
        Template& entry = *payload.template_;
        // Without a key, save stores a new template. It also has to put the new key into the
        // record, as setTemplateOwner reads it below.
        entry.templateId.reset();
        entry.validate();
        // The template and its owner are stored together or not at all. A template without an
        // owner would be in no user's list, since userTemplates picks by owner.
        DatabaseTransaction transaction(m_container.connection());
        DataAccessObject::instanceOf<TemplateDAO>(m_container)->save(entry);
        m_users.setTemplateOwner(*entry.templateId, caller.id());
        transaction.commit();
        return StandInAnswer::nothing();
    }
    return StandInAnswer::refusal(ErrorCode::ERROR);
}

StandInAnswer StandInService::removePreset(Payload& payload, const Caller&) const
{
    if (!payload.preset || !payload.preset->presetId)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    // Just the one kind of failure is answered here. Others are thrown again unchanged and reach
    // run, which still tells a busy database from the rest.
    try {
        DataAccessObject::instanceOf<PresetDAO>(m_container)->remove(*payload.preset);
    } catch (const DatabaseException& failure) {
        // A preset that records still name is the request's fault: the main
        // computer refuses it with its general code, as no code names it.
        if (!failure.isStillReferredTo())
            throw;
        return StandInAnswer::refusal(ErrorCode::ERROR);
    }
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::userTemplates(Payload& payload, const Caller& caller) const
{
    const std::shared_ptr<TemplateDAO> dao = DataAccessObject::instanceOf<TemplateDAO>(m_container);
    // Nothing is written; the transaction makes the set of owned keys and the templates come from
    // the same state of the database.
    DatabaseTransaction transaction(m_container.connection(), DatabaseTransaction::Mode::Deferred);
    const QSet<qint64> owned = m_users.templatesOf(caller.id());
    TemplateDAO::RecordList mine;
    // The search runs over the templates of all users, and the loop then keeps the caller's own.
    for (const std::shared_ptr<Template>& entry : dao->find(payload.templateSearch.get())) {
        if (entry->templateId && owned.contains(*entry->templateId))
            mine.append(entry);
    }
    transaction.commit();
    return StandInAnswer::json(encodeList(mine));
}

StandInAnswer StandInService::editTemplates(Payload& payload, const Caller& caller) const
{
    if (!payload.systemUser)
        return StandInAnswer::refusal(ErrorCode::ERROR);
    const std::shared_ptr<TemplateDAO> dao = DataAccessObject::instanceOf<TemplateDAO>(m_container);
    DatabaseTransaction transaction(m_container.connection());
    // A user changes and removes his own templates only; one refusal stores
    // nothing of the request.
    for (const std::shared_ptr<Template>& entry : payload.systemUser->templates.value_or(TemplateDAO::RecordList())) {
        if (!entry)
            continue;
        // The outer optional is empty when no such template is stored, the inner one when it is
        // stored but has no owner. The two must not be mixed up: the first case leads to a new
        // template, the second to a refusal.
        const std::optional<std::optional<qint64>> owner =
            entry->templateId ? m_users.templateOwner(*entry->templateId) : std::nullopt;
        entry->validate();
        // A template that is not stored yet becomes the caller's. save has to leave a key in the
        // entry, as the next line reads it.
        if (!owner) {
            dao->save(*entry);
            m_users.setTemplateOwner(*entry->templateId, caller.id());
        } else if (*owner == caller.id()) {
            entry->lastUpdateDate.reset();
            dao->change(*entry);
        } else {
            // Leaves without the commit, so templates already saved or changed in this loop are
            // dropped along with the rest.
            return StandInAnswer::refusal(ErrorCode::NOT_AUTHORIZED);
        }
    }
    // Removals follow the changes, so a stored template named in both lists ends up removed.
    for (const std::shared_ptr<Template>& entry :
         payload.systemUser->templatesToDelete.value_or(TemplateDAO::RecordList())) {
        if (!entry || !entry->templateId)
            continue;
        const std::optional<std::optional<qint64>> owner = m_users.templateOwner(*entry->templateId);
        // A template that is no longer there counts as removed, so the same request can be sent
        // twice without a refusal.
        if (!owner)
            continue;
        if (*owner != caller.id())
            return StandInAnswer::refusal(ErrorCode::NOT_AUTHORIZED);
        dao->remove(*entry);
    }
    transaction.commit();
    return StandInAnswer::nothing();
}

// ---- patients ------------------------------------------------------------------

StandInAnswer StandInService::searchPatients(Payload& payload, const Caller&) const
{
    // Serves both search_patients and find_patient_for_selection. Without a search in the request,
    // find gets a null pointer.
    return StandInAnswer::json(
        encodeList(DataAccessObject::instanceOf<PatientDAO>(m_container)->find(payload.patientSearch.get())));
}

StandInAnswer StandInService::patient(Payload& payload, const Caller&) const
{
    // The key is required so that this lookup cannot turn into a general search. The whole search
    // goes to find, so further criteria sent by the client are passed along too.
    if (!payload.patientSearch || !payload.patientSearch->patientId)
        return StandInAnswer::refusal(ErrorCode::PATIENT_NOT_SUBMITTED);
    return oneRecord(DataAccessObject::instanceOf<PatientDAO>(m_container)->find(payload.patientSearch.get()));
}

StandInAnswer StandInService::patientsCount(Payload&, const Caller&) const
{
    // The body is a bare number such as 42, which is a complete JSON value.
    return StandInAnswer::json(QByteArray::number(DataAccessObject::instanceOf<PatientDAO>(m_container)->patientsCount()));
}

StandInAnswer StandInService::addPatient(Payload& payload, const Caller&) const
{
    if (!payload.patient)
        return StandInAnswer::refusal(ErrorCode::PATIENT_NOT_SUBMITTED);
    // The main computer gives the keys and the times.
    payload.patient->patientId.reset();
    payload.patient->creationDate.reset();
    payload.patient->lastUpdateDate.reset();
    // Checked after the resets, so the rules see the record as it will be saved; a broken rule
    // throws before anything is stored.
    validateReceived(*payload.patient);
    DataAccessObject::instanceOf<PatientDAO>(m_container)->save(*payload.patient);
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::editPatient(Payload& payload, const Caller&) const
{
    if (!payload.patient || !payload.patient->patientId)
        return StandInAnswer::refusal(ErrorCode::PATIENT_NOT_SUBMITTED);
    const std::shared_ptr<PatientDAO> dao = DataAccessObject::instanceOf<PatientDAO>(m_container);
    DatabaseTransaction transaction(m_container.connection());
    // A fresh search with the key alone. It proves that the patient exists before the change, so
    // an unknown key is refused instead of being answered as a success.
    PatientSearch search;
    search.patientId = payload.patient->patientId;
    if (dao->find(&search).isEmpty())
        return StandInAnswer::refusal(ErrorCode::PATIENT_NOT_SUBMITTED);
    payload.patient->lastUpdateDate.reset();
    validateReceived(*payload.patient);
    dao->change(*payload.patient);
    transaction.commit();
    return StandInAnswer::nothing();
}

// ---- visits and investigations ---------------------------------------------------

StandInAnswer StandInService::searchPatientVisits(Payload& payload, const Caller&) const
{
    return StandInAnswer::json(encodeList(
        DataAccessObject::instanceOf<PatientVisitDAO>(m_container)->find(payload.patientVisitSearch.get())));
}

StandInAnswer StandInService::userPatientVisits(Payload& payload, const Caller& caller) const
{
    const std::shared_ptr<PatientVisitDAO> dao = DataAccessObject::instanceOf<PatientVisitDAO>(m_container);
    DatabaseTransaction transaction(m_container.connection(), DatabaseTransaction::Mode::Deferred);
    // The visits that setVisitOwner recorded for the caller. Both reads are in one transaction, so
    // a visit and its owner are seen in the same state.
    const QSet<qint64> recorded = m_users.visitsOf(caller.id());
    PatientVisitDAO::RecordList mine;
    for (const std::shared_ptr<PatientVisit>& visit : dao->find(payload.patientVisitSearch.get())) {
        if (visit->patientVisitId && recorded.contains(*visit->patientVisitId))
            mine.append(visit);
    }
    transaction.commit();
    return StandInAnswer::json(encodeList(mine));
}

StandInAnswer StandInService::patientVisit(Payload& payload, const Caller&) const
{
    // As in patient, a lookup without a key is refused rather than run as a general search.
    if (!payload.patientVisitSearch || !payload.patientVisitSearch->patientVisitId)
        return StandInAnswer::refusal(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED);
    return oneRecord(
        DataAccessObject::instanceOf<PatientVisitDAO>(m_container)->find(payload.patientVisitSearch.get()));
}

StandInAnswer StandInService::addPatientVisit(Payload& payload, const Caller& caller) const
{
    if (!payload.patientVisit)
        return StandInAnswer::refusal(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED);
    PatientVisit& visit = *payload.patientVisit;
    DatabaseTransaction transaction(m_container.connection());
    // A visit of no stored patient would be kept without an owner of its data.
    PatientSearch patientSearch;
    patientSearch.patientId = visit.patientId;
    // The absent id is tested first: without it the search would have no criterion and could find
    // patients that have nothing to do with the visit.
    if (!visit.patientId || DataAccessObject::instanceOf<PatientDAO>(m_container)->find(&patientSearch).isEmpty())
        return StandInAnswer::refusal(ErrorCode::PATIENT_NOT_SUBMITTED);
    visit.patientVisitId.reset();
    visit.lastUpdateDate.reset();
    validateReceived(visit);
    DataAccessObject::instanceOf<PatientVisitDAO>(m_container)->save(visit);
    // save has to have filled in the visit's key by now. The owner recorded here later decides
    // whether a user may edit the visit as his own and whether it is in his list, so it is stored
    // in the same transaction.
    m_users.setVisitOwner(*visit.patientVisitId, caller.id());
    transaction.commit();
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::editPatientVisit(Payload& payload, const Caller& caller) const
{
    if (!payload.patientVisit || !payload.patientVisit->patientVisitId)
        return StandInAnswer::refusal(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED);
    PatientVisit& visit = *payload.patientVisit;
    DatabaseTransaction transaction(m_container.connection());
    // Two levels again: an empty outer optional means that the visit does not exist, an empty
    // inner one that no owner is recorded. The owner comes from the database and not from the
    // request.
    const std::optional<std::optional<qint64>> owner = m_users.visitOwner(*visit.patientVisitId);
    if (!owner)
        return StandInAnswer::refusal(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED);
    const bool own = *owner == caller.id();
    // EDIT_PATIENT_VISIT covers every visit, EDIT_OWN_PATIENT_VISIT just those of the caller. With
    // only the latter, user 3 may edit a visit recorded for 3 but not one recorded for 5 or one
    // without an owner.
    if (!caller.may(Privilege::EDIT_PATIENT_VISIT) && !(own && caller.may(Privilege::EDIT_OWN_PATIENT_VISIT)))
        return StandInAnswer::refusal(ErrorCode::NOT_AUTHORIZED);
    visit.lastUpdateDate.reset();
    validateReceived(visit);
    DataAccessObject::instanceOf<PatientVisitDAO>(m_container)->change(visit);
    transaction.commit();
    return StandInAnswer::nothing();
}

StandInAnswer StandInService::investigation(Payload& payload, const Caller&) const
{
    // A missing key is answered with the code for missing search criteria, unlike the patient and
    // visit lookups, which have codes of their own.
    if (!payload.investigationSearch || !payload.investigationSearch->investigationId)
        return StandInAnswer::refusal(ErrorCode::NO_SEARCH_CRITERIA_SUBMITTED);
    return oneRecord(
        DataAccessObject::instanceOf<InvestigationDAO>(m_container)->find(payload.investigationSearch.get()));
}

StandInAnswer StandInService::investigationIds(Payload& payload, const Caller&) const
{
    // Sends the keys alone; a client fetches a single record through investigation.
    return StandInAnswer::json(
        encodeIds(DataAccessObject::instanceOf<InvestigationDAO>(m_container)->ids(payload.investigationSearch.get())));
}

// ---- reports and backup ------------------------------------------------------------

StandInAnswer StandInService::patientProfileReport(Payload& payload, ReportType type) const
{
    if (!payload.patientSearch || !payload.patientSearch->patientId)
        return StandInAnswer::refusal(ErrorCode::PATIENT_NOT_SUBMITTED);
    // The descriptor lives on the stack, which is enough because report finishes with it before
    // returning.
    PatientProfileReport descriptor;
    descriptor.patient_id.value = payload.patientSearch->patientId;
    return report(descriptor, type);
}

StandInAnswer StandInService::patientVisitReport(Payload& payload, ReportType type) const
{
    if (!payload.patientVisitSearch || !payload.patientVisitSearch->patientVisitId)
        return StandInAnswer::refusal(ErrorCode::PATIENT_VISIT_NOT_SUBMITTED);
    PatientVisitReport descriptor;
    descriptor.patient_visit_id.value = payload.patientVisitSearch->patientVisitId;
    return report(descriptor, type);
}

StandInAnswer StandInService::patientsReport(Payload& payload, ReportType type) const
{
    // The client's descriptor is used with the parameters it brings; without one, a default
    // descriptor stands in.
    if (payload.patientsReport)
        return report(*payload.patientsReport, type);
    return report(PatientsReport(), type);
}

StandInAnswer StandInService::report(const AbstractReport& descriptor, ReportType type) const
{
    const SettingsDAO::RecordList settings = DataAccessObject::instanceOf<SettingsDAO>(m_container)->find(nullptr);
    // Falls back to English in three cases: no settings row, a row without a language, and a value
    // that matches no Language.
    const Language language =
        Enums::fromValue<Language>(settings.isEmpty() ? std::nullopt : settings.first()->language)
            .value_or(Language::ENGLISH);
    // All three forms start from this one filled report. The template is chosen by the
    // descriptor's name, so the name has to match a template resource.
    const FilledReport filled =
        ReportUtilities::fillTemplate(FilledReport::templateResource(descriptor.name()), m_container.connection(),
                                      reportParameters(descriptor, language));
    // The print file is made in memory, so it is answered before a temporary folder is created.
    if (type == ReportType::PRINT_FILE)
        return StandInAnswer::bytes(filled.toPrintFile(), QByteArrayLiteral("application/octet-stream"));

    // The QTemporaryDir deletes its folder when its last owner lets go of it. The bytes therefore
    // have to be read while it is still held, which the return statements below do before the
    // locals are destroyed.
    std::shared_ptr<QTemporaryDir> folder = ReportFile::makeTemporaryFolder(descriptor.name());
    const QString path = folder->filePath(descriptor.name() + QLatin1Char('.') + value(type));
    if (type == ReportType::PDF) {
        ReportDocument::writePdf(filled, path);
        return StandInAnswer::bytes(readFile(path), QByteArrayLiteral("application/pdf"));
    }
    QFile page(path);
    // write may just fill a buffer, so flush is part of the test: it brings out a failure, such as
    // a full disk, that would otherwise show up too late.
    if (!page.open(QIODevice::WriteOnly) || page.write(filled.html.toUtf8()) < 0 || !page.flush())
        throw std::runtime_error("A report page could not be written");
    // Closed before compressReport works on the file, so that the page is complete on disk.
    page.close();
    // The ownership of the folder moves into the ReportFile, and the local pointer is empty from
    // here on; path is a separate string and stays usable. archive has to live until its file has
    // been read.
    const ReportFile archive = ReportUtilities::compressReport(ReportFile(std::move(folder), path));
    return StandInAnswer::bytes(readFile(archive.filePath()), QByteArrayLiteral("application/octet-stream"));
}

StandInAnswer StandInService::backup(Payload&, const Caller&) const
{
    const SettingsDAO::RecordList settings = DataAccessObject::instanceOf<SettingsDAO>(m_container)->find(nullptr);
    // The tests run from left to right, so the row is known to exist before its location is read,
    // and the location before its text.
    if (settings.isEmpty() || !settings.first()->backupLocation ||
        AbstractModel::isBlank(*settings.first()->backupLocation))
        return StandInAnswer::refusal(ErrorCode::BACKUP_LOCATION_REQUIRED);
    // A relative folder is taken from the folder of the stand-in's database.
    const QDir base = QFileInfo(m_container.databasePath()).absoluteDir();
    // absoluteFilePath leaves an absolute path as it is and puts a relative one under base: with
    // the database in /data, "copies" becomes /data/copies.
    const QDir folder(base.absoluteFilePath(*settings.first()->backupLocation));
    // The folder is not created here; a location that is missing is reported to the client.
    if (!folder.exists())
        return StandInAnswer::refusal(ErrorCode::BACKUP_LOCATION_DOES_NOT_EXIST);
    // The name holds the day and no time, so two backups on the same day are given the same path.
    const QString path = folder.absoluteFilePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                                 QLatin1Char('.') + backupExtension);
    DataAccessObject::instanceOf<DatabaseDAO>(m_container)->backup(path);
    return StandInAnswer::nothing();
}
