/*
 * Constructs the investigation query type and lists its paths, columns and child set together.
 */
#include "database/metamodel/QInvestigation.h"

namespace Metamodel {

const QInvestigation QInvestigation::investigation(QStringLiteral("investigation"));

QInvestigation::QInvestigation(const QString& variable)
    : QInvestigation(Query::PathMetadata::forVariable(variable))
{
}

QInvestigation::QInvestigation(const Query::PathMetadata& metadata)
    : QAbstractModel(Investigation::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QInvestigation::paths() const
{
    // The last entry, investigationFiles, is a set path and has no column in the investigation
    // table.
    return {&investigationId, &patientId, &patientVisitId, &investigationType, &name, &notes, &creationDate,
            &lastUpdateDate, &investigationFiles};
}

} // namespace Metamodel
