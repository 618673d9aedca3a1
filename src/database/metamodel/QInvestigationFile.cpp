/*
 * Builds the investigation_file query type from a variable name or from ready metadata, and lists
 * its paths for callers that handle them through the common base type.
 */
#include "database/metamodel/QInvestigationFile.h"

namespace Metamodel {

const QInvestigationFile QInvestigationFile::investigationFile(QStringLiteral("investigationFile"));

QInvestigationFile::QInvestigationFile(const QString& variable)
    : QInvestigationFile(Query::PathMetadata::forVariable(variable))
{
}

QInvestigationFile::QInvestigationFile(const Query::PathMetadata& metadata)
    : QAbstractModel(InvestigationFile::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QInvestigationFile::paths() const
{
    // These point at members of this object, so the list must not outlive it.
    return {&investigationFileId, &investigationId, &file, &fileName, &lastUpdateDate};
}

} // namespace Metamodel
