/*
 * Names the two temperature scales; it only labels a reading's unit and converts nothing.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_TEMPERATURE_UNIT(X)      \
    X(CELSIUS, "Celsius", celsius)          \
    X(FAHRENHEIT, "Fahrenheit", fahrenheit)

CLINIVERON_LABELLED_ENUM(TemperatureUnit, CLINIVERON_TEMPERATURE_UNIT)
