/*
 * Supplies the one shared field table of a pick-list entry, built at the first call; all four
 * fields are stored in columns, with presetId as the key.
 */
#include "database/model/Preset.h"

const RecordDescriptor& Preset::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("Preset"),
        QStringLiteral("preset"),
        [] { return std::make_shared<Preset>(); },
        {
            makeField("presetId", "preset_id", &Preset::presetId, InJson | IsKey),
            makeField("presetType", "preset_type", &Preset::presetType),
            makeField("name", "name", &Preset::name),
            makeField("lastUpdateDate", "last_update_date", &Preset::lastUpdateDate),
        },
    };
    return descriptor;
}
