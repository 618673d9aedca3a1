#include "enumeration/TextConstant.h"

#include "enumeration/SoftwarePackage.h"
#include "utility/Configuration.h"

#include <QUrl>

// The maker's site by default; define this to override the placeholder.
#ifndef CLINIVERON_FEEDBACK_URL
#define CLINIVERON_FEEDBACK_URL "https://www.cliniveron.example/feedback"
#endif

QString TextConstant::FEEDBACK_URL()
{
    const QString builtIn = QStringLiteral(CLINIVERON_FEEDBACK_URL);
    const QUrl configured(Configuration::text(QStringLiteral("feedback/url"), builtIn), QUrl::StrictMode);
    // Only the host may change: the page is always an https address with the path "/feedback".
    if (!configured.isValid() || configured.scheme() != QLatin1String("https") || configured.host().isEmpty()
        || configured.path() != QLatin1String("/feedback"))
        return builtIn;
    return configured.toString();
}

QString TextConstant::APPLICATION_NAME()
{
    static const QString name = title(runningSoftwarePackage());
    return name;
}
