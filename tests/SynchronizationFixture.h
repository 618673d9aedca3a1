#pragma once

// What the synchronisation tests share: the main computer's stand-in over a
// database of its own, records of the fifteen synchronised tables put
// straight into a database under chosen keys, a snapshot of those tables to
// compare two databases by, and a client that records its requests.

#include "MainComputerStandIn.h"

#include "bean/ApplicationState.h"
#include "database/SpringConfiguration.h"
#include "database/dao/AllergyDAO.h"
#include "database/dao/ApplicationInformationDAO.h"
#include "database/dao/ComplaintDAO.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/DiagnosisDAO.h"
#include "database/dao/InvestigationDAO.h"
#include "database/dao/InvestigationFileDAO.h"
#include "database/dao/MedicalProblemDAO.h"
#include "database/dao/MedicationDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientFileDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PrescriptionDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/dao/TreatmentDAO.h"
#include "database/serialization/JsonCodec.h"
#include "operation/SendingToServerAppender.h"
#include "utility/Logging.h"
#include "webservice/Payload.h"
#include "webservice/client/SynchronizationWebServiceClient.h"
#include "webservice/client/WebServiceClient.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace SynchronizationFixture {

// One fixed instant for all records, so two separately built copies of a record are equal. It
// falls on a whole second, so a date form that drops the milliseconds still gives the same value
// back.
inline const QDateTime changed = QDateTime::fromMSecsSinceEpoch(1700000000000);

// ---- records under chosen keys ----------------------------------------------------

inline std::shared_ptr<Template> templateRecord(qint64 id, const QString& text = QStringLiteral("a template"))
{
    auto made = std::make_shared<Template>();
    made->templateId = id;
    made->templateType = QStringLiteral("Treatment");
    made->text = text;
    made->lastUpdateDate = changed;
    return made;
}

inline std::shared_ptr<Patient> patientRecord(qint64 id, const QString& name)
{
    auto made = std::make_shared<Patient>();
    made->patientId = id;
    made->name = name;
    made->gender = QStringLiteral("Female");
    made->creationDate = changed;
    made->lastUpdateDate = changed;
    return made;
}

// The patient's key is taken as given; nothing here checks that such a patient exists, so the
// caller stores the patient before the visit or in front of it in the same list.
inline std::shared_ptr<PatientVisit> visitRecord(qint64 id, qint64 patientId)
{
    auto made = std::make_shared<PatientVisit>();
    made->patientVisitId = id;
    made->patientId = patientId;
    made->visitDate = changed;
    made->visitCreationDate = changed;
    made->temperature = 37;
    made->lastUpdateDate = changed;
    return made;
}

inline std::shared_ptr<InvestigationFile> investigationFileRecord(qint64 id, qint64 investigationId)
{
    auto made = std::make_shared<InvestigationFile>();
    made->investigationFileId = id;
    made->investigationId = investigationId;
    made->fileName = QStringLiteral("scan %1.png").arg(id);
    // The explicit length of 6 keeps the zero byte: without it the literal would end after its
    // first four bytes. The key's digits follow, so each file has content of its own; key 7 gives
    // seven bytes ending in "7".
    made->file = QByteArray("\x89PNG\0\x01", 6) + QByteArray::number(id);
    made->lastUpdateDate = changed;
    return made;
}

inline std::shared_ptr<PatientFile> patientFileRecord(qint64 id, qint64 patientId)
{
    auto made = std::make_shared<PatientFile>();
    made->patientFileId = id;
    made->patientId = patientId;
    made->fileTitle = QStringLiteral("Referral");
    made->fileName = QStringLiteral("referral %1.pdf").arg(id);
    // Here too the length keeps the zero byte, which would otherwise be cut off and leave five
    // bytes. Key 12 gives eight bytes, with the zero standing between the "%PDF-" and the "12".
    made->file = QByteArray("%PDF-\0", 6) + QByteArray::number(id);
    made->lastUpdateDate = changed;
    return made;
}

