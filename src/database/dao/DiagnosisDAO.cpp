/*
 * Supplies the generic owned-record data access with the names for diagnoses and adds one rule of
 * its own: a diagnosis must refer to a preset.
 */
#include "database/dao/DiagnosisDAO.h"

DiagnosisDAO::DiagnosisDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Diagnosis"), QStringLiteral("diagnosisId"), QStringLiteral("diagnosis"))
{
}

std::shared_ptr<DiagnosisDAO> DiagnosisDAO::instance()
{
    return instanceOf<DiagnosisDAO>();
}

void DiagnosisDAO::validate(Diagnosis& diagnosis)
{
    nullEmptyStrings(&diagnosis);
    if (!diagnosis.diagnosisPresetId)
        throw ValidationException(ErrorCode::DIAGNOSIS_NOT_SELECTED);
}
