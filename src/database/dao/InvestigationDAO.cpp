/*
 * Stores, searches and deletes investigations together with the files that belong to them. The
 * generic base handles the investigation's own row, and InvestigationFileDAO handles the file
 * rows. Each operation that touches both opens a transaction first and commits last, so an
 * exception in between leaves nothing half written. Searches go two ways: find() builds whole
 * records through addCriteria(), while ids() builds its own query and yields keys alone. A
 * criterion that both should honour must therefore be added in both places.
 */
#include "database/dao/InvestigationDAO.h"

#include "database/dao/InvestigationFileDAO.h"
#include "database/metamodel/QInvestigationFile.h"
#include "database/metamodel/QPatientVisit.h"
#include "database/search/PatientVisitSearch.h"

namespace {

// Turns a null list entry into a validation error. save() and change() call it with their
// transaction open, so one bad entry also undoes the files written before it.
InvestigationFile& requireFile(const std::shared_ptr<InvestigationFile>& file)
{
    // A missing element would be stored as a file without content.
    if (!file)
        throw ValidationException(ErrorCode::INVESTIGATION_FILE_REQUIRED);
    return *file;
}

} // namespace

InvestigationDAO::InvestigationDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Investigation"), QStringLiteral("investigationId"),
                     QStringLiteral("investigation"))
{
}

std::shared_ptr<InvestigationDAO> InvestigationDAO::instance()
{
    return instanceOf<InvestigationDAO>();
}

// Resolved from this object's own configuration, not the running container's, so both objects use
// the same connection and the file writes fall inside the transaction opened here.
std::shared_ptr<InvestigationFileDAO> InvestigationDAO::fileDAO() const
{
    return instanceOf<InvestigationFileDAO>(configuration());
}

InvestigationDAO::RecordList InvestigationDAO::find(InvestigationSearch* search)
{
    // One read transaction spans both queries, so the files loaded belong to the same state of the
    // database as the investigations.
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    RecordList investigations = OwnedRecordDAO::find(search);
    // The join in addCriteria() only selects investigations and fills no list, so the files need
    // this second read.
    if (search != nullptr && search->investigationFileSearch)
        fileDAO()->loadInto(investigations, &Investigation::investigationFiles, QStringLiteral("investigationId"));
    transaction.commit();
    return investigations;
}

void InvestigationDAO::addCriteria(InvestigationSearch& search, const Metamodel::QInvestigation& path,
                                   Query::SqlQuery& query)
{
    if (search.investigationId)
        query.where(path.investigationId.eq(*search.investigationId));
    if (search.patientId)
        query.where(path.patientId.eq(*search.patientId));
    if (search.patientVisitId)
        query.where(path.patientVisitId.eq(*search.patientVisitId));
    if (search.investigationType)
        query.where(path.investigationType.eq(*search.investigationType));
    if (search.fromCreationDate)
        query.where(path.creationDate.goe(*search.fromCreationDate));
    if (search.toCreationDate)
        query.where(path.creationDate.loe(*search.toCreationDate));
    // The left join keeps an investigation without files as long as the file search sets no
    // criterion. Once it does, the comparison meets NULL for such an investigation and drops it.
    if (search.investigationFileSearch) {
        const Metamodel::QInvestigationFile file(QStringLiteral("investigationInvestigationFile"));
        query.leftJoin(path.investigationFiles, file);
        fileDAO()->addCriteria(*search.investigationFileSearch, file, query);
        // The join only filters: an investigation is one record, however
        // many of its files match.
        query.distinct();
    }
}

