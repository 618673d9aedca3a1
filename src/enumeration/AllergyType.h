/*
 * Defines the allergy types from one table of constant, value text and label key.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

/* Each row ends in a backslash except the last, so a row added at the end needs one on the row
   before it. */
#define CLINIVERON_ALLERGY_TYPE(X)             \
    X(MEDICATION, "Medication", medication)    \
    X(FOOD, "Food", food)                      \
    X(ENVIRONMENT, "Environment", environment)

/* Expands the table once; a new row above is all it takes to extend the enumeration here. */
CLINIVERON_LABELLED_ENUM(AllergyType, CLINIVERON_ALLERGY_TYPE)
