/*
 * Maps the template record to its table through one descriptor; the user link in system_user_id is
 * not among its fields.
 */
#include "database/model/Template.h"

const RecordDescriptor& Template::staticDescriptor()
{
    // Shared by address: a set path accepts its child type by comparing with this object.
    static const RecordDescriptor descriptor{
        QStringLiteral("Template"),
        QStringLiteral("template"),
        [] { return std::make_shared<Template>(); },
        {
            makeField("templateId", "template_id", &Template::templateId, InJson | IsKey),
            makeField("templateType", "template_type", &Template::templateType),
            makeField("text", "text", &Template::text),
            makeField("lastUpdateDate", "last_update_date", &Template::lastUpdateDate),
        },
    };
    return descriptor;
}
