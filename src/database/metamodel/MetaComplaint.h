/*
 * Holds the member names of a complaint as constants for code that looks members up by text.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of Complaint's fields and operations; see PropertyName.h.
struct MetaComplaint {
    MetaComplaint() = delete;

    CLINIVERON_PROPERTY_NAME(complaintId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(complaintPresetId);
    CLINIVERON_PROPERTY_NAME(patientVisitId);
    CLINIVERON_PROPERTY_NAME(notes);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    // Unlike complaintPresetId above, this name has no path in QComplaint.
    CLINIVERON_PROPERTY_NAME(complaintPresetName);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
};

} // namespace Metamodel
