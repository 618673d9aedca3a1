/*
 * Gives queries typed access to the columns of preset, where one table serves several kinds of
 * entry told apart by presetType.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/Preset.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of Preset (table preset); see QAbstractModel.h.
class QPreset : public QAbstractModel {
public:
    using Record = Preset;

    explicit QPreset(const QString& variable);
    explicit QPreset(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QPreset preset; // variable "preset"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, presetId);
    // Filter on this as well as on name when only one kind of preset is wanted.
    CLINIVERON_QUERY_PATH(Query::StringPath, presetType);
    CLINIVERON_QUERY_PATH(Query::StringPath, name);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
