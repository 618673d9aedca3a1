/*
 * Builds the preset query type and its default instance, and lists its paths.
 */
#include "database/metamodel/QPreset.h"

namespace Metamodel {

const QPreset QPreset::preset(QStringLiteral("preset"));

QPreset::QPreset(const QString& variable)
    : QPreset(Query::PathMetadata::forVariable(variable))
{
}

QPreset::QPreset(const Query::PathMetadata& metadata)
    : QAbstractModel(Preset::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QPreset::paths() const
{
    // Pointers to this instance's own members, valid while it lives.
    return {&presetId, &presetType, &name, &lastUpdateDate};
}

} // namespace Metamodel
