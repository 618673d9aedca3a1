#include "database/dao/PatientDAO.h"

#include "database/SearchIndex.h"
#include "database/dao/AllergyDAO.h"
#include "database/dao/MedicalProblemDAO.h"
#include "database/dao/MedicationDAO.h"
#include "database/dao/OwnedRecordDAO.h"
#include "database/serialization/UtilitiesProperty.h"
#include "utility/EmailValidator.h"

namespace {

const QString patientKeyField = QStringLiteral("patientId");
// In the number search "%" and "_" are wildcards, and "\" or "!" may be
// an escape character: each only separates the runs of characters that a
// matching number holds, whichever way the condition reads the text.
const QString numberSeparators = QStringLiteral("%_\\!");
// The variable of the query type that find() makes.
const QString rootVariable = QStringLiteral("patient");

// The pattern of identificationCardOrTelephoneOrMobileContains: the text
// between two "%", its own "%" and "_" left as wildcards, so that "12_4"
// finds 51234. The escape character of like() is doubled so that it stands
// for itself only.
QString numberPattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool isBlank(const std::optional<QString>& text)
{
    return !text || AbstractModel::isBlank(*text);
}

template <class D, class Item>
void saveItems(D& dao, const std::optional<QList<std::shared_ptr<Item>>>& items,
               const std::optional<qint64>& patientId)
{
    if (!items)
        return;
    for (const std::shared_ptr<Item>& element : *items) {
        Item& item = requireElement(element);
        item.patientId = patientId;
        dao.save(item);
    }
}

// Only the patient's own stored rows are changed or removed: an item whose
// stored row names another patient is neither moved to this one nor deleted.
template <class D, class Item>
void changeItems(D& dao, const std::optional<QList<std::shared_ptr<Item>>>& items,
                 const std::optional<QList<std::shared_ptr<Item>>>& removals,
                 const std::optional<qint64>& patientId)
{
    if (items) {
        for (const std::shared_ptr<Item>& element : *items) {
            Item& item = requireElement(element);
            item.patientId = patientId;
            if (!hasRecordKey(item)) {
                dao.save(item);
                continue;
            }
            const typename D::StoredOwner stored = dao.storedOwner(*item.id(), patientKeyField);
            if (!stored.stored || stored.owner == patientId)
                dao.change(item);
        }
    }
    if (removals && patientId) {
        for (const std::shared_ptr<Item>& element : *removals)
            dao.removeIfOwnedBy(requireElement(element), patientKeyField, *patientId);
    }
}

} // namespace

PatientDAO::PatientDAO(SpringConfiguration& configuration)
    : AbstractDAO(configuration, QStringLiteral("Patient"), QStringLiteral("patientId"))
{
}

std::shared_ptr<PatientDAO> PatientDAO::instance()
{
    return instanceOf<PatientDAO>();
}

std::shared_ptr<MedicalProblemDAO> PatientDAO::medicalProblemDAO() const
{
    return instanceOf<MedicalProblemDAO>(configuration());
}

std::shared_ptr<MedicationDAO> PatientDAO::medicationDAO() const
{
    return instanceOf<MedicationDAO>(configuration());
}

std::shared_ptr<AllergyDAO> PatientDAO::allergyDAO() const
{
    return instanceOf<AllergyDAO>(configuration());
}

PatientDAO::RecordList PatientDAO::find(PatientSearch* search)
{
    // The patients and their lists are read in one snapshot.
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    RecordList patients = AbstractDAO::find(search, Metamodel::QPatient(rootVariable));
    if (search != nullptr)
        loadProfiles(patients, *search);
    transaction.commit();
    return patients;
}

