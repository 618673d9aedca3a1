#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QApplicationInformation.h"
#include "database/model/ApplicationInformation.h"
#include "database/search/ApplicationInformationSearch.h"

#include <memory>

// The data access of the stored database's version (table
// application_information, whose first row the upgrade reads and changes).
// Only the common criteria act on a search.
//
// Threads and transactions: as AbstractDAO.
class ApplicationInformationDAO
    : public AbstractDAO<ApplicationInformation, ApplicationInformationSearch, Metamodel::QApplicationInformation> {
public:
    explicit ApplicationInformationDAO(SpringConfiguration& configuration);

    // The running container's ApplicationInformationDAO (DataAccessObject::instanceOf).
    static std::shared_ptr<ApplicationInformationDAO> instance();

    // The generic query over a QApplicationInformation named "applicationInformation".
    RecordList find(ApplicationInformationSearch* search) override;

    // Blank texts become none; nothing is refused.
    void validate(ApplicationInformation& information) override;

protected:
    void addCriteria(ApplicationInformationSearch& search, const Metamodel::QApplicationInformation& path,
                     Query::SqlQuery& query) override;
};
