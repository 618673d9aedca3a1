/*
 * Lists the forms a medicine comes in; value() gives "Tablet" for TABLET in any language, while
 * label() follows the current one.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_MEDICINE_FORM(X)   \
    X(TABLET, "Tablet", tablet)       \
    X(CAPSULE, "Capsule", capsule)    \
    X(DRINK, "Drink", drink)          \
    X(CREAM, "Cream", cream)          \
    X(OINTMENT, "Ointment", ointment) \
    X(AEROSOL, "Aerosol", aerosol)    \
    X(PATCH, "Patch", patch)

CLINIVERON_LABELLED_ENUM(MedicineForm, CLINIVERON_MEDICINE_FORM)
