/*
 * Sets up the generic owned-record data access for medications, leaving reads and writes to the
 * base class and refusing a medication without a preset key.
 */
#include "database/dao/MedicationDAO.h"

MedicationDAO::MedicationDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Medication"), QStringLiteral("medicationId"), QStringLiteral("medication"))
{
}

std::shared_ptr<MedicationDAO> MedicationDAO::instance()
{
    return instanceOf<MedicationDAO>();
}

void MedicationDAO::validate(Medication& medication)
{
    nullEmptyStrings(&medication);
    if (!medication.medicationPresetId)
        throw ValidationException(ErrorCode::MEDICATION_REQUIRED);
}
