#pragma once

#include "database/model/RecordDescriptor.h"

#include <vector>

// Every type that travels as JSON: the records, the search criteria, the
// report descriptors, Payload, CrashReport and LoginDetails.
std::vector<const RecordDescriptor*> jsonTypes();
