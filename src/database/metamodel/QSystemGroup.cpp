/*
 * Builds the system_group query type and its default instance, and lists its paths.
 */
#include "database/metamodel/QSystemGroup.h"

namespace Metamodel {

const QSystemGroup QSystemGroup::systemGroup(QStringLiteral("systemGroup"));

QSystemGroup::QSystemGroup(const QString& variable)
    : QSystemGroup(Query::PathMetadata::forVariable(variable))
{
}

QSystemGroup::QSystemGroup(const Query::PathMetadata& metadata)
    : QAbstractModel(SystemGroup::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QSystemGroup::paths() const
{
    // Keep this list in step with the paths declared in the header.
    return {&systemGroupId, &groupName, &privileges, &lastUpdateDate};
}

} // namespace Metamodel
