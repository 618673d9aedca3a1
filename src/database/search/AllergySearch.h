#pragma once

#include "database/search/AbstractSearch.h"

#include <optional>

// Criteria of an allergy search; its field is not applied here.
struct AllergySearch : public AbstractSearch {
    std::optional<qint64> patientId; // the patient's key

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
