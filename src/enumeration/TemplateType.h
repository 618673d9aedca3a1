#pragma once

#include "enumeration/ValueTextEnum.h"

// The kinds of text templates. A template record keeps the value text of its
// kind in template_type and is matched back by exact text.
#define CLINIVERON_TEMPLATE_TYPE(X)                             \
    X(PATIENT_VISIT, "Patient Visit")                           \
    X(TREATMENT, "Treatment")                                   \
    X(PRESCRIPTION_INSTRUCTION, "Prescription Instruction")     \
    X(PATIENT_PROFILE, "Patient Profile")

CLINIVERON_VALUE_TEXT_ENUM(TemplateType, CLINIVERON_TEMPLATE_TYPE)
