/*
 * Describes the investigation file criteria, which can also be nested in an investigation search;
 * investigationId is appended to the common fields when the descriptor is first built.
 */
#include "database/search/InvestigationFileSearch.h"

const RecordDescriptor& InvestigationFileSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("InvestigationFileSearch");
        built.create = [] { return std::make_shared<InvestigationFileSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("investigationId", nullptr, &InvestigationFileSearch::investigationId),
        };
        return built;
    }();
    return descriptor;
}
