/*
 * Constructs the complaint query type and reports its column paths.
 */
#include "database/metamodel/QComplaint.h"

namespace Metamodel {

const QComplaint QComplaint::complaint(QStringLiteral("complaint"));

QComplaint::QComplaint(const QString& variable)
    : QComplaint(Query::PathMetadata::forVariable(variable))
{
}

QComplaint::QComplaint(const Query::PathMetadata& metadata)
    : QAbstractModel(Complaint::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QComplaint::paths() const
{
    // The pointers lead into this object, so the list must not outlive it.
    return {&complaintId, &patientId, &complaintPresetId, &patientVisitId, &notes, &lastUpdateDate};
}

} // namespace Metamodel
