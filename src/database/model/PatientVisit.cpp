/*
 * Gives a patient visit its field table, its display text and the checks it must pass. JSON and
 * SQL work reads and writes the members through the descriptor, whose entries without a column
 * belong to the JSON form alone. validate() first clears blank texts in the visit, then throws at
 * the first broken rule, so the order of the tests decides which message appears. Its last test
 * relies on investigationFilesSize(), which sums over the investigations the visit holds in
 * memory.
 */
#include "database/model/PatientVisit.h"

#include "database/model/ApplicationUtilitiesDate.h"
#include "database/model/FloatField.h"
#include "database/model/Patient.h"
#include "exception/ValidationException.h"

namespace {

// Inclusive bounds; a value that is none is not tested. A value that is not
// a number is never within bounds.
template <typename T>
bool outside(const std::optional<T>& value, T lowest, T highest)
{
    // Written as a negated range test because every ordered comparison with NaN is false: NaN
    // gives !(false) and so counts as outside, whereas "below lowest or above highest" would let
    // it through.
    return value && !(*value >= lowest && *value <= highest);
}

} // namespace

const RecordDescriptor& PatientVisit::staticDescriptor()
{
    // Built at the first call and shared afterwards. The floats height and bloodGlucoseLevel use
    // makeFloatField because FieldKind has no float kind. The patient entry needs the complete
    // Patient type, which the header only forward-declares, hence the include above.
    static const RecordDescriptor descriptor{
        QStringLiteral("PatientVisit"),
        QStringLiteral("patient_visit"),
        [] { return std::make_shared<PatientVisit>(); },
        {
            makeField("patientVisitId", "patient_visit_id", &PatientVisit::patientVisitId, InJson | IsKey),
            makeField("patientId", "patient_id", &PatientVisit::patientId),
            makeField("visitDate", "visit_date", &PatientVisit::visitDate),
            makeField("notes", "notes", &PatientVisit::notes),
            makeField("visitCreationDate", "visit_creation_date", &PatientVisit::visitCreationDate),
            makeField("temperature", "temperature", &PatientVisit::temperature),
            makeField("temperatureUnit", "temperature_unit", &PatientVisit::temperatureUnit),
            makeField("systolicBloodPressure", "systolic_blood_pressure", &PatientVisit::systolicBloodPressure),
            makeField("diastolicBloodPressure", "diastolic_blood_pressure", &PatientVisit::diastolicBloodPressure),
            makeField("pulseRate", "pulse_rate", &PatientVisit::pulseRate),
            makeField("pulseRateType", "pulse_rate_type", &PatientVisit::pulseRateType),
            makeField("respiratoryRate", "respiratory_rate", &PatientVisit::respiratoryRate),
            makeField("painLevel", "pain_level", &PatientVisit::painLevel),
            makeField("oxygenSaturation", "oxygen_saturation", &PatientVisit::oxygenSaturation),
            makeFloatField("bloodGlucoseLevel", "blood_glucose_level", &PatientVisit::bloodGlucoseLevel),
            makeField("bloodGlucoseLevelUnit", "blood_glucose_level_unit", &PatientVisit::bloodGlucoseLevelUnit),
            makeFloatField("height", "height", &PatientVisit::height),
            makeField("heightUnit", "height_unit", &PatientVisit::heightUnit),
            makeField("weight", "weight", &PatientVisit::weight),
            makeField("weightUnit", "weight_unit", &PatientVisit::weightUnit),
            makeField("lastUpdateDate", "last_update_date", &PatientVisit::lastUpdateDate),
            makeField("complaints", nullptr, &PatientVisit::complaints),
            makeField("investigations", nullptr, &PatientVisit::investigations),
            makeField("diagnoses", nullptr, &PatientVisit::diagnoses),
            makeField("treatments", nullptr, &PatientVisit::treatments),
            makeField("prescriptions", nullptr, &PatientVisit::prescriptions),
            makeField("patient", nullptr, &PatientVisit::patient),
            makeField("complaintsToDelete", nullptr, &PatientVisit::complaintsToDelete),
            makeField("investigationsToDelete", nullptr, &PatientVisit::investigationsToDelete),
            makeField("diagnosesToDelete", nullptr, &PatientVisit::diagnosesToDelete),
            makeField("treatmentsToDelete", nullptr, &PatientVisit::treatmentsToDelete),
            makeField("prescriptionsToDelete", nullptr, &PatientVisit::prescriptionsToDelete),
        },
    };
    return descriptor;
}

std::optional<QString> PatientVisit::displayName() const
{
    return ApplicationUtilities::displayDateTimeFormat(visitDate);
}

std::optional<QString> PatientVisit::displayDate() const
{
    // Goes through the virtual displayName(), so a subclass that overrides that one changes both
    // texts.
    return displayName();
}

qint64 PatientVisit::investigationFilesSize() const
{
    qint64 total = 0;
    if (!investigations)
        return total;
    for (const std::shared_ptr<Investigation>& investigation : *investigations) {
        if (investigation)
            total += investigation->investigationFilesSize();
    }
    return total;
}

void PatientVisit::validate()
{
    // Changes the visit itself, so the caller finds the texts cleared even when a later test
    // throws.
    nullEmptyStrings(*this);
    if (!patientId)
        throw ValidationException(TextKey::patientNotSelected);
    if (!visitDate)
        throw ValidationException(TextKey::dateNotSpecified);
    // Both ends pass: 0 and 200 are accepted, -1 and 201 throw, and a visit without a temperature
    // passes.
    if (outside(temperature, 0, 200))
        throw ValidationException(TextKey::temperatureNotValid);
    if (outside(pulseRate, 0, 220))
        throw ValidationException(TextKey::pulseRateNotValid);

    // A blood pressure is a pair: half a reading is reported as incomplete
    // before any range is looked at.
    if (systolicBloodPressure && !diastolicBloodPressure)
        throw ValidationException(TextKey::bloodPressureMeasurementIncomplete);
    // Systolic 500 without a diastolic value has already been reported as incomplete; 500 over 80
    // gets here and is out of range.
    if (systolicBloodPressure && diastolicBloodPressure && outside(systolicBloodPressure, 0, 400))
        throw ValidationException(TextKey::bloodPressureNotValid);
    if (!systolicBloodPressure && diastolicBloodPressure)
        throw ValidationException(TextKey::bloodPressureMeasurementIncomplete);
    // At this point the two pressures are either both set or both none, so a lone diastolic of 300
    // was reported as incomplete, not as out of range.
    if (outside(diastolicBloodPressure, 0, 200))
        throw ValidationException(TextKey::bloodPressureNotValid);

    // The bounds hold whatever unit the unit field names.
    if (outside(weight, 0, 3000))
        throw ValidationException(TextKey::weightNotValid);
    // The bounds need the f suffix: T is deduced from the value and from both bounds, so int
    // literals would not compile with a std::optional<float>.
    if (outside(height, 0.0f, 400.0f))
        throw ValidationException(TextKey::heightNotValid);
    if (outside(bloodGlucoseLevel, 0.0f, 700.0f))
        throw ValidationException(TextKey::bloodGlucoseLevelNotValid);
    // The limit itself is allowed: 31457280 bytes (30 * 1024 * 1024) pass, one more throws.
    if (investigationFilesSize() > maximumInvestigationFilesSize)
        throw ValidationException(TextKey::investigationFilesSizeTooBig);
}
