/*
 * Describes the allergy record to the generic mapping code, and supplies its validation and
 * display texts. The descriptor ties each field name to a column and a member.
 */
#include "database/model/Allergy.h"

#include "database/model/ApplicationUtilitiesDate.h"
#include "exception/ValidationException.h"

const RecordDescriptor& Allergy::staticDescriptor()
{
    // Built once, on the first call, and then shared by all allergies.
    static const RecordDescriptor descriptor{
        QStringLiteral("Allergy"),
        QStringLiteral("allergy"),
        [] { return std::make_shared<Allergy>(); },
        {
            makeField("allergyId", "allergy_id", &Allergy::allergyId, InJson | IsKey),
            makeField("patientId", "patient_id", &Allergy::patientId),
            makeField("allergyType", "allergy_type", &Allergy::allergyType),
            makeField("allergyPresetId", "allergy_preset_id", &Allergy::allergyPresetId),
            makeField("startDate", "start_date", &Allergy::startDate),
            makeField("endDate", "end_date", &Allergy::endDate),
            makeField("notes", "notes", &Allergy::notes),
            makeField("lastUpdateDate", "last_update_date", &Allergy::lastUpdateDate),
            makePresetNameField("allergyPresetName", &Allergy::allergyPresetName,
                                &Allergy::allergyPresetId, &Allergy::m_presetName),
        },
    };
    return descriptor;
}

std::optional<QString> Allergy::displayName() const
{
    // Uses the same m_presetName as the allergyPresetName field in the descriptor, so both go
    // through one resolver.
    return m_presetName.resolve(allergyPresetId, allergyPresetName, ApplicationState::allergies());
}

void Allergy::validate()
{
    // Must come before the tests: a blank allergyType becomes none here and is then rejected as
    // missing.
    nullEmptyStrings(*this);
    // Tested first, so a record lacking both values reports the missing allergy.
    if (!allergyPresetId)
        throw ValidationException(TextKey::allergyRequired);
    if (!allergyType)
        throw ValidationException(TextKey::allergyTypeRequired);
}

std::optional<QString> Allergy::displayAllergyEndDate() const
{
    // validate() does not require an end date.
    return ApplicationUtilities::displayDateFormat(endDate);
}

std::optional<QString> Allergy::displayAllergyStartDate() const
{
    return ApplicationUtilities::displayDateFormat(startDate);
}
