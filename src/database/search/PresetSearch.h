#pragma once

#include "database/search/AbstractSearch.h"

#include <QString>

#include <optional>

// Criteria of a preset search.
struct PresetSearch : public AbstractSearch {
    std::optional<qint64> presetId; // the preset's key
    std::optional<QString> presetType; // the preset type's value
    std::optional<QString> name; // the name, as a pattern
    std::optional<QString> nameContains; // part of the name, in any case

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
