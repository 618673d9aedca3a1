/*
 * Describes the medical problem criteria, used alone or nested in a patient search; the shared
 * descriptor lists patientId and nameContains after the common fields.
 */
#include "database/search/MedicalProblemSearch.h"

const RecordDescriptor& MedicalProblemSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("MedicalProblemSearch");
        built.create = [] { return std::make_shared<MedicalProblemSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("patientId", nullptr, &MedicalProblemSearch::patientId),
            makeField("nameContains", nullptr, &MedicalProblemSearch::nameContains),
        };
        return built;
    }();
    return descriptor;
}