// A patient with one of every record that belongs to a patient: keys from
// base to base + 14, the visit's items owned by the visit.
inline QList<std::shared_ptr<AbstractModel>> patientWithEverything(qint64 base, const QString& name)
{
    // With base 100 the patient is 100, the visit 101, the investigation 106, its two files 107
    // and 108, the diagnosis 109 and the patient file 112. Bases for several patients must lie at
    // least two apart: 100 and 101 would both claim investigation file 108.
    const qint64 patientId = base;
    const qint64 visitId = base + 1;
    auto problem = std::make_shared<MedicalProblem>();
    problem->medicalProblemId = base + 2;
    problem->patientId = patientId;
    // The preset keys 77 to 82 differ from field to field, so a value that lands in the wrong
    // column shows up in a comparison. No preset records are made here to go with them.
    problem->medicalProblemPresetId = 77;
    problem->startDate = changed;
    problem->lastUpdateDate = changed;
    auto medication = std::make_shared<Medication>();
    medication->medicationId = base + 3;
    medication->patientId = patientId;
    medication->medicationPresetId = 78;
    medication->notes = QStringLiteral("twice a day");
    medication->lastUpdateDate = changed;
    auto allergy = std::make_shared<Allergy>();
    allergy->allergyId = base + 4;
    allergy->patientId = patientId;
    allergy->allergyType = QStringLiteral("Food");
    allergy->allergyPresetId = 79;
    allergy->lastUpdateDate = changed;
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintId = base + 5;
    complaint->patientId = patientId;
    complaint->patientVisitId = visitId;
    complaint->complaintPresetId = 80;
    complaint->lastUpdateDate = changed;
    auto investigation = std::make_shared<Investigation>();
    investigation->investigationId = base + 6;
    investigation->patientId = patientId;
    investigation->patientVisitId = visitId;
    investigation->investigationType = QStringLiteral("Radiology");
    investigation->name = QStringLiteral("Chest X-ray");
    investigation->creationDate = changed;
    investigation->lastUpdateDate = changed;
    auto diagnosis = std::make_shared<Diagnosis>();
    diagnosis->diagnosisId = base + 9;
    diagnosis->patientId = patientId;
    diagnosis->patientVisitId = visitId;
    diagnosis->diagnosisPresetId = 81;
    diagnosis->lastUpdateDate = changed;
    auto treatment = std::make_shared<Treatment>();
    treatment->treatmentId = base + 10;
    treatment->patientId = patientId;
    treatment->patientVisitId = visitId;
    treatment->treatmentDescription = QStringLiteral("Rest");
    treatment->lastUpdateDate = changed;
    auto prescription = std::make_shared<Prescription>();
    prescription->prescriptionId = base + 11;
    prescription->patientId = patientId;
    prescription->patientVisitId = visitId;
    prescription->medicinePresetId = 82;
    // 2.5 has an exact binary form, so it can pass through text or a wider number type without a
    // rounding difference.
    prescription->medicineConcentration = 2.5f;
    prescription->dispense = 20;
    prescription->lastUpdateDate = changed;
    // The order matters to store(): the patient comes before all that points to it, the visit
    // before its items, and the investigation before its two files.
    return {patientRecord(patientId, name),
            visitRecord(visitId, patientId),
            problem,
            medication,
            allergy,
            complaint,
            investigation,
            investigationFileRecord(base + 7, base + 6),
            investigationFileRecord(base + 8, base + 6),
            diagnosis,
            treatment,
            prescription,
            patientFileRecord(base + 12, patientId)};
}

// Inserts or updates the records under their own keys, owners first.
inline void store(SpringConfiguration& container, const QList<std::shared_ptr<AbstractModel>>& records)
{
    // The whole list goes over in one call and in the caller's order; nothing here sorts it.
    DataAccessObject::instanceOf<DatabaseDAO>(container)->copy(records);
}

// A list of pointers to one record type does not convert to a list of base pointers, so this
// overload builds one. The new list shares the same record objects. The inner call picks the plain
// function above, which wins over the template for that exact type, so this does not call itself.
template <class R>
void store(SpringConfiguration& container, const QList<std::shared_ptr<R>>& records)
{
    QList<std::shared_ptr<AbstractModel>> models(records.cbegin(), records.cend());
    store(container, models);
}

// ---- snapshot ------------------------------------------------------------------------

// The JSON form of every record of the synchronised tables, by table, in
// key order. The synchronisation password never leaves the main computer, so
// it is left out of the comparison, and so is the application information:
// its version row belongs to each database file and is never copied.
using Snapshot = QMap<QString, QList<QByteArray>>;

