/*
 * Stores and reads visits together with their patient and five item lists: complaints,
 * investigations, diagnoses, treatments and prescriptions. A write runs validate(), then
 * validatePatientExistence(), then writes the visit's own row, and the items last, because they
 * take over its keys. A read runs the generic query with addCriteria() and then lets loadDetails()
 * attach the patients and the lists asked for. find(), save() and change() each hold one
 * transaction around all their steps.
 */
#include "database/dao/PatientVisitDAO.h"

#include "database/dao/ComplaintDAO.h"
#include "database/dao/DiagnosisDAO.h"
#include "database/dao/InvestigationDAO.h"
#include "database/dao/InvestigationFileDAO.h"
#include "database/dao/OwnedRecordDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PrescriptionDAO.h"
#include "database/dao/TreatmentDAO.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace {

const QString visitKeyField = QStringLiteral("patientVisitId");

// A reading that was not taken is never outside, and both bounds belong to the range: with 0 and
// 200, 200 passes and 201 does not. T is deduced from the reading and from both bounds, so the
// bounds must be written in the reading's own type, as in 0.0f for a float.
template <typename T>
bool outside(const std::optional<T>& value, T lowest, T highest)
{
    // Written so that a NaN reading is outside every range.
    return value && !(*value >= lowest && *value <= highest);
}

// Replaces whatever keys the caller left in the item. The visit must have its own key by then, so
// in save() this runs after the insert of the visit.
template <class Item>
void stamp(Item& item, const PatientVisit& visit)
{
    item.patientId = visit.patientId;
    item.patientVisitId = visit.patientVisitId;
}

template <class D, class Item>
void saveItems(D& dao, const std::optional<QList<std::shared_ptr<Item>>>& items, const PatientVisit& visit)
{
    if (!items)
        return;
    for (const std::shared_ptr<Item>& element : *items) {
        Item& item = requireElement(element);
        stamp(item, visit);
        dao.save(item);
    }
}

// Only the visit's own stored rows are changed or removed: an item stored
// under another visit is neither moved into this one nor deleted.
template <class D, class Item>
void changeItems(D& dao, const std::optional<QList<std::shared_ptr<Item>>>& items,
                 const std::optional<QList<std::shared_ptr<Item>>>& removals, const PatientVisit& visit)
{
    // An absent list changes nothing, and stored items that the list does not mention stay as they
    // are: only the removal list deletes.
    if (items) {
        for (const std::shared_ptr<Item>& element : *items) {
            Item& item = requireElement(element);
            stamp(item, visit);
            if (!hasRecordKey(item)) {
                dao.save(item);
                continue;
            }
            // A key that no stored item has, or one of another visit, is
            // left alone: nothing is done with such an item.
            const typename D::StoredOwner stored = dao.storedOwner(*item.id(), visitKeyField);
            // Two empty optionals compare equal, so without the test of stored.owner a row with no
            // owner would match a visit without a key. For visit 7, an item whose row names visit
            // 9 is skipped, although the caller's object has already been stamped with 7.
            if (stored.stored && stored.owner && stored.owner == visit.patientVisitId)
                dao.change(item);
        }
    }
    // Runs after the updates, so a stored item of this visit that stands in both lists ends up
    // deleted.
    if (removals && visit.patientVisitId) {
        for (const std::shared_ptr<Item>& element : *removals)
            dao.removeIfOwnedBy(requireElement(element), visitKeyField, *visit.patientVisitId);
    }
}

} // namespace

PatientVisitDAO::PatientVisitDAO(SpringConfiguration& configuration)
    : AbstractDAO(configuration, QStringLiteral("PatientVisit"), QStringLiteral("patientVisitId"))
{
}

std::shared_ptr<PatientVisitDAO> PatientVisitDAO::instance()
{
    return instanceOf<PatientVisitDAO>();
}

std::shared_ptr<PatientDAO> PatientVisitDAO::patientDAO() const
{
    return instanceOf<PatientDAO>(configuration());
}

std::shared_ptr<ComplaintDAO> PatientVisitDAO::complaintDAO() const
{
    return instanceOf<ComplaintDAO>(configuration());
}

std::shared_ptr<InvestigationDAO> PatientVisitDAO::investigationDAO() const
{
    return instanceOf<InvestigationDAO>(configuration());
}

std::shared_ptr<DiagnosisDAO> PatientVisitDAO::diagnosisDAO() const
{
    return instanceOf<DiagnosisDAO>(configuration());
}

std::shared_ptr<TreatmentDAO> PatientVisitDAO::treatmentDAO() const
{
    return instanceOf<TreatmentDAO>(configuration());
}

