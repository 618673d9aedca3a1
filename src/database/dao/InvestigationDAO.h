#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QInvestigation.h"
#include "database/model/Investigation.h"
#include "database/search/InvestigationSearch.h"

#include <QList>

#include <memory>

class InvestigationFileDAO;

// The data access of a visit's investigations (table investigation) with
// their files (InvestigationFileDAO). An investigation and its files are
// written and removed in one transaction. The files, whose contents can be
// large, are read only when a search asks for them (investigationFileSearch
// set); otherwise an investigation comes back with investigationFiles none.
//
// Threads and transactions: as AbstractDAO.
class InvestigationDAO : public OwnedRecordDAO<Investigation, InvestigationSearch, Metamodel::QInvestigation> {
public:
    explicit InvestigationDAO(SpringConfiguration& configuration);

    // The running container's InvestigationDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<InvestigationDAO> instance();

    using OwnedRecordDAO::ids;
    using OwnedRecordDAO::remove;

    // The generic query over a QInvestigation named "investigation", with
    // the criteria of addCriteria(). With investigationFileSearch set, every
    // investigation found comes back once, with all of its files (one more
    // query per chunk of investigations).
    RecordList find(InvestigationSearch* search) override;

    // In this order, joined by AND: investigationId, patientId,
    // patientVisitId, investigationType equal; creationDate within
    // fromCreationDate and toCreationDate (both inclusive). With
    // investigationFileSearch set, the files are joined as
    // "investigationInvestigationFile" and restricted by the file criteria;
    // an investigation then comes back once, whatever number of its files
    // match. patientVisitSearch takes no part here.
    void addCriteria(InvestigationSearch& search, const Metamodel::QInvestigation& path,
                     Query::SqlQuery& query) override;

    // The keys of the matching investigations, as the database yields them
    // (for the download of the files, which then loads them one by one). A
    // patientVisitSearch joins the visits and restricts their user column:
    // systemUserIdsIn (an empty list matches nothing) and systemUserId; then
    // patientVisitId, patientId, fromCreationDate, toCreationDate and
    // investigationType as in addCriteria(). investigationId, the file
    // search and the common criteria take no part. Every value is bound; a
    // long list of users is run in chunks. No search: every key.
    QList<qint64> ids(const InvestigationSearch* search);

    // The generic insert, then each file of investigationFiles (when
    // present) with the investigation's key, by InvestigationFileDAO.
    void save(Investigation& investigation) override;
    // The generic update, then each file of investigationFiles (when
    // present) with the investigation's key: updated when it has a key and
    // its stored row belongs to this investigation (a row of another
    // investigation is left alone), inserted when it has no key. Stored
    // files missing from the list stay stored.
    void change(Investigation& investigation) override;
    // Deletes every stored file of the investigation's key, whatever the
    // record holds in memory, then the investigation.
    void remove(Investigation& investigation) override;

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record);
    //  2. no name: INVESTIGATION_NAME_REQUIRED;
    //  3. no type: INVESTIGATION_TYPE_REQUIRED (not compared with the types);
    //  4. no creation date: INVESTIGATION_DATE_REQUIRED.
    // The files are checked as they are written.
    void validate(Investigation& investigation) override;

private:
    std::shared_ptr<InvestigationFileDAO> fileDAO() const;
};
