/*
 * Ties the generic owned-record data access to medical problems; the sole rule it adds is a preset
 * key, checked once blank texts have been cleared to none.
 */
#include "database/dao/MedicalProblemDAO.h"

MedicalProblemDAO::MedicalProblemDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("MedicalProblem"), QStringLiteral("medicalProblemId"), QStringLiteral("medicalProblem"))
{
}

std::shared_ptr<MedicalProblemDAO> MedicalProblemDAO::instance()
{
    return instanceOf<MedicalProblemDAO>();
}

void MedicalProblemDAO::validate(MedicalProblem& medicalProblem)
{
    nullEmptyStrings(&medicalProblem);
    if (!medicalProblem.medicalProblemPresetId)
        throw ValidationException(ErrorCode::MEDICAL_PROBLEM_REQUIRED);
}
