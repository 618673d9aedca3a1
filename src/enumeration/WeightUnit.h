/*
 * Names the two weight units, each with stored text and translated label.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_WEIGHT_UNIT(X)     \
    X(KILOGRAM, "Kilogram", kilogram) \
    X(POUND, "Pound", pound)

CLINIVERON_LABELLED_ENUM(WeightUnit, CLINIVERON_WEIGHT_UNIT)
