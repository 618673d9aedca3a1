#pragma once

#include "database/search/PatientVisitSearch.h"

namespace PatientVisitSearches {

// A search whose visits come with all five item lists and the files of
// their investigations; it restricts nothing yet.
PatientVisitSearch withEveryList();

} // namespace PatientVisitSearches
