#pragma once

#include "enumeration/ValueTextEnum.h"

// The outputs a filled report is exported into. The value text doubles as the
// extension of the output file.
#define CLINIVERON_REPORT_TYPE(X)   \
    X(PDF, "pdf")                   \
    X(HTML, "html")                 \
    X(PRINT_FILE, "printfile")

CLINIVERON_VALUE_TEXT_ENUM(ReportType, CLINIVERON_REPORT_TYPE)
