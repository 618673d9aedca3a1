/*
 * Maps a patient's medical problem to its table and JSON form, resolves its preset's name, and
 * formats its dates. The record stores just the preset id; the name is looked up when shown, with
 * m_presetName tying a kept name to the id it belongs to.
 */
#include "database/model/MedicalProblem.h"

#include "database/model/ApplicationUtilitiesDate.h"
#include "exception/ValidationException.h"

const RecordDescriptor& MedicalProblem::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("MedicalProblem"),
        QStringLiteral("medical_problem"),
        [] { return std::make_shared<MedicalProblem>(); },
        {
            makeField("medicalProblemId", "medical_problem_id", &MedicalProblem::medicalProblemId, InJson | IsKey),
            makeField("patientId", "patient_id", &MedicalProblem::patientId),
            makeField("medicalProblemPresetId", "medical_problem_preset_id", &MedicalProblem::medicalProblemPresetId),
            makeField("startDate", "start_date", &MedicalProblem::startDate),
            makeField("endDate", "end_date", &MedicalProblem::endDate),
            makeField("notes", "notes", &MedicalProblem::notes),
            makeField("lastUpdateDate", "last_update_date", &MedicalProblem::lastUpdateDate),
            makePresetNameField("medicalProblemPresetName", &MedicalProblem::medicalProblemPresetName,
                                &MedicalProblem::medicalProblemPresetId, &MedicalProblem::m_presetName),
        },
    };
    return descriptor;
}

std::optional<QString> MedicalProblem::displayName() const
{
    // The name member is mutable, so this const method can have it filled. The id goes in too, so
    // that a name kept for another preset is not shown.
    return m_presetName.resolve(medicalProblemPresetId, medicalProblemPresetName,
                                ApplicationState::medicalProblems());
}

void MedicalProblem::validate()
{
    nullEmptyStrings(*this);
    // The preset id is the sole required field; dates and notes may be missing, and the two dates
    // are not compared.
    if (!medicalProblemPresetId)
        throw ValidationException(TextKey::medicalProblemRequired);
}

std::optional<QString> MedicalProblem::displayMedicalProblemEndDate() const
{
    // A current problem has no end date, and none is passed through as none.
    return ApplicationUtilities::displayDateFormat(endDate);
}

std::optional<QString> MedicalProblem::displayMedicalProblemStartDate() const
{
    return ApplicationUtilities::displayDateFormat(startDate);
}
