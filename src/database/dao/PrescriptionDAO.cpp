/*
 * Gives the generic owned-record data access the names it works with and adds the rules a
 * prescription must pass before it is written.
 */
#include "database/dao/PrescriptionDAO.h"

PrescriptionDAO::PrescriptionDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Prescription"), QStringLiteral("prescriptionId"), QStringLiteral("prescription"))
{
}

std::shared_ptr<PrescriptionDAO> PrescriptionDAO::instance()
{
    return instanceOf<PrescriptionDAO>();
}

void PrescriptionDAO::validate(Prescription& prescription)
{
    // Runs first, so an instruction of blanks is already none when it is tested below.
    nullEmptyStrings(&prescription);
    if (!prescription.medicinePresetId)
        throw ValidationException(ErrorCode::MEDICINE_REQUIRED);
    if (!prescription.instruction)
        throw ValidationException(ErrorCode::PRESCRIPTION_INSTRUCTION_REQUIRED);
    if (!prescription.medicineConcentration)
        prescription.medicineConcentrationUnit.reset();
}