std::shared_ptr<PrescriptionDAO> PatientVisitDAO::prescriptionDAO() const
{
    return instanceOf<PrescriptionDAO>(configuration());
}

PatientVisitDAO::RecordList PatientVisitDAO::find(PatientVisitSearch* search)
{
    // The visits and what comes with them are read in one snapshot.
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    RecordList visits = AbstractDAO::find(search, Metamodel::QPatientVisit(QStringLiteral("patientVisit")));
    // Runs for a null search too: the patients are attached whatever the search holds.
    loadDetails(visits, search != nullptr ? *search : PatientVisitSearch{});
    transaction.commit();
    return visits;
}

void PatientVisitDAO::addCriteria(PatientVisitSearch& search, const Metamodel::QPatientVisit& path,
                                  Query::SqlQuery& query)
{
    if (search.patientVisitId)
        query.where(path.patientVisitId.eq(*search.patientVisitId));
    if (search.patientId)
        query.where(path.patientId.eq(*search.patientId));
    if (search.visitCreationDateGreaterOrEqual)
        query.where(path.visitCreationDate.goe(*search.visitCreationDateGreaterOrEqual));
    if (search.patientSearch) {
        if (!path.patient)
            throw std::logic_error("A visit's patient criteria need a root query type of the visit");
        // The alias must differ from "patient", by which PatientDAO::addCriteria() recognises its
        // own query and turns on the narrowing by search indexes. The left join keeps visits
        // without a patient until a patient condition excludes them.
        const Metamodel::QPatient patient(QStringLiteral("patientVisitPatient"));
        query.leftJoin(*path.patient, patient);
        patientDAO()->addCriteria(*search.patientSearch, patient, query);
    }
    // Both ends of the period are included.
    if (search.fromVisitDate)
        query.where(path.visitDate.goe(*search.fromVisitDate));
    if (search.toVisitDate)
        query.where(path.visitDate.loe(*search.toVisitDate));
}

// The mere presence of a sub-search asks for its list; its conditions are not applied here, so a
// visit gets all its items of that kind and not just matching ones.
void PatientVisitDAO::loadDetails(const RecordList& visits, const PatientVisitSearch& search)
{
    if (visits.isEmpty())
        return;
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    loadPatients(visits, search);
    if (search.complaintSearch)
        complaintDAO()->loadInto(visits, &PatientVisit::complaints, visitKeyField);
    if (search.investigationSearch) {
        investigationDAO()->loadInto(visits, &PatientVisit::investigations, visitKeyField);
        if (search.investigationSearch->investigationFileSearch) {
            // Needs the investigations loaded just above. The collected pointers are the visits'
            // own objects, so the files set on them show up in the visits.
            QList<std::shared_ptr<Investigation>> investigations;
            for (const std::shared_ptr<PatientVisit>& visit : visits) {
                if (visit && visit->investigations)
                    investigations += *visit->investigations;
            }
            instanceOf<InvestigationFileDAO>(configuration())
                ->loadInto(investigations, &Investigation::investigationFiles, QStringLiteral("investigationId"));
        }
    }
    if (search.diagnosisSearch)
        diagnosisDAO()->loadInto(visits, &PatientVisit::diagnoses, visitKeyField);
    if (search.treatmentSearch)
        treatmentDAO()->loadInto(visits, &PatientVisit::treatments, visitKeyField);
    if (search.prescriptionSearch)
        prescriptionDAO()->loadInto(visits, &PatientVisit::prescriptions, visitKeyField);
    transaction.commit();
}

void PatientVisitDAO::loadPatients(const RecordList& visits, const PatientVisitSearch& search)
{
    // Several visits may name one patient, and each key is asked for once: visits of patients 5, 5
    // and 8 give the keys 5 and 8.
    QList<qint64> keys;
    QSet<qint64> seen;
    for (const std::shared_ptr<PatientVisit>& visit : visits) {
        if (visit && visit->patientId && !seen.contains(*visit->patientId)) {
            seen.insert(*visit->patientId);
            keys.append(*visit->patientId);
        }
    }
    if (keys.isEmpty())
        return;
    const Metamodel::QPatient path(QStringLiteral("patient"));
    const int room = Query::SqlQuery(path).parameterRoom();
    QList<std::shared_ptr<Patient>> patients;
    for (const QList<qint64>& chunk : Query::chunked(keys, room)) {
        Query::SqlQuery query(path);
        query.where(path.patientId.in(chunk));
        patients += Query::fetch<Patient>(connection(), query.selectRecords());
    }
    QHash<qint64, std::shared_ptr<Patient>> byKey;
    for (const std::shared_ptr<Patient>& patient : patients)
        byKey.insert(*patient->patientId, patient);
    // Visits of the same patient share one Patient object, so a change made through one visit is
    // seen through the others. It is also why the profile lists can be filled once per patient
    // after this loop. A key that no fetched row has gives a null patient.
    for (const std::shared_ptr<PatientVisit>& visit : visits) {
        if (visit && visit->patientId)
            visit->patient = byKey.value(*visit->patientId);
    }
    if (search.patientSearch)
        patientDAO()->loadProfiles(patients, *search.patientSearch);
}

