/*
 * Supplies the field table of a preset search, built on the first call and shared afterwards.
 */
#include "database/search/PresetSearch.h"

const RecordDescriptor& PresetSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("PresetSearch");
        built.create = [] { return std::make_shared<PresetSearch>(); };
        built.fields = commonFields();
        // Appended after the common fields, so JsonCodec writes and sets these four members last,
        // in this order.
        built.fields += {
            makeField("presetId", nullptr, &PresetSearch::presetId),
            makeField("presetType", nullptr, &PresetSearch::presetType),
            makeField("name", nullptr, &PresetSearch::name),
            makeField("nameContains", nullptr, &PresetSearch::nameContains),
        };
        return built;
    }();
    return descriptor;
}
