#pragma once

#include "database/search/AbstractSearch.h"

#include <QString>

#include <optional>

// Criteria of a template search.
struct TemplateSearch : public AbstractSearch {
    std::optional<qint64> systemUserId; // the owning user (not applied here)
    std::optional<QString> templateType; // the template type's value

    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
