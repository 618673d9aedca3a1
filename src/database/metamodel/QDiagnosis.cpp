/*
 * Constructs the diagnosis query type and lists its paths.
 */
#include "database/metamodel/QDiagnosis.h"

namespace Metamodel {

const QDiagnosis QDiagnosis::diagnosis(QStringLiteral("diagnosis"));

// Delegates, so the descriptor is chosen in one place, the metadata constructor below.
QDiagnosis::QDiagnosis(const QString& variable)
    : QDiagnosis(Query::PathMetadata::forVariable(variable))
{
}

QDiagnosis::QDiagnosis(const Query::PathMetadata& metadata)
    : QAbstractModel(Diagnosis::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QDiagnosis::paths() const
{
    return {&diagnosisId, &patientId, &patientVisitId, &diagnosisPresetId, &notes, &lastUpdateDate};
}

} // namespace Metamodel
