#pragma once

#include "database/search/AbstractSearch.h"

#include <optional>

// Criteria of a complaint search; its field is not applied here.
struct ComplaintSearch : public AbstractSearch {
    std::optional<qint64> complaintId; // the complaint's key

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
