/*
 * Names the entity, key and path for the generic record access and refuses an allergy lacking a
 * preset or type; blank texts are nulled first, so a blank type counts as missing.
 */
#include "database/dao/AllergyDAO.h"

AllergyDAO::AllergyDAO(SpringConfiguration& configuration)
    : OwnedRecordDAO(configuration, QStringLiteral("Allergy"), QStringLiteral("allergyId"), QStringLiteral("allergy"))
{
}

std::shared_ptr<AllergyDAO> AllergyDAO::instance()
{
    return instanceOf<AllergyDAO>();
}

void AllergyDAO::validate(Allergy& allergy)
{
    nullEmptyStrings(&allergy);
    if (!allergy.allergyPresetId)
        throw ValidationException(ErrorCode::ALLERGY_REQUIRED);
    if (!allergy.allergyType)
        throw ValidationException(ErrorCode::ALLERGY_TYPE_REQUIRED);
}
