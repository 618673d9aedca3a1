/*
 * Describes a criteria type that adds no field of its own, so its descriptor holds just the common
 * fields and a factory.
 */
#include "database/search/ApplicationInformationSearch.h"

const RecordDescriptor& ApplicationInformationSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("ApplicationInformationSearch");
        built.create = [] { return std::make_shared<ApplicationInformationSearch>(); };
        built.fields = commonFields();
        return built;
    }();
    return descriptor;
}
