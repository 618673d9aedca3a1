/*
 * Builds the system_user query type, including the joined group that only a root instance carries.
 */
#include "database/metamodel/QSystemUser.h"

namespace Metamodel {

const QSystemUser QSystemUser::systemUser(QStringLiteral("systemUser"));

QSystemUser::QSystemUser(const QString& variable)
    : QSystemUser(Query::PathMetadata::forVariable(variable))
{
}

// Relies on the base being initialised first, since isRoot() decides whether systemGroup is built
// or stays null.
QSystemUser::QSystemUser(const Query::PathMetadata& metadata)
    : QAbstractModel(SystemUser::staticDescriptor(), metadata)
    , systemGroup(isRoot() ? std::make_shared<const QSystemGroup>(propertyMetadata("systemGroup", "systemGroupId")) : nullptr)
{
}

QList<const Query::PathBase*> QSystemUser::paths() const
{
    return {&systemUserId, &name, &email, &username, &password, &systemGroupId, &lastUpdateDate, &templates};
}

} // namespace Metamodel
