#pragma once

#include "database/model/AbstractModel.h"
#include "database/model/SystemGroup.h"
#include "database/model/Template.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// A person who may log in. Users live on the main computer and reach this
// program only through its service: the login answer, and the carrier of
// templates for the main computer's editTemplates operation.
struct SystemUser : public AbstractModel {
    std::optional<qint64> systemUserId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> username;
    // The stored form (salt and hash), never the typed password.
    std::optional<QString> password;
    std::optional<qint64> systemGroupId;
    std::optional<QDateTime> lastUpdateDate;
    // Read-only relation: the link that is stored is systemGroupId.
    std::shared_ptr<SystemGroup> systemGroup;
    // The user's templates (read through template.system_user_id); in a
    // record sent for editTemplates, the templates to store.
    std::optional<QList<std::shared_ptr<Template>>> templates;
    // Not stored: the templates to remove, for editTemplates only.
    std::optional<QList<std::shared_ptr<Template>>> templatesToDelete;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(systemUserId)
    std::optional<QString> displayName() const override { return name; }
    // Clears blank texts, then checks name, user name, password, group and
    // e-mail address in that order; the first failure is raised.
    void validate() override;
};
