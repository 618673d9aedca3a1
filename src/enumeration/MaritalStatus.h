/*
 * Defines the marital states; one row feeds the constant, its name, stored text and label key,
 * keeping them aligned.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_MARITAL_STATUS(X)  \
    X(SINGLE, "Single", single)       \
    X(ENGAGED, "Engaged", engaged)    \
    X(MARRIED, "Married", married)    \
    X(DIVORCED, "Divorced", divorced) \
    X(WIDOWED, "Widowed", widowed)

CLINIVERON_LABELLED_ENUM(MaritalStatus, CLINIVERON_MARITAL_STATUS)
