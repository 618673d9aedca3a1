/*
 * Builds the medication query type and its default instance, and hands out its paths as base
 * pointers.
 */
#include "database/metamodel/QMedication.h"

namespace Metamodel {

// Constructed during static initialisation, so static initialisers in other source files cannot
// rely on it being ready.
const QMedication QMedication::medication(QStringLiteral("medication"));

QMedication::QMedication(const QString& variable)
    : QMedication(Query::PathMetadata::forVariable(variable))
{
}

QMedication::QMedication(const Query::PathMetadata& metadata)
    : QAbstractModel(Medication::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QMedication::paths() const
{
    return {&medicationId, &patientId, &medicationPresetId, &startDate, &endDate, &notes, &lastUpdateDate};
}

} // namespace Metamodel
