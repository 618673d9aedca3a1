/*
 * Builds the treatment query type from a name or from metadata, and lists its paths.
 */
#include "database/metamodel/QTreatment.h"

namespace Metamodel {

const QTreatment QTreatment::treatment(QStringLiteral("treatment"));

QTreatment::QTreatment(const QString& variable)
    : QTreatment(Query::PathMetadata::forVariable(variable))
{
}

QTreatment::QTreatment(const Query::PathMetadata& metadata)
    : QAbstractModel(Treatment::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QTreatment::paths() const
{
    // Returned by value, but the pointers still refer to this object.
    return {&treatmentId, &patientVisitId, &patientId, &treatmentDescription, &lastUpdateDate};
}

} // namespace Metamodel
