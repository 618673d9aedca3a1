/*
 * Declares the two kinds of investigation, each with a stored text and a translated label.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

#define CLINIVERON_INVESTIGATION_TYPE(X)    \
    X(LABORATORY, "Laboratory", laboratory) \
    X(RADIOLOGY, "Radiology", radiology)

CLINIVERON_LABELLED_ENUM(InvestigationType, CLINIVERON_INVESTIGATION_TYPE)
