#pragma once

#include <QList>

#include <memory>

struct PatientVisit;

namespace PatientVisitOrder {

// The visits with the latest visit date first; visits of the same date in
// the reverse of the order given (the one received later first). No visit is
// dropped. A visit without a date comes last.
QList<std::shared_ptr<PatientVisit>> newestFirst(QList<std::shared_ptr<PatientVisit>> visits);

} // namespace PatientVisitOrder
