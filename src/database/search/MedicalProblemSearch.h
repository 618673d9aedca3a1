#pragma once

#include "database/search/AbstractSearch.h"

#include <QString>

#include <optional>

// Criteria of a medical problem search; its fields are not applied here.
struct MedicalProblemSearch : public AbstractSearch {
    std::optional<qint64> patientId; // the patient's key
    std::optional<QString> nameContains; // part of the name

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
