/*
 * Describes the program's version record to the shared record code: a table pairs each JSON name
 * and column with a member, and a factory makes empty records.
 */
#include "database/model/ApplicationInformation.h"

const RecordDescriptor& ApplicationInformation::staticDescriptor()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // until the program exits.
    static const RecordDescriptor descriptor{
        QStringLiteral("ApplicationInformation"),
        QStringLiteral("application_information"),
        [] { return std::make_shared<ApplicationInformation>(); },
        {
            makeField("applicationInformationId", "application_information_id",
                      &ApplicationInformation::applicationInformationId, InJson | IsKey),
            makeField("versionName", "version_name", &ApplicationInformation::versionName),
            makeField("versionCode", "version_code", &ApplicationInformation::versionCode),
            makeField("lastUpdateDate", "last_update_date", &ApplicationInformation::lastUpdateDate),
        },
    };
    return descriptor;
}

std::optional<QString> ApplicationInformation::displayName() const
{
    return QStringLiteral("Account Information");
}
