/*
 * Gives the generic data access its entity name, key and query path and adds no rule of its own:
 * validate() only turns blank texts into none.
 */
#include "database/dao/ApplicationInformationDAO.h"

ApplicationInformationDAO::ApplicationInformationDAO(SpringConfiguration& configuration)
    : AbstractDAO(configuration, QStringLiteral("ApplicationInformation"), QStringLiteral("applicationInformationId"))
{
}

std::shared_ptr<ApplicationInformationDAO> ApplicationInformationDAO::instance()
{
    return instanceOf<ApplicationInformationDAO>();
}

ApplicationInformationDAO::RecordList ApplicationInformationDAO::find(ApplicationInformationSearch* search)
{
    return AbstractDAO::find(search, Metamodel::QApplicationInformation(QStringLiteral("applicationInformation")));
}

// The base calls for this override; its empty body leaves the query with the conditions it already
// has.
void ApplicationInformationDAO::addCriteria(ApplicationInformationSearch&, const Metamodel::QApplicationInformation&,
                                            Query::SqlQuery&)
{
}

void ApplicationInformationDAO::validate(ApplicationInformation& information)
{
    nullEmptyStrings(&information);
}
