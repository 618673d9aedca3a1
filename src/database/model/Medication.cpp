/*
 * Maps a patient's medication to its table and JSON form, resolves the medicine preset's name and
 * formats the dates. It follows the same pattern as MedicalProblem, with
 * ApplicationState::medicines() as the source of names.
 */
#include "database/model/Medication.h"

#include "database/model/ApplicationUtilitiesDate.h"
#include "exception/ValidationException.h"

const RecordDescriptor& Medication::staticDescriptor()
{
    // medicationPresetName is registered with the preset id and the keeper, so a name set through
    // the table is linked to the id it came with.
    static const RecordDescriptor descriptor{
        QStringLiteral("Medication"),
        QStringLiteral("medication"),
        [] { return std::make_shared<Medication>(); },
        {
            makeField("medicationId", "medication_id", &Medication::medicationId, InJson | IsKey),
            makeField("patientId", "patient_id", &Medication::patientId),
            makeField("medicationPresetId", "medication_preset_id", &Medication::medicationPresetId),
            makeField("startDate", "start_date", &Medication::startDate),
            makeField("endDate", "end_date", &Medication::endDate),
            makeField("notes", "notes", &Medication::notes),
            makeField("lastUpdateDate", "last_update_date", &Medication::lastUpdateDate),
            makePresetNameField("medicationPresetName", &Medication::medicationPresetName,
                                &Medication::medicationPresetId, &Medication::m_presetName),
        },
    };
    return descriptor;
}

std::optional<QString> Medication::displayName() const
{
    return m_presetName.resolve(medicationPresetId, medicationPresetName,
                                ApplicationState::medicines());
}

void Medication::validate()
{
    // Clears blank notes in place, before the test that may throw.
    nullEmptyStrings(*this);
    if (!medicationPresetId)
        throw ValidationException(TextKey::medicationRequired);
}

std::optional<QString> Medication::displayMedicationEndDate() const
{
    // The text depends on the language at the time of the call, so a caller that keeps it must ask
    // again after a language switch.
    return ApplicationUtilities::displayDateFormat(endDate);
}

std::optional<QString> Medication::displayMedicationStartDate() const
{
    return ApplicationUtilities::displayDateFormat(startDate);
}
