/*
 * Builds the query type of the application information record from its descriptor.
 */
#include "database/metamodel/QApplicationInformation.h"

namespace Metamodel {

// Constructed at program start, in no fixed order against globals of other source files, so their
// initialisers must not read it.
const QApplicationInformation QApplicationInformation::applicationInformation(QStringLiteral("applicationInformation"));

QApplicationInformation::QApplicationInformation(const QString& variable)
    : QApplicationInformation(Query::PathMetadata::forVariable(variable))
{
}

QApplicationInformation::QApplicationInformation(const Query::PathMetadata& metadata)
    : QAbstractModel(ApplicationInformation::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QApplicationInformation::paths() const
{
    return {&applicationInformationId, &versionName, &versionCode, &lastUpdateDate};
}

} // namespace Metamodel
