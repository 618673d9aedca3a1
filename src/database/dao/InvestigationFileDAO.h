#pragma once

#include "database/dao/OwnedRecordDAO.h"
#include "database/metamodel/QInvestigationFile.h"
#include "database/model/InvestigationFile.h"
#include "database/search/InvestigationFileSearch.h"

#include <memory>

// The data access of the files of an investigation (table
// investigation_file), each row with the file's whole content. The
// investigation's data access writes and removes them inside the
// investigation's transaction; no size is limited here (the visit's check
// holds the total of a visit's files).
//
// Threads and transactions: as AbstractDAO.
class InvestigationFileDAO
    : public OwnedRecordDAO<InvestigationFile, InvestigationFileSearch, Metamodel::QInvestigationFile> {
public:
    explicit InvestigationFileDAO(SpringConfiguration& configuration);

    // The running container's InvestigationFileDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<InvestigationFileDAO> instance();

    // investigationId: the file's investigation key equals it. Also applied
    // by the investigation's search to its join of the files.
    void addCriteria(InvestigationFileSearch& search, const Metamodel::QInvestigationFile& path,
                     Query::SqlQuery& query) override;

    // Deletes every file of the investigation, in one statement; whatever
    // the caller holds in memory does not matter.
    void removeOfInvestigation(qint64 investigationId);

    // In this order, the first failure ends it:
    //  1. blank texts become none (in the caller's record);
    //  2. no content: INVESTIGATION_FILE_REQUIRED (empty content passes);
    //  3. no file name: INVESTIGATION_FILE_NAME_REQUIRED.
    void validate(InvestigationFile& investigationFile) override;
};
