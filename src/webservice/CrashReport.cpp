/*
 * Ties the members of CrashReport to their JSON names in one descriptor and leaves the conversion
 * itself to JsonCodec.
 */
#include "webservice/CrashReport.h"

#include "database/serialization/JsonCodec.h"

const RecordDescriptor& CrashReport::staticDescriptor()
{
    // Built on the first call, which C++ makes thread-safe, and shared by all reports. A new
    // member also needs a line here, in declaration order, since the compiler does not notice a
    // missing one.
    static const RecordDescriptor descriptor{
        QStringLiteral("CrashReport"),
        QString(),
        [] { return std::make_shared<CrashReport>(); },
        {
            makeField("appName", nullptr, &CrashReport::appName),
            makeField("appCode", nullptr, &CrashReport::appCode),
            makeField("errorMessage", nullptr, &CrashReport::errorMessage),
            makeField("exceptionClassName", nullptr, &CrashReport::exceptionClassName),
            makeField("stackTrace", nullptr, &CrashReport::stackTrace),
            makeField("versionName", nullptr, &CrashReport::versionName),
            makeField("operatingSystem", nullptr, &CrashReport::operatingSystem),
            makeField("stackTraceLineNumbers", nullptr, &CrashReport::stackTraceLineNumbers),
            makeField("versionCode", nullptr, &CrashReport::versionCode),
        },
        true, // leaves out its members that are none
    };
    return descriptor;
}

QJsonObject CrashReport::toJson() const
{
    return JsonCodec::toJsonObject(*this);
}