template <class Dao>
void addTable(Snapshot& snapshot, SpringConfiguration& container, const QString& table)
{
    typename Dao::RecordList records = DataAccessObject::instanceOf<Dao>(container)->find(nullptr);
    // Sorting by key takes the order of the rows out of the comparison; two databases filled in a
    // different order still give equal lists.
    std::sort(records.begin(), records.end(),
              [](const auto& left, const auto& right) { return left->id() < right->id(); });
    // Looking the table up creates its entry even when there are no records, so an empty table
    // appears as an empty list and not as a missing key.
    QList<QByteArray>& forms = snapshot[table];
    for (const auto& record : records) {
        // The branch is compiled for the settings alone, so the other record types need no such
        // member. The password is cleared before encoding; otherwise it would make the main
        // computer's snapshot differ from a client's.
        if constexpr (std::is_same_v<typename Dao::Record, Settings>)
            record->synchronizationPassword.reset();
        forms.append(JsonCodec::encode(*record));
    }
}

// A table left out of this list is not compared at all, so a newly synchronised table needs its
// line here. The names serve as map keys and tell which table differs.
inline Snapshot snapshot(SpringConfiguration& container)
{
    Snapshot taken;
    addTable<SettingsDAO>(taken, container, QStringLiteral("settings"));
    addTable<TemplateDAO>(taken, container, QStringLiteral("template"));
    addTable<PatientDAO>(taken, container, QStringLiteral("patient"));
    addTable<MedicalProblemDAO>(taken, container, QStringLiteral("medical_problem"));
    addTable<MedicationDAO>(taken, container, QStringLiteral("medication"));
    addTable<AllergyDAO>(taken, container, QStringLiteral("allergy"));
    addTable<PatientVisitDAO>(taken, container, QStringLiteral("patient_visit"));
    addTable<ComplaintDAO>(taken, container, QStringLiteral("complaint"));
    addTable<InvestigationDAO>(taken, container, QStringLiteral("investigation"));
    addTable<InvestigationFileDAO>(taken, container, QStringLiteral("investigation_file"));
    addTable<DiagnosisDAO>(taken, container, QStringLiteral("diagnosis"));
    addTable<TreatmentDAO>(taken, container, QStringLiteral("treatment"));
    addTable<PrescriptionDAO>(taken, container, QStringLiteral("prescription"));
    addTable<PatientFileDAO>(taken, container, QStringLiteral("patient_file"));
    return taken;
}

