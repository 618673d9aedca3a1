/*
 * Tells a regular pulse from an irregular one, as stored text and translated label.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_PULSE_RATE_TYPE(X)    \
    X(REGULAR, "Regular", regular)       \
    X(IRREGULAR, "Irregular", irregular)

CLINIVERON_LABELLED_ENUM(PulseRateType, CLINIVERON_PULSE_RATE_TYPE)
