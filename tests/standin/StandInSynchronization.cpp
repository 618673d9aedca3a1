// The stand-in's synchronisation service: the operations under
// "rest/synchronization/" that the offline synchronisation calls, answered
// from the stand-in's database. The six operations that nothing calls are
// not answered (404).

#include "StandInService.h"

#include "webservice/Payload.h"
#include "database/SpringConfiguration.h"
#include "database/dao/AllergyDAO.h"
#include "database/dao/ApplicationInformationDAO.h"
#include "database/dao/ComplaintDAO.h"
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

#include <QStringList>

namespace {

// One page of the table: the keys from the search's fromId on, in
// ascending order, at most its limit. A page without a limit would be the
// whole table (every file's bytes at once): refused.
template <class Dao, class Search>
StandInAnswer page(SpringConfiguration& container, const std::shared_ptr<Search>& search,
                   const std::function<void(typename Dao::RecordList&)>& keepBack = nullptr)
{
    // A missing search and a search without a limit get the same refusal, so the lines below may
    // dereference the pointer. The size of a given limit is not capped here.
    if (!search || !search->limit)
        return StandInAnswer::refusal(ErrorCode::LIMIT_REQUIRED);
    // The flag is set on the request's own search object and overrides whatever the client sent.
    // Paging rests on this order, because a client goes on from the last key it received. With
    // keys 3, 5 and 9 and a limit of 2, fromId 1 gives 3 and 5, and fromId 6 gives 9; an unordered
    // page could skip a record.
    search->orderById = true;
    typename Dao::RecordList found = DataAccessObject::instanceOf<Dao>(container)->find(search.get());
    // Runs after the read and before the encoding, so a field cleared here never reaches the
    // answer. Calling an empty std::function would throw, hence the test.
    if (keepBack)
        keepBack(found);
    // The encoder takes the generic list, so the typed pointers are copied over one by one; the
    // records themselves are shared, not duplicated.
    ReflectableList records;
    records.reserve(found.size());
    for (const auto& record : found)
        records.append(record);
    return StandInAnswer::json(JsonCodec::encodeList(records));
}

// Every key of the table.
template <class Dao>
StandInAnswer allIds(SpringConfiguration& container)
{
    // Held in a local so that the object outlives the plain reference taken from it below.
    const std::shared_ptr<Dao> dao = DataAccessObject::instanceOf<Dao>(container);
    QStringList numbers;
    // The generic list of keys (InvestigationDAO hides it behind its own).
    AbstractDAO<typename Dao::Record, typename Dao::Search, typename Dao::QueryType>& generic = *dao;
    // The keys keep the order in which ids() returns them; nothing is sorted here.
    for (const qint64 key : generic.ids())
        numbers.append(QString::number(key));
    // The JSON array is put together by hand, as numbers need no quoting or escaping. Keys 3 and 5
    // give [3,5], and an empty table gives []. Only digits, signs and commas are joined, so the
    // Latin-1 conversion loses nothing.
    return StandInAnswer::json('[' + numbers.join(QLatin1Char(',')).toLatin1() + ']');
}

} // namespace

