#pragma once

// The property-name classes (MetaPatient, MetaPatientVisit ...): for each
// record one struct of text constants, one for each field of the record
// (static ones included) and one for each operation name, each named like
// its member and holding that name (MetaPatient::name is "name"). Code that
// names a member as text (an id field for the data access, a table column
// read through an operation such as "displayMedicine") takes it from here.
// Compile-time constants; the structs are never instantiated.

#include <QLatin1String>

// The constant's name is written once, so it cannot differ from its text.
#define CLINIVERON_PROPERTY_NAME(member) static constexpr QLatin1String member{#member}
