#pragma once

#include "enumeration/ValueTextEnum.h"

// The kinds of presets (the entries of the pick lists). A preset record keeps
// the value text of its kind in preset_type and is matched back by exact text.
#define CLINIVERON_PRESET_TYPE(X)               \
    X(CITY, "City")                             \
    X(MEDICAL_PROBLEM, "Medical Problem")       \
    X(ALLERGY, "Allergy")                       \
    X(COMPLAINT, "Complaint")                   \
    X(MEDICINE, "Medicine")

CLINIVERON_VALUE_TEXT_ENUM(PresetType, CLINIVERON_PRESET_TYPE)
