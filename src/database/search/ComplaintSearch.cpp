/*
 * Describes the complaint criteria in a descriptor that is built once and returned by reference,
 * with complaintId after the common fields.
 */
#include "database/search/ComplaintSearch.h"

const RecordDescriptor& ComplaintSearch::staticDescriptor()
{
    static const RecordDescriptor descriptor = [] {
        RecordDescriptor built;
        built.typeName = QStringLiteral("ComplaintSearch");
        built.create = [] { return std::make_shared<ComplaintSearch>(); };
        built.fields = commonFields();
        built.fields += {
            makeField("complaintId", nullptr, &ComplaintSearch::complaintId),
        };
        return built;
    }();
    return descriptor;
}