// The list is taken by value, so the caller's own order stays as it was.
inline QList<qint64> sorted(QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The keys of one table, ascending.
template <class Dao>
QList<qint64> keys(SpringConfiguration& container)
{
    // Going through the base type makes the lookup of ids() start there, so a member of the same
    // name in a particular DAO cannot hide it.
    AbstractDAO<typename Dao::Record, typename Dao::Search, typename Dao::QueryType>& generic =
        *DataAccessObject::instanceOf<Dao>(container);
    return sorted(generic.ids());
}

// ---- the main computer --------------------------------------------------------------

// The test's set-up: the log into the folder, no crash reports, standalone
// mode (the settings come as the main computer holds them), and a running
// stand-in over a new database in the folder.
inline std::unique_ptr<MainComputerStandIn> startStandIn(const QString& folder)
{
    Logging::initialize(Logging::Options{folder + QStringLiteral("/logs.log"), 4 * 1024 * 1024, false});
    SendingToServerAppender::addressSource([] { return std::optional<QString>(); });
    ApplicationState::standaloneMode(true);
    MainComputerStandIn::Options options;
    // The path depends on the folder alone, so a test that needs a second, separate main computer
    // must pass another folder.
    options.databasePath = folder + QStringLiteral("/main-data");
    options.databaseKey = QByteArrayLiteral("stand-in test key");
    auto standIn = std::make_unique<MainComputerStandIn>(options);
    // A start that returns 0 counts as failed. Throwing here stops the test at the cause, and not
    // later at its first request.
    if (standIn->start() == 0)
        throw std::runtime_error("the stand-in did not start");
    return standIn;
}

// ---- the envelope ------------------------------------------------------------------

// The user name and stored password form that a login as the user answers.
inline std::pair<QString, QString> loginAs(const QString& baseAddress, const QString& username,
                                           const QString& typedPassword)
{
    WebServiceClient client(std::make_shared<const RestClient>(baseAddress, 10000));
    Payload login;
    login.username = username;
    login.password = typedPassword;
    const std::shared_ptr<SystemUser> user = client.login(login);
    // Both the user and its password must be in the answer; the check keeps the line below from
    // reading through a missing one.
    if (!user || !user->password)
        throw std::runtime_error("no user in the login answer");
    // The password comes from the answer and not from what was typed, while the name is handed
    // back as it was passed in.
    return {username, *user->password};
}

// The first search slot of the envelope that is set.
inline const AbstractSearch* searchOf(const Payload& payload)
{
    // The pointers still belong to the payload, so the result may be used only while the payload
    // lives. If several slots were set, the earliest in this list would win.
    const std::initializer_list<const AbstractSearch*> searches = {
        payload.applicationInformationSearch.get(), payload.applicationSettingsSearch.get(),
        payload.templateSearch.get(),               payload.patientSearch.get(),
        payload.medicalProblemSearch.get(),         payload.medicationSearch.get(),
        payload.allergySearch.get(),                payload.patientVisitSearch.get(),
        payload.complaintSearch.get(),              payload.investigationSearch.get(),
        payload.investigationFileSearch.get(),      payload.diagnosisSearch.get(),
        payload.treatmentSearch.get(),              payload.prescriptionSearch.get(),
        payload.patientFileSearch.get()};
    for (const AbstractSearch* search : searches) {
        if (search)
            return search;
    }
    // An envelope without a search, such as the one loginAs() builds, ends here.
    return nullptr;
}

// ---- a client that records its requests ------------------------------------------------

struct Request {
    QString path;                  // under "rest/synchronization/"
    // This and the limit stay empty when the envelope carries no search.
    std::optional<qint64> fromId;  // of the envelope's search
    std::optional<int> limit;
    std::optional<QString> username;
};

// Every request is recorded before it is sent, failed ones included.
class RecordingClient final : public SynchronizationWebServiceClient {
public:
    // Whether the attempt (counted from 1 for each path) fails before it is
    // sent, as a request whose connection broke.
    using Failure = std::function<bool(const QString& path, int attempt)>;

    explicit RecordingClient(const QString& baseAddress, Failure fails = nullptr)
        : SynchronizationWebServiceClient(std::make_shared<const RestClient>(baseAddress, 10000))
        , m_fails(std::move(fails))
    {
    }

    // Hands out a copy made under the lock, so a test can walk through it while another thread is
    // still sending.
    QList<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    QStringList paths() const
    {
        QStringList list;
        // No lock is taken here, because requests() takes it itself and a std::mutex must not be
        // locked twice by one thread.
        for (const Request& request : requests())
            list.append(request.path);
        return list;
    }
    QList<Request> requestsTo(const QString& path) const
    {
        QList<Request> found;
        for (const Request& request : requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

protected:
    // Notes the request, decides whether it fails, and only then passes it on. With a Failure that
    // is true for attempt 1, the first call for a path throws and the second goes out, and
    // requests() lists both.
    HttpAnswer send(const QByteArray& verb, const QString& path, const Payload& payload) override
    {
        Request request;
        request.path = path;
        request.username = payload.username;
        if (const AbstractSearch* search = searchOf(payload)) {
            request.fromId = search->fromId;
            request.limit = search->limit;
        }
        int attempt = 0;
        {
            // The lock covers just the list and the counter, which change together. It is released
            // before the Failure runs, so that function may itself call requests(), and a slow
            // answer does not hold up other threads.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(request);
            // A path not seen before starts at 0 in the hash, so its first attempt counts as 1.
            attempt = ++m_attempts[path];
        }
        // The default Failure is empty, and calling an empty std::function would throw, hence the
        // test before the call.
        if (m_fails && m_fails(path, attempt))
            throw std::runtime_error("the connection to the main computer broke");
        // The class name in the call selects the base version; a plain send() would come back to
        // this override without end.
        return SynchronizationWebServiceClient::send(verb, path, payload);
    }

private:
    Failure m_fails;
    // Guards the requests and the attempt counts; mutable because the const readers lock it too.
    // The Failure is called outside it, so one that keeps state must do its own locking if several
    // threads send.
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    QHash<QString, int> m_attempts;
};

} // namespace SynchronizationFixture
