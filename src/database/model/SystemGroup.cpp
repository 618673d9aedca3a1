/*
 * Maps the group record to its table through one descriptor, in which the four fields have a
 * column each and systemGroupId is marked as the key.
 */
#include "database/model/SystemGroup.h"

const RecordDescriptor& SystemGroup::staticDescriptor()
{
    // One static object, so its address can identify the record type.
    static const RecordDescriptor descriptor{
        QStringLiteral("SystemGroup"),
        QStringLiteral("system_group"),
        [] { return std::make_shared<SystemGroup>(); },
        {
            makeField("systemGroupId", "system_group_id", &SystemGroup::systemGroupId, InJson | IsKey),
            makeField("groupName", "group_name", &SystemGroup::groupName),
            makeField("privileges", "privileges", &SystemGroup::privileges),
            makeField("lastUpdateDate", "last_update_date", &SystemGroup::lastUpdateDate),
        },
    };
    return descriptor;
}
