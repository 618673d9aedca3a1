/*
 * Gives queries typed access to the columns of system_group; a root QSystemUser also holds an
 * instance of this type for the user's group.
 */
#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/model/SystemGroup.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

namespace Metamodel {

// The query type of SystemGroup (table system_group); see QAbstractModel.h.
class QSystemGroup : public QAbstractModel {
public:
    using Record = SystemGroup;

    explicit QSystemGroup(const QString& variable);
    explicit QSystemGroup(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QSystemGroup systemGroup; // variable "systemGroup"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, systemGroupId);
    CLINIVERON_QUERY_PATH(Query::StringPath, groupName);
    // A 64-bit number, not text or a set of rows.
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, privileges);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
};

} // namespace Metamodel
