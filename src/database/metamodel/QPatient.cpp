/*
 * Builds the patient query type and lists both its column paths and its sets of dependent records.
 */
#include "database/metamodel/QPatient.h"

namespace Metamodel {

const QPatient QPatient::patient(QStringLiteral("patient"));

QPatient::QPatient(const QString& variable)
    : QPatient(Query::PathMetadata::forVariable(variable))
{
}

QPatient::QPatient(const Query::PathMetadata& metadata)
    : QAbstractModel(Patient::staticDescriptor(), metadata)
{
}

QList<const Query::PathBase*> QPatient::paths() const
{
    // The last three entries are sets, not columns of patient, so a caller that wants columns
    // alone has to tell them apart.
    return {&patientId, &name, &telephone, &mobile, &gender, &identificationCard, &email, &cityPresetId,
            &address, &birthDate, &maritalStatus, &notes, &creationDate, &lastUpdateDate, &medicalProblems,
            &medications, &allergies};
}

} // namespace Metamodel
