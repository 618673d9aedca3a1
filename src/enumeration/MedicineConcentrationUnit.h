/*
 * Lists the mass units for medicine strength; it only names them and converts no amounts.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_MEDICINE_CONCENTRATION_UNIT(X)\
    X(MILLIGRAM, "Milligram", milligram) \
    X(MICROGRAM, "Microgram", microgram) \
    X(GRAM, "Gram", gram)

CLINIVERON_LABELLED_ENUM(MedicineConcentrationUnit, CLINIVERON_MEDICINE_CONCENTRATION_UNIT)
