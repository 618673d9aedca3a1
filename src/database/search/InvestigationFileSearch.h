#pragma once

#include "database/search/AbstractSearch.h"

#include <optional>

// Criteria of an investigation file search.
struct InvestigationFileSearch : public AbstractSearch {
    std::optional<qint64> investigationId; // the owning investigation's key

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
