#include "userinterface/visits/PatientVisitOrder.h"

#include "database/model/PatientVisit.h"

#include <algorithm>

QList<std::shared_ptr<PatientVisit>> PatientVisitOrder::newestFirst(QList<std::shared_ptr<PatientVisit>> visits)
{
    std::reverse(visits.begin(), visits.end());
    // A strict weak ordering on the date alone; the stable sort keeps the
    // reversed order among equal dates.
    std::stable_sort(visits.begin(), visits.end(),
                     [](const std::shared_ptr<PatientVisit>& first, const std::shared_ptr<PatientVisit>& second) {
                         const bool firstDated = first->visitDate.has_value();
                         const bool secondDated = second->visitDate.has_value();
                         if (firstDated != secondDated)
                             return firstDated;
                         return firstDated && *first->visitDate > *second->visitDate;
                     });
    return visits;
}
