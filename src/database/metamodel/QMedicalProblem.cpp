/*
 * Builds the medical_problem query type, with both constructors ending in the one that pairs the
 * record's descriptor with the path metadata.
 */
#include "database/metamodel/QMedicalProblem.h"

namespace Metamodel {

const QMedicalProblem QMedicalProblem::medicalProblem(QStringLiteral("medicalProblem"));

QMedicalProblem::QMedicalProblem(const QString& variable)
    : QMedicalProblem(Query::PathMetadata::forVariable(variable))
{
}

QMedicalProblem::QMedicalProblem(const Query::PathMetadata& metadata)
    : QAbstractModel(MedicalProblem::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QMedicalProblem::paths() const
{
    // A path added to the header must be added here too, or callers of paths() will not see it.
    return {&medicalProblemId, &patientId, &medicalProblemPresetId, &startDate, &endDate, &notes,
            &lastUpdateDate};
}

} // namespace Metamodel
