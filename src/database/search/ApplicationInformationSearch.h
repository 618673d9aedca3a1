#pragma once

#include "database/search/AbstractSearch.h"

// Criteria of an application information search: only the common criteria act.
struct ApplicationInformationSearch : public AbstractSearch {
    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
