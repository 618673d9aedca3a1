/*
 * Builds the list of field descriptors that the search types' staticDescriptor() methods start
 * from before adding their own; each call returns a new list.
 */
#include "database/search/AbstractSearch.h"

QList<FieldDescriptor> AbstractSearch::commonFields()
{
    return {
        makeField("fromLastUpdateDate", nullptr, &AbstractSearch::fromLastUpdateDate),
        makeField("fromId", nullptr, &AbstractSearch::fromId),
        makeField("limit", nullptr, &AbstractSearch::limit),
        makeField("orderById", nullptr, &AbstractSearch::orderById),
        makeField("idsNotIn", nullptr, &AbstractSearch::idsNotIn),
    };
}