void PatientDAO::addCriteria(PatientSearch& search, const Metamodel::QPatient& path, Query::SqlQuery& query)
{
    if (search.patientId)
        query.where(path.patientId.eq(*search.patientId));
    if (search.identificationCard)
        query.where(path.identificationCard.eq(*search.identificationCard));
    if (search.identificationCardContains)
        query.where(path.identificationCard.contains(*search.identificationCardContains));
    if (search.name)
        query.where(path.name.eq(*search.name));
    // A visit's patient search reaches here without the generic blank
    // clean-up, so a blank text is tested here too.
    if (!isBlank(search.nameContains))
        query.where(path.name.containsIgnoreCase(*search.nameContains));
    if (search.mobile)
        query.where(path.mobile.eq(*search.mobile));
    if (search.telephoneOrMobile)
        query.where(path.telephone.eq(*search.telephoneOrMobile) || path.mobile.eq(*search.telephoneOrMobile));
    if (search.telephoneOrMobileContains)
        query.where(path.telephone.contains(*search.telephoneOrMobileContains)
                    || path.mobile.contains(*search.telephoneOrMobileContains));
    if (search.identificationCardOrTelephoneOrMobileContains) {
        const QString pattern = numberPattern(*search.identificationCardOrTelephoneOrMobileContains);
        query.where(path.telephone.like(pattern) || path.mobile.like(pattern) || path.identificationCard.like(pattern));
    }

    // The contains conditions above decide the result; the search indexes
    // only narrow the patients they are tested on (SearchIndex.h). Only the
    // patient query itself: a visit query that joins the patient keeps its
    // own plan and order.
    QList<std::pair<const SearchIndex*, QList<SearchIndex::Piece>>> patterns;
    const bool patientQuery = path.alias() == rootVariable;
    if (patientQuery && !isBlank(search.nameContains)) {
        patterns.append({&SearchIndex::patientName(),
                         SearchIndex::pieces(SearchIndex::lowered(connection(), *search.nameContains), QString())});
    }
    for (const std::optional<QString>* number : {&search.identificationCardContains, &search.telephoneOrMobileContains,
                                                 &search.identificationCardOrTelephoneOrMobileContains}) {
        if (patientQuery && *number)
            patterns.append({&SearchIndex::patientNumbers(), SearchIndex::pieces(**number, numberSeparators)});
    }
    bool narrowed = false;
    for (const auto& [index, pieces] : patterns) {
        if (!index->built(connection()))
            continue;
        const SearchIndex::Candidates candidates = index->candidates(connection(), pieces);
        if (SearchIndex::narrows(candidates, search.limit)) {
            query.where(path.patientId.inCandidates(candidates.keys));
            narrowed = true;
        }
    }
    // Narrowed, the candidates drive the plan and their matches are sorted.
    // Otherwise a page of a contains search walks its ordering's index and
    // stops at the page's end; without a limit the scan of every patient and
    // a sort of the matches beat fetching each patient in index order.
    const bool containsSearch = search.identificationCardContains || !isBlank(search.nameContains)
        || search.telephoneOrMobileContains || search.identificationCardOrTelephoneOrMobileContains;
    const bool sorted = narrowed || (containsSearch && !(patientQuery && search.limit));
    const auto ordering = [sorted](const Query::OrderSpecifier& order) {
        return sorted ? order.withoutIndex() : order;
    };
    if (search.orderByCreationDateDescending)
        query.orderBy(ordering(path.creationDate.desc()));
    if (search.orderByCreationDateDescending && !search.orderByNameAscending)
        query.orderBy(ordering(path.patientId.desc()));
    addCreationOrderPosition(search, path, query);
    if (search.orderByNameAscending)
        query.orderBy(ordering(path.name.asc()));
    // Ties come out of a walk of an index in key order, and so does a scan:
    // ordered by the key last, every plan gives the same rows in the same
    // order.
    // (The creation order alone has its key, descending, already.)
    const bool creationOrderAlone = search.orderByCreationDateDescending && !search.orderByNameAscending;
    if (!patterns.isEmpty() && !creationOrderAlone) {
        const Query::OrderSpecifier key = path.patientId.asc();
        query.orderBy(search.orderByNameAscending ? ordering(key) : key);
    }

    // The item data access adds the conditions of a profile search that
    // restricts something on a join of that list. The join only filters: a
    // patient is one record, however many of its items match.
    if (search.medicationSearch && Utilities::hasProperty(search.medicationSearch.get())) {
        const Metamodel::QMedication medication(QStringLiteral("patientMedication"));
        query.leftJoin(path.medications, medication);
        medicationDAO()->addCriteria(*search.medicationSearch, medication, query);
        query.distinct();
    }
    if (search.medicalProblemSearch && Utilities::hasProperty(search.medicalProblemSearch.get())) {
        const Metamodel::QMedicalProblem medicalProblem(QStringLiteral("patientMedicalProblem"));
        query.leftJoin(path.medicalProblems, medicalProblem);
        medicalProblemDAO()->addCriteria(*search.medicalProblemSearch, medicalProblem, query);
        query.distinct();
    }
    if (search.allergySearch && Utilities::hasProperty(search.allergySearch.get())) {
        const Metamodel::QAllergy allergy(QStringLiteral("patientProfileAllergy"));
        query.leftJoin(path.allergies, allergy);
        allergyDAO()->addCriteria(*search.allergySearch, allergy, query);
        query.distinct();
    }
}

