#pragma once

#include "database/search/AbstractSearch.h"

#include <optional>

// Criteria of a prescription search; its field is not applied here.
struct PrescriptionSearch : public AbstractSearch {
    std::optional<qint64> prescriptionId; // the prescription's key

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
