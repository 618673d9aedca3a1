#pragma once

#include "database/model/AbstractModel.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The group a user belongs to; its privilege mask decides what the user may
// do: bit n (the value 2 to the power n) grants the Privilege with code n.
struct SystemGroup : public AbstractModel {
    std::optional<qint64> systemGroupId; // 1 administrator, 2 doctor, 3 assistant
    std::optional<QString> groupName;
    // Non-negative; the highest privilege code is well below 63.
    std::optional<qint64> privileges;
    std::optional<QDateTime> lastUpdateDate;

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }

    CLINIVERON_RECORD_ID(systemGroupId)
    std::optional<QString> displayName() const override { return groupName; }
    // Every state is accepted.
    void validate() override {}

    std::optional<QString> getGroupName() const { return groupName; }
    std::optional<qint64> getPrivileges() const { return privileges; }
    std::optional<qint64> getSystemGroupId() const { return systemGroupId; }
    void setGroupName(const std::optional<QString>& value) { groupName = value; }
    void setPrivileges(const std::optional<qint64>& value) { privileges = value; }
    void setSystemGroupId(const std::optional<qint64>& value) { systemGroupId = value; }
};
