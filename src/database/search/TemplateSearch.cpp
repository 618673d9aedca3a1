/*
 * Supplies the field table of a template search: the common fields, then the user's key and the
 * template type. It is built once, and callers share it by reference.
 */
#include "database/search/TemplateSearch.h"

const RecordDescriptor& TemplateSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("TemplateSearch");
        built.create = [] { return std::make_shared<TemplateSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("systemUserId", nullptr, &TemplateSearch::systemUserId),
            makeField("templateType", nullptr, &TemplateSearch::templateType),
        };
        return built;
    }();
    return descriptor;
}
