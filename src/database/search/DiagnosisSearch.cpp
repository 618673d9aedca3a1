/*
 * Describes the diagnosis criteria: the first call builds the descriptor, later calls return the
 * same object, and the two text criteria follow the common fields.
 */
#include "database/search/DiagnosisSearch.h"

const RecordDescriptor& DiagnosisSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("DiagnosisSearch");
        built.create = [] { return std::make_shared<DiagnosisSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("diagnosisType", nullptr, &DiagnosisSearch::diagnosisType),
            makeField("nameContains", nullptr, &DiagnosisSearch::nameContains),
        };
        return built;
    }();
    return descriptor;
}
