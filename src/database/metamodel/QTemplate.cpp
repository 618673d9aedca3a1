/*
 * Builds the template query type and its default instance, and lists its paths.
 */
#include "database/metamodel/QTemplate.h"

namespace Metamodel {

// The trailing underscore belongs to the C++ name only; the query variable is "template".
const QTemplate QTemplate::template_(QStringLiteral("template"));

QTemplate::QTemplate(const QString& variable)
    : QTemplate(Query::PathMetadata::forVariable(variable))
{
}

QTemplate::QTemplate(const Query::PathMetadata& metadata)
    : QAbstractModel(Template::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QTemplate::paths() const
{
    return {&templateId, &templateType, &text, &lastUpdateDate};
}

} // namespace Metamodel
