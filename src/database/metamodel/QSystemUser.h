#pragma once

#include "database/metamodel/QAbstractModel.h"
#include "database/metamodel/QSystemGroup.h"
#include "database/metamodel/QTemplate.h"
#include "database/model/SystemUser.h"
#include "database/query/Paths.h"

#include <QList>
#include <QString>

#include <memory>

namespace Metamodel {

// The query type of SystemUser (table system_user); see QAbstractModel.h.
class QSystemUser : public QAbstractModel {
public:
    using Record = SystemUser;

    explicit QSystemUser(const QString& variable);
    // A root builds systemGroup; a QSystemUser that is a property of another query type
    // has none.
    explicit QSystemUser(const Query::PathMetadata& metadata);

    QList<const Query::PathBase*> paths() const override;

    static const QSystemUser systemUser; // variable "systemUser"

    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, systemUserId);
    CLINIVERON_QUERY_PATH(Query::StringPath, name);
    CLINIVERON_QUERY_PATH(Query::StringPath, email);
    CLINIVERON_QUERY_PATH(Query::StringPath, username);
    CLINIVERON_QUERY_PATH(Query::StringPath, password);
    CLINIVERON_QUERY_PATH(Query::NumberPath<qint64>, systemGroupId);
    CLINIVERON_QUERY_PATH(Query::DateTimePath, lastUpdateDate);
    CLINIVERON_QUERY_SET(QTemplate, templates, Query::UnmappedColumn("system_user_id"));
    // The user's group (system_user.system_group_id = system_group.system_group_id), present only on a root.
    const std::shared_ptr<const QSystemGroup> systemGroup;
};

} // namespace Metamodel
