/*
 * Supplies the field table of a treatment search, built on the first call and shared afterwards:
 * the common fields, followed by the treatment's key.
 */
#include "database/search/TreatmentSearch.h"

const RecordDescriptor& TreatmentSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("TreatmentSearch");
        built.create = [] { return std::make_shared<TreatmentSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("treatmentId", nullptr, &TreatmentSearch::treatmentId),
        };
        return built;
    }();
    return descriptor;
}
