/*
 * Describes the allergy criteria for generic code: a descriptor built once, on the first call,
 * holds the common fields followed by patientId.
 */
#include "database/search/AllergySearch.h"

const RecordDescriptor& AllergySearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("AllergySearch");
        built.create = [] { return std::make_shared<AllergySearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("patientId", nullptr, &AllergySearch::patientId),
        };
        return built;
    }();
    return descriptor;
}
