/*
 * Describes the investigation criteria, including two nested criteria objects, in a descriptor
 * built on first use. The visit criteria's header is included here because this type's own header
 * only forward-declares them.
 */
#include "database/search/InvestigationSearch.h"

#include "database/search/PatientVisitSearch.h"

const RecordDescriptor& InvestigationSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("InvestigationSearch");
        built.create = [] { return std::make_shared<InvestigationSearch>(); };
        built.fields = commonFields();
        // Each entry ties a name to a member, so a criterion added to the struct stays out of the
        // descriptor until it is listed here too.
        built.fields += {
            makeField("investigationId", nullptr, &InvestigationSearch::investigationId),
            makeField("patientId", nullptr, &InvestigationSearch::patientId),
            makeField("patientVisitId", nullptr, &InvestigationSearch::patientVisitId),
            makeField("investigationType", nullptr, &InvestigationSearch::investigationType),
            makeField("fromCreationDate", nullptr, &InvestigationSearch::fromCreationDate),
            makeField("toCreationDate", nullptr, &InvestigationSearch::toCreationDate),
            makeField("investigationFileSearch", nullptr, &InvestigationSearch::investigationFileSearch),
            makeField("patientVisitSearch", nullptr, &InvestigationSearch::patientVisitSearch),
        };
        return built;
    }();
    return descriptor;
}