QList<qint64> InvestigationDAO::ids(const InvestigationSearch* search)
{
    const Metamodel::QInvestigation investigation(QStringLiteral("investigation"));
    Query::SqlQuery query(investigation);
    // Three states matter below: none means no restriction by user, an empty list matches nothing,
    // and a filled list is queried in chunks. It is set only where visit is, so visit can be
    // dereferenced in the chunk branch.
    std::optional<QList<qint64>> users;
    std::optional<Metamodel::QPatientVisit> visit;
    if (search != nullptr && search->patientVisitSearch) {
        const PatientVisitSearch& visitSearch = *search->patientVisitSearch;
        visit.emplace(QStringLiteral("patient_visit"));
        query.leftJoin(investigation.patientVisitId, *visit);
        users = visitSearch.systemUserIdsIn;
        if (visitSearch.systemUserId)
            query.where(Query::NumberPath<qint64>(*visit, Query::UnmappedColumn("system_user_id"))
                            .eq(*visitSearch.systemUserId));
    }
    if (search != nullptr) {
        if (search->patientVisitId)
            query.where(investigation.patientVisitId.eq(*search->patientVisitId));
        if (search->patientId)
            query.where(investigation.patientId.eq(*search->patientId));
        if (search->fromCreationDate)
            query.where(investigation.creationDate.goe(*search->fromCreationDate));
        if (search->toCreationDate)
            query.where(investigation.creationDate.loe(*search->toCreationDate));
        if (search->investigationType)
            query.where(investigation.investigationType.eq(*search->investigationType));
    }

    // Keeps all chunks on one snapshot, so a write between two of them cannot show in half of the
    // result.
    DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
    QList<qint64> found;
    if (!users) {
        found = Query::fetchIds(connection(), query.selectIds());
    } else if (users->isEmpty()) {
        // No user to match: no investigation, without asking the database.
    } else {
        const Query::NumberPath<qint64> user(*visit, Query::UnmappedColumn("system_user_id"));
        // Every investigation has one visit, and so one user: the chunks
        // find disjoint keys.
        for (const QList<qint64>& chunk : Query::chunked(*users, query.parameterRoom())) {
            // Each chunk starts from a fresh copy because conditions add up by AND. With users 1
            // and 2 in the first chunk and 3 in the second, a shared query would ask for a user in
            // both lists and find nothing.
            Query::SqlQuery chunkQuery = query;
            chunkQuery.where(user.in(chunk));
            found += Query::fetchIds(connection(), chunkQuery.selectIds());
        }
    }
    transaction.commit();
    return found;
}

void InvestigationDAO::save(Investigation& investigation)
{
    DatabaseTransaction transaction(connection());
    // The investigation's row goes first, so that its key exists when the files are stamped with
    // it.
    OwnedRecordDAO::save(investigation);
    if (investigation.investigationFiles) {
        const std::shared_ptr<InvestigationFileDAO> files = fileDAO();
        for (const std::shared_ptr<InvestigationFile>& element : *investigation.investigationFiles) {
            InvestigationFile& file = requireFile(element);
            file.investigationId = investigation.investigationId;
            files->save(file);
        }
    }
    transaction.commit();
}

void InvestigationDAO::change(Investigation& investigation)
{
    DatabaseTransaction transaction(connection());
    OwnedRecordDAO::change(investigation);
    // Neither a missing list nor an empty one deletes anything; files are removed only through
    // their own data access or with the whole investigation.
    if (investigation.investigationFiles) {
        const std::shared_ptr<InvestigationFileDAO> files = fileDAO();
        const QString owner = QStringLiteral("investigationId");
        for (const std::shared_ptr<InvestigationFile>& element : *investigation.investigationFiles) {
            InvestigationFile& file = requireFile(element);
            // This overwrites the owner the caller's record carried, so the ownership test below
            // has to ask the stored row. File 5 stored under investigation 3 but listed in
            // investigation 8 is skipped, though its record in memory now says 8.
            file.investigationId = investigation.investigationId;
            if (!hasRecordKey(file)) {
                files->save(file);
                continue;
            }
            // A file of another investigation is not moved into this one.
            const InvestigationFileDAO::StoredOwner stored = files->storedOwner(*file.investigationFileId, owner);
            if (!stored.stored || stored.owner == investigation.investigationId)
                files->change(file);
        }
    }
    transaction.commit();
}

void InvestigationDAO::remove(Investigation& investigation)
{
    DatabaseTransaction transaction(connection());
    // The files go before their investigation, so no file row refers to a deleted one. Without a
    // key there is nothing to match, and the generic removal alone decides the outcome.
    if (investigation.investigationId)
        fileDAO()->removeOfInvestigation(*investigation.investigationId);
    OwnedRecordDAO::remove(investigation);
    transaction.commit();
}

void InvestigationDAO::validate(Investigation& investigation)
{
    // Must come before the checks, which test only for none: a blank name is caught because it has
    // become none here.
    nullEmptyStrings(&investigation);
    if (!investigation.name)
        throw ValidationException(ErrorCode::INVESTIGATION_NAME_REQUIRED);
    if (!investigation.investigationType)
        throw ValidationException(ErrorCode::INVESTIGATION_TYPE_REQUIRED);
    if (!investigation.creationDate)
        throw ValidationException(ErrorCode::INVESTIGATION_DATE_REQUIRED);
}
