/*
 * Names the two oxygen saturation units; PARTS_PER_MILLION stores "Parts Per Million" and takes
 * its label from TextKey::partsPerMillion.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_OXYGEN_SATURATION_UNIT(X)                            \
    X(MILLIGRAMS_PER_LITRE, "Milligrams Per Litre", milligramsPerLitre) \
    X(PARTS_PER_MILLION, "Parts Per Million", partsPerMillion)

CLINIVERON_LABELLED_ENUM(OxygenSaturationUnit, CLINIVERON_OXYGEN_SATURATION_UNIT)