// Each entry ties a path to a lambda that captures nothing and receives the service at call time,
// so one table can serve several service objects. The handlers do no privilege check of their own:
// the needed privileges stand in the entry and have to be checked before the handler is called.
const QList<StandInService::Operation>& StandInService::synchronizationOperationTable()
{
    using P = Privilege;
    using S = StandInService;
    using A = Access;
    // The two macros below use this name and the aliases above, so they work only inside this
    // function. Their path must be a string literal, since it is joined to the prefix at compile
    // time. Braces do not shield commas from the preprocessor: a list of two privileges would be
    // split into two macro arguments, so such an entry has to be written out in full.
    const QByteArray POST = QByteArrayLiteral("POST");
    // A table's pair of operations: its page and its keys, each needing the
    // privilege that reading the table's records takes in the main service.
#define CLINIVERON_PAGE(path, privileges, dao, slot)                                                \
    {POST, QStringLiteral("synchronization/" path), A::User, privileges,                          \
     [](const S& s, Payload& p, const Caller&) { return page<dao>(s.m_container, p.slot); }}
#define CLINIVERON_IDS(path, privileges, dao)                                                        \
    {POST, QStringLiteral("synchronization/" path), A::User, privileges,                          \
     [](const S& s, Payload&, const Caller&) { return allIds<dao>(s.m_container); }}
    // Built once, at the first call; C++ makes that safe when several threads arrive together.
    // After that the table is only read.
    static const QList<Operation> table = {
        CLINIVERON_PAGE("application_information", {}, ApplicationInformationDAO, applicationInformationSearch),
        CLINIVERON_IDS("application_information_ids", {}, ApplicationInformationDAO),
        {POST, QStringLiteral("synchronization/application_settings"), A::User, {},
         [](const S& s, Payload& p, const Caller&) {
             // The synchronisation password stays on the main computer.
             return page<SettingsDAO>(s.m_container, p.applicationSettingsSearch, [](SettingsDAO::RecordList& found) {
                 // The list holds shared pointers, so the reset changes the very records that
                 // page() encodes next. Nothing here writes them back to the database.
                 for (const std::shared_ptr<Settings>& settings : found)
                     settings->synchronizationPassword.reset();
             });
         }},
        {POST, QStringLiteral("synchronization/application_settings_ids"), A::User, {},
         [](const S& s, Payload&, const Caller&) { return allIds<SettingsDAO>(s.m_container); }},
        CLINIVERON_PAGE("templates", {}, TemplateDAO, templateSearch),
        CLINIVERON_IDS("template_ids", {}, TemplateDAO),
        CLINIVERON_PAGE("patients", {P::SEARCH_PATIENT}, PatientDAO, patientSearch),
        CLINIVERON_IDS("patient_ids", {P::SEARCH_PATIENT}, PatientDAO),
        CLINIVERON_PAGE("medical_problems", {P::VIEW_PATIENT_PROFILE}, MedicalProblemDAO, medicalProblemSearch),
        CLINIVERON_IDS("medical_problem_ids", {P::VIEW_PATIENT_PROFILE}, MedicalProblemDAO),
        CLINIVERON_PAGE("medications", {P::VIEW_PATIENT_PROFILE}, MedicationDAO, medicationSearch),
        CLINIVERON_IDS("medication_ids", {P::VIEW_PATIENT_PROFILE}, MedicationDAO),
        CLINIVERON_PAGE("allergies", {P::VIEW_PATIENT_PROFILE}, AllergyDAO, allergySearch),
        CLINIVERON_IDS("allergy_ids", {P::VIEW_PATIENT_PROFILE}, AllergyDAO),
        CLINIVERON_PAGE("patient_visits", {P::VIEW_PATIENT_VISIT}, PatientVisitDAO, patientVisitSearch),
        CLINIVERON_IDS("patient_visit_ids", {P::VIEW_PATIENT_VISIT}, PatientVisitDAO),
        CLINIVERON_PAGE("complaints", {P::VIEW_PATIENT_VISIT}, ComplaintDAO, complaintSearch),
        CLINIVERON_IDS("complaint_ids", {P::VIEW_PATIENT_VISIT}, ComplaintDAO),
        CLINIVERON_PAGE("investigations", {P::VIEW_INVESTIGATIONS}, InvestigationDAO, investigationSearch),
        CLINIVERON_IDS("investigation_ids", {P::VIEW_INVESTIGATIONS}, InvestigationDAO),
        CLINIVERON_PAGE("investigation_files", {P::VIEW_INVESTIGATIONS}, InvestigationFileDAO, investigationFileSearch),
        CLINIVERON_IDS("investigation_file_ids", {P::VIEW_INVESTIGATIONS}, InvestigationFileDAO),
        CLINIVERON_PAGE("diagnoses", {P::VIEW_PATIENT_VISIT}, DiagnosisDAO, diagnosisSearch),
        CLINIVERON_IDS("diagnosis_ids", {P::VIEW_PATIENT_VISIT}, DiagnosisDAO),
        CLINIVERON_PAGE("treatments", {P::VIEW_PATIENT_VISIT}, TreatmentDAO, treatmentSearch),
        CLINIVERON_IDS("treatment_ids", {P::VIEW_PATIENT_VISIT}, TreatmentDAO),
        CLINIVERON_PAGE("prescriptions", {P::VIEW_PATIENT_VISIT}, PrescriptionDAO, prescriptionSearch),
        CLINIVERON_IDS("prescription_ids", {P::VIEW_PATIENT_VISIT}, PrescriptionDAO),
        CLINIVERON_PAGE("patient_files", {P::VIEW_PATIENT_PROFILE}, PatientFileDAO, patientFileSearch),
        CLINIVERON_IDS("patient_file_ids", {P::VIEW_PATIENT_PROFILE}, PatientFileDAO),
    };
#undef CLINIVERON_PAGE
#undef CLINIVERON_IDS
    return table;
}

QList<const QList<StandInService::Operation>*> StandInService::operationTables()
{
    // Only pointers are collected, not copies. The synchronisation table is a function-local
    // static, so its pointer stays valid after the call; the main table has to live as long.
    return {&operationTable(), &synchronizationOperationTable()};
}