void PatientDAO::addCreationOrderPosition(const PatientSearch& search, const Metamodel::QPatient& path,
                                          Query::SqlQuery& query)
{
    if (!search.afterPosition)
        return;
    const PatientSearch::CreationOrderPosition& position = *search.afterPosition;
    // The bound on the date alone lets the creation-date index (which holds
    // the key) start the walk at the place, so that every page costs the
    // same however deep it lies.
    if (position.creationDate) {
        query.where(path.creationDate.loe(*position.creationDate));
        if (position.patientId)
            query.where(path.creationDate.lt(*position.creationDate) || path.patientId.lt(*position.patientId));
        return;
    }
    query.where(path.creationDate.isNull());
    if (position.patientId)
        query.where(path.patientId.lt(*position.patientId));
}

void PatientDAO::loadProfiles(const RecordList& patients, const PatientSearch& search)
{
    if (patients.isEmpty())
        return;
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    if (search.medicalProblemSearch)
        medicalProblemDAO()->loadInto(patients, &Patient::medicalProblems, patientKeyField);
    if (search.medicationSearch)
        medicationDAO()->loadInto(patients, &Patient::medications, patientKeyField);
    if (search.allergySearch)
        allergyDAO()->loadInto(patients, &Patient::allergies, patientKeyField);
    transaction.commit();
}

qint64 PatientDAO::patientsCount()
{
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    const Query::SqlQuery query(Metamodel::QPatient(QStringLiteral("patient")));
    const qint64 count = Query::fetchCount(connection(), query.selectCount());
    transaction.commit();
    return count;
}

void PatientDAO::save(Patient& patient)
{
    DatabaseTransaction transaction(connection());
    if (!patient.creationDate)
        patient.creationDate = QDateTime::currentDateTime();
    AbstractDAO::save(patient);
    saveItems(*medicalProblemDAO(), patient.medicalProblems, patient.patientId);
    saveItems(*medicationDAO(), patient.medications, patient.patientId);
    saveItems(*allergyDAO(), patient.allergies, patient.patientId);
    transaction.commit();
}

void PatientDAO::change(Patient& patient)
{
    DatabaseTransaction transaction(connection());
    validate(patient);
    AbstractDAO::change(patient);
    changeItems(*medicalProblemDAO(), patient.medicalProblems, patient.medicalProblemsToRemove, patient.patientId);
    changeItems(*medicationDAO(), patient.medications, patient.medicationsToRemove, patient.patientId);
    changeItems(*allergyDAO(), patient.allergies, patient.allergiesToRemove, patient.patientId);
    transaction.commit();
}

void PatientDAO::validate(Patient& patient)
{
    nullEmptyStrings(&patient);
    if (!patient.name)
        throw ValidationException(ErrorCode::NAME_REQUIRED);
    if (!patient.gender)
        throw ValidationException(ErrorCode::GENDER_NOT_SPECIFIED);
    if (patient.email && !EmailValidator::getInstance().isValid(*patient.email))
        throw ValidationException(ErrorCode::EMAIL_NOT_VALID);
    if (patient.birthDate && *patient.birthDate < Patient::minimumAllowedDate())
        throw ValidationException(ErrorCode::BIRTH_DATE_NOT_VALID);

    PatientSearch byName{};
    byName.name = patient.name;
    checkExistence(patient, byName, ErrorCode::NAME_ALREADY_EXIST);
    if (patient.identificationCard) {
        PatientSearch byIdentificationCard{};
        byIdentificationCard.identificationCard = patient.identificationCard;
        checkExistence(patient, byIdentificationCard, ErrorCode::IDENTIFICATION_CARD_ALREADY_EXIST);
    }
    if (patient.mobile) {
        PatientSearch byMobile{};
        byMobile.telephoneOrMobile = patient.mobile;
        checkExistence(patient, byMobile, ErrorCode::MOBILE_PHONE_NUMBER_ALREADY_EXIST);
    }
}

void PatientDAO::checkExistence(const Patient& patient, PatientSearch& search, ErrorCode code)
{
    RecordList found = find(&search);
    validateExistence(patient, found, code);
}
