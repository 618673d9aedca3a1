/*
 * Builds the patient_visit query type, including the joined patient that only a root instance
 * carries.
 */
#include "database/metamodel/QPatientVisit.h"

namespace Metamodel {

const QPatientVisit QPatientVisit::patientVisit(QStringLiteral("patientVisit"));

QPatientVisit::QPatientVisit(const QString& variable)
    : QPatientVisit(Query::PathMetadata::forVariable(variable))
{
}

// The base class is initialised before patient, so isRoot() and propertyMetadata() already have
// the metadata to work with.
QPatientVisit::QPatientVisit(const Query::PathMetadata& metadata)
    : QAbstractModel(PatientVisit::staticDescriptor(), metadata)
    , patient(isRoot() ? std::make_shared<const QPatient>(propertyMetadata("patient", "patientId")) : nullptr)
{
}

QList<const Query::PathBase*> QPatientVisit::paths() const
{
    // The patient member is left out: it is a whole query type behind a pointer that may be null,
    // not a path.
    return {&patientVisitId, &patientId, &visitDate, &notes, &visitCreationDate, &temperature,
            &temperatureUnit, &systolicBloodPressure, &diastolicBloodPressure, &pulseRate, &pulseRateType,
            &respiratoryRate, &painLevel, &oxygenSaturation, &bloodGlucoseLevel, &bloodGlucoseLevelUnit,
            &height, &heightUnit, &weight, &weightUnit, &lastUpdateDate, &complaints, &investigations,
            &diagnoses, &treatments, &prescriptions};
}

} // namespace Metamodel
