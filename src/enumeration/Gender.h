/*
 * Declares a two-value enum by passing its rows to the shared labelled-enum macro.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_GENDER(X)      \
    X(MALE, "Male", male)         \
    X(FEMALE, "Female", female)

CLINIVERON_LABELLED_ENUM(Gender, CLINIVERON_GENDER)
