#pragma once

#include "database/search/AbstractSearch.h"

// Criteria of a settings search: only the common criteria act.
struct ApplicationSettingsSearch : public AbstractSearch {
    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