void PatientVisitDAO::save(PatientVisit& visit)
{
    DatabaseTransaction transaction(connection());
    validate(visit);
    validatePatientExistence(visit);
    // Set on each insert, replacing any value the caller gave.
    visit.visitCreationDate = QDateTime::currentDateTime();
    AbstractDAO::save(visit);
    saveItems(*complaintDAO(), visit.complaints, visit);
    saveItems(*investigationDAO(), visit.investigations, visit);
    saveItems(*diagnosisDAO(), visit.diagnoses, visit);
    saveItems(*treatmentDAO(), visit.treatments, visit);
    saveItems(*prescriptionDAO(), visit.prescriptions, visit);
    transaction.commit();
}

void PatientVisitDAO::change(PatientVisit& visit)
{
    DatabaseTransaction transaction(connection());
    validate(visit);
    validatePatientExistence(visit);
    // The visit's row is updated before its items, and a failure in any list leaves the commit
    // below unreached.
    AbstractDAO::change(visit);
    changeItems(*complaintDAO(), visit.complaints, visit.complaintsToDelete, visit);
    changeItems(*investigationDAO(), visit.investigations, visit.investigationsToDelete, visit);
    changeItems(*diagnosisDAO(), visit.diagnoses, visit.diagnosesToDelete, visit);
    changeItems(*treatmentDAO(), visit.treatments, visit.treatmentsToDelete, visit);
    changeItems(*prescriptionDAO(), visit.prescriptions, visit.prescriptionsToDelete, visit);
    transaction.commit();
}

// A visit that names no patient passes. Otherwise one row is enough to prove that the patient
// exists, hence the limit of 1.
void PatientVisitDAO::validatePatientExistence(const PatientVisit& visit)
{
    if (!visit.patientId)
        return;
    PatientSearch search;
    search.patientId = visit.patientId;
    search.limit = 1;
    if (patientDAO()->find(&search).isEmpty())
        throw ValidationException(ErrorCode::PATIENT_NOT_SUBMITTED);
}

// Works on the caller's record, and the first failure ends it, so units further down may then
// still be uncleared.
void PatientVisitDAO::validate(PatientVisit& visit)
{
    nullEmptyStrings(&visit);
    // The editor hands over the unit selected beside every reading, taken
    // or not; a stored unit must describe a stored value.
    if (outside(visit.temperature, 0, 200))
        throw ValidationException(ErrorCode::TEMPERATURE_NOT_VALID);
    // Tests for a missing reading, not for zero: a temperature of 0 keeps its unit.
    if (!visit.temperature)
        visit.temperatureUnit.reset();
    if (outside(visit.pulseRate, 0, 220))
        throw ValidationException(ErrorCode::PULSE_RATE_NOT_VALID);
    if (!visit.pulseRate)
        visit.pulseRateType.reset();
    // Both values or neither. This comes before the ranges, so a lone systolic 450 is reported as
    // incomplete, while 450 over 80 is reported as not valid.
    if (visit.systolicBloodPressure.has_value() != visit.diastolicBloodPressure.has_value())
        throw ValidationException(ErrorCode::BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE);
    if (outside(visit.systolicBloodPressure, 0, 400) || outside(visit.diastolicBloodPressure, 0, 200))
        throw ValidationException(ErrorCode::BLOOD_PRESSURE_NOT_VALID);
    if (outside(visit.weight, 0, 3000))
        throw ValidationException(ErrorCode::WEIGHT_NOT_VALID);
    if (!visit.weight)
        visit.weightUnit.reset();
    if (outside(visit.height, 0.0f, 400.0f))
        throw ValidationException(ErrorCode::HEIGHT_NOT_VALID);
    if (!visit.height)
        visit.heightUnit.reset();
    if (outside(visit.bloodGlucoseLevel, 0.0f, 700.0f))
        throw ValidationException(ErrorCode::BLOOD_GLUCOSE_LEVEL_NOT_VALID);
    if (!visit.bloodGlucoseLevel)
        visit.bloodGlucoseLevelUnit.reset();
    // Files without content count nothing here, so that the file's own
    // check reports them when they are written.
    if (visit.investigations && visit.investigationFilesSize() > PatientVisit::maximumInvestigationFilesSize)
        throw ValidationException(TextKey::investigationFilesSizeTooBig);
}
