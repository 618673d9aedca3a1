/*
 * Declares four height units through the shared labelled-enum macro, keeping each unit's texts in
 * one row.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_HEIGHT_UNIT(X)           \
    X(CENTIMETER, "Centimeter", centimeter) \
    X(METER, "Meter", meter)                \
    X(INCH, "Inch", inch)                   \
    X(FEET, "Feet", feet)

CLINIVERON_LABELLED_ENUM(HeightUnit, CLINIVERON_HEIGHT_UNIT)
