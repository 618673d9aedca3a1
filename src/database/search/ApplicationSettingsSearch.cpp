/*
 * Describes the settings criteria through a descriptor built on first use and then shared, with
 * the common fields and nothing more.
 */
#include "database/search/ApplicationSettingsSearch.h"

const RecordDescriptor& ApplicationSettingsSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("ApplicationSettingsSearch");
        built.create = [] { return std::make_shared<ApplicationSettingsSearch>(); };
        built.fields = commonFields();
        return built;
    }();
    return descriptor;
}
