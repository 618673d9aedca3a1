/*
 * Names a visit's members as text constants: its own values, the records attached to it and its
 * operations.
 */
#pragma once

#include "database/metamodel/PropertyName.h"

namespace Metamodel {

// The names of PatientVisit's fields and operations; see PropertyName.h.
struct MetaPatientVisit {
    MetaPatientVisit() = delete;

    CLINIVERON_PROPERTY_NAME(patientVisitId);
    CLINIVERON_PROPERTY_NAME(patientId);
    CLINIVERON_PROPERTY_NAME(visitDate);
    CLINIVERON_PROPERTY_NAME(notes);
    // Unlike Investigation, whose constant is creationDate, the visit's has the visit prefix;
    // visitDate is a separate field.
    CLINIVERON_PROPERTY_NAME(visitCreationDate);
    // temperature and temperatureUnit are separate names, as are the glucose, height and weight
    // pairs; looking up the value does not bring its unit.
    CLINIVERON_PROPERTY_NAME(temperature);
    CLINIVERON_PROPERTY_NAME(temperatureUnit);
    CLINIVERON_PROPERTY_NAME(systolicBloodPressure);
    CLINIVERON_PROPERTY_NAME(diastolicBloodPressure);
    CLINIVERON_PROPERTY_NAME(pulseRate);
    CLINIVERON_PROPERTY_NAME(pulseRateType);
    CLINIVERON_PROPERTY_NAME(respiratoryRate);
    CLINIVERON_PROPERTY_NAME(painLevel);
    CLINIVERON_PROPERTY_NAME(oxygenSaturation);
    CLINIVERON_PROPERTY_NAME(bloodGlucoseLevel);
    CLINIVERON_PROPERTY_NAME(bloodGlucoseLevelUnit);
    CLINIVERON_PROPERTY_NAME(height);
    CLINIVERON_PROPERTY_NAME(heightUnit);
    CLINIVERON_PROPERTY_NAME(weight);
    CLINIVERON_PROPERTY_NAME(weightUnit);
    CLINIVERON_PROPERTY_NAME(lastUpdateDate);
    CLINIVERON_PROPERTY_NAME(complaints);
    CLINIVERON_PROPERTY_NAME(investigations);
    CLINIVERON_PROPERTY_NAME(diagnoses);
    CLINIVERON_PROPERTY_NAME(treatments);
    CLINIVERON_PROPERTY_NAME(prescriptions);
    // A joined record in the query types: path(name) on QPatientVisit does not find this text,
    // although the member can be used directly.
    CLINIVERON_PROPERTY_NAME(patient);
    CLINIVERON_PROPERTY_NAME(complaintsToDelete);
    CLINIVERON_PROPERTY_NAME(investigationsToDelete);
    CLINIVERON_PROPERTY_NAME(diagnosesToDelete);
    CLINIVERON_PROPERTY_NAME(treatmentsToDelete);
    CLINIVERON_PROPERTY_NAME(prescriptionsToDelete);

    CLINIVERON_PROPERTY_NAME(displayName);
    CLINIVERON_PROPERTY_NAME(id);
    CLINIVERON_PROPERTY_NAME(validate);
    CLINIVERON_PROPERTY_NAME(displayDate);
};

} // namespace Metamodel
