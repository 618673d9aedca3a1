/*
 * Supplies the field table of a prescription search, built on the first call and shared
 * afterwards: the common fields, followed by the prescription's key.
 */
#include "database/search/PrescriptionSearch.h"

const RecordDescriptor& PrescriptionSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("PrescriptionSearch");
        built.create = [] { return std::make_shared<PrescriptionSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("prescriptionId", nullptr, &PrescriptionSearch::prescriptionId),
        };
        return built;
    }();
    return descriptor;
}
