/*
 * Describes the medication criteria, which a patient search can also nest; patientId follows the
 * common fields in a descriptor built once.
 */
#include "database/search/MedicationSearch.h"

const RecordDescriptor& MedicationSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("MedicationSearch");
        built.create = [] { return std::make_shared<MedicationSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("patientId", nullptr, &MedicationSearch::patientId),
        };
        return built;
    }();
    return descriptor;
}
