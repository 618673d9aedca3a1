/*
 * Builds the prescription query type from a name or from metadata, and lists its paths.
 */
#include "database/metamodel/QPrescription.h"

namespace Metamodel {

const QPrescription QPrescription::prescription(QStringLiteral("prescription"));

// Delegates, so that the base class is set up in one constructor only.
QPrescription::QPrescription(const QString& variable)
    : QPrescription(Query::PathMetadata::forVariable(variable))
{
}

QPrescription::QPrescription(const Query::PathMetadata& metadata)
    : QAbstractModel(Prescription::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QPrescription::paths() const
{
    // Plain column paths only; the visit and the patient appear just as keys.
    return {&prescriptionId, &patientId, &patientVisitId, &medicineConcentration, &medicineConcentrationUnit,
            &medicinePresetId, &medicineForm, &instruction, &dispense, &refills, &notes, &lastUpdateDate};
}

} // namespace Metamodel
