#pragma once

#include "enumeration/LabelledEnum.h"

// The second constant's name is spelt LITERE while its value text and key say
// Litre; the name is kept because it is part of the enumeration's interface.
#define CLINIVERON_BLOOD_GLUCOSE_LEVEL_UNIT(X)                                      \
    X(MILLIGRAMS_PER_DECILITRE, "Milligrams Per Decilitre", milligramsPerDecilitre) \
    X(MILLIMOLES_PER_LITERE, "Millimoles Per Litre", millimolesPerLitre)

CLINIVERON_LABELLED_ENUM(BloodGlucoseLevelUnit, CLINIVERON_BLOOD_GLUCOSE_LEVEL_UNIT)
