#include "enumeration/TextConstant.h"

#include "enumeration/SoftwarePackage.h"

// The maker's site is a setting of the build; define this to override the placeholder.
#ifndef CLINIVERON_FEEDBACK_URL
#define CLINIVERON_FEEDBACK_URL "https://www.cliniveron.example/feedback"
#endif

const QString TextConstant::FEEDBACK_URL = QStringLiteral(CLINIVERON_FEEDBACK_URL);

QString TextConstant::APPLICATION_NAME()
{
    static const QString name = title(runningSoftwarePackage());
    return name;
}
