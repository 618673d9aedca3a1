/*
 * Plugs treatments into the shared owned-record data access and refuses one without a description.
 */
#include "database/dao/TreatmentDAO.h"

TreatmentDAO::TreatmentDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Treatment"), QStringLiteral("treatmentId"), QStringLiteral("treatment"))
{
}

std::shared_ptr<TreatmentDAO> TreatmentDAO::instance()
{
    return instanceOf<TreatmentDAO>();
}

void TreatmentDAO::validate(Treatment& treatment)
{
    nullEmptyStrings(&treatment);
    // Blanks are cleared first, so a description of spaces is refused too.
    if (!treatment.treatmentDescription)
        throw ValidationException(ErrorCode::TREATMENT_REQUIRED);
}
