#pragma once

#include "database/search/AbstractSearch.h"

#include <QString>

#include <optional>

// Criteria of a diagnosis search; its fields are not applied here.
struct DiagnosisSearch : public AbstractSearch {
    std::optional<QString> diagnosisType; // the diagnosis type
    std::optional<QString> nameContains; // part of the name

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
