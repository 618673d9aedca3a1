/*
 * Ties a visit's diagnosis to its table and JSON form, names it and checks that a preset was
 * chosen. The names come from the medical-problem presets, the same list that MedicalProblem uses.
 */
#include "database/model/Diagnosis.h"

#include "exception/ValidationException.h"

const RecordDescriptor& Diagnosis::staticDescriptor()
{
    // The table is built inside a member function because it takes the address of the private
    // m_presetName.
    static const RecordDescriptor descriptor{
        QStringLiteral("Diagnosis"),
        QStringLiteral("diagnosis"),
        [] { return std::make_shared<Diagnosis>(); },
        {
            makeField("diagnosisId", "diagnosis_id", &Diagnosis::diagnosisId, InJson | IsKey),
            makeField("patientId", "patient_id", &Diagnosis::patientId),
            makeField("patientVisitId", "patient_visit_id", &Diagnosis::patientVisitId),
            makeField("diagnosisPresetId", "diagnosis_preset_id", &Diagnosis::diagnosisPresetId),
            makeField("notes", "notes", &Diagnosis::notes),
            makeField("lastUpdateDate", "last_update_date", &Diagnosis::lastUpdateDate),
            makePresetNameField("diagnosisPresetName", &Diagnosis::diagnosisPresetName,
                                &Diagnosis::diagnosisPresetId, &Diagnosis::m_presetName),
        },
    };
    return descriptor;
}

std::optional<QString> Diagnosis::displayName() const
{
    return m_presetName.resolve(diagnosisPresetId, diagnosisPresetName, ApplicationState::medicalProblems());
}

void Diagnosis::validate()
{
    // Changes the record itself: blank texts are already cleared if the preset test below throws.
    nullEmptyStrings(*this);
    if (!diagnosisPresetId)
        throw ValidationException(TextKey::diagnosisNotSelected);
}
