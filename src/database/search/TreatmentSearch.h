#pragma once

#include "database/search/AbstractSearch.h"

#include <optional>

// Criteria of a treatment search; its field is not applied here.
struct TreatmentSearch : public AbstractSearch {
    std::optional<qint64> treatmentId; // the treatment's key

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
