/*
 * Passes descriptor and metadata up to the generic entity path, taking the base's own descriptor
 * unless a derived type supplies one.
 */
#include "database/metamodel/QAbstractModel.h"

#include "database/model/RecordDescriptor.h"

namespace Metamodel {

const QAbstractModel QAbstractModel::abstractModel(QStringLiteral("abstractModel"));

QAbstractModel::QAbstractModel(const QString& variable)
    : QAbstractModel(Query::PathMetadata::forVariable(variable))
{
}

QAbstractModel::QAbstractModel(const Query::PathMetadata& metadata)
    : QAbstractModel(baseDescriptor(), metadata)
{
}

QAbstractModel::QAbstractModel(const RecordDescriptor& descriptor, const Query::PathMetadata& metadata)
    : Query::EntityPathBase(descriptor, metadata)
{
}

const RecordDescriptor& QAbstractModel::baseDescriptor()
{
    // Built on the first call, so it is ready even for abstractModel above, which is constructed
    // during program start.
    static const RecordDescriptor descriptor{QStringLiteral("AbstractModel"), QString(), nullptr, {}};
    return descriptor;
}

} // namespace Metamodel
