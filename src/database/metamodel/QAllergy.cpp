/*
 * Ties the allergy query type to Allergy's descriptor and lists its paths.
 */
#include "database/metamodel/QAllergy.h"

namespace Metamodel {

const QAllergy QAllergy::allergy(QStringLiteral("allergy"));

QAllergy::QAllergy(const QString& variable)
    : QAllergy(Query::PathMetadata::forVariable(variable))
{
}

QAllergy::QAllergy(const Query::PathMetadata& metadata)
    : QAbstractModel(Allergy::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QAllergy::paths() const
{
    // Kept by hand: a path added in the header must be added here too.
    return {&allergyId, &patientId, &allergyType, &allergyPresetId, &startDate, &endDate, &notes,
            &lastUpdateDate};
}

} // namespace Metamodel
