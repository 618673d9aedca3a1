/*
 * Describes the login record to the generic record code: one table makes an instance and reaches
 * its fields, the other gives the stored keys.
 */
#include "operation/LoginDetails.h"

const RecordDescriptor& LoginDetails::staticDescriptor()
{
    // Built on the first call and shared afterwards; the language makes this initialization
    // thread-safe.
    static const RecordDescriptor descriptor{
        QStringLiteral("LoginDetails"),
        QString(),
        [] { return std::make_shared<LoginDetails>(); },
        {
            makeField("username", nullptr, &LoginDetails::username),
            makeField("password", nullptr, &LoginDetails::password),
        },
    };
    return descriptor;
}

const PropertyMarks& LoginDetails::propertyMarks()
{
    static const PropertyMarks marks{
        {QStringLiteral("username"), QStringLiteral("username")},
        {QStringLiteral("password"), QStringLiteral("password")},
    };
    return marks;
}
