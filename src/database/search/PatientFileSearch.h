#pragma once

#include "database/search/AbstractSearch.h"

// Criteria of a patient file search: only the common criteria act.
struct PatientFileSearch : public AbstractSearch {
    static const RecordDescriptor& staticDescriptor();
    const RecordDescriptor& descriptor() const override { return staticDescriptor(); }
};
