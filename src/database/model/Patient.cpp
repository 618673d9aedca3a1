/*
 * Maps a patient to its table and JSON form, checks the patient's own fields and finds the city's
 * name. The lists of medical problems, medications and allergies are part of the JSON form but not
 * of the patient's row, and validate() does not visit them. The city name is resolved from
 * cityPresetId in the way the profile items resolve their preset names.
 */
#include "database/model/Patient.h"

#include "enumeration/TextConstant.h"
#include "exception/ValidationException.h"
#include "utility/EmailValidator.h"

#include <QDate>
#include <QTime>

const QDateTime& Patient::minimumAllowedDate()
{
    // The constant must match this pattern, otherwise the date is invalid and comparisons with it
    // mean nothing. Midnight is local time, as for the date-only fields of the profile items.
    static const QDateTime date(QDate::fromString(TextConstant::MINIMUM_ALLOWED_DATE, QStringLiteral("yyyy-M-d")),
                                QTime(0, 0));
    return date;
}

const RecordDescriptor& Patient::staticDescriptor()
{
    // The six lists have a null column because they hold records of other tables; the ToRemove
    // lists carry the items to delete beside those to keep.
    static const RecordDescriptor descriptor{
        QStringLiteral("Patient"),
        QStringLiteral("patient"),
        [] { return std::make_shared<Patient>(); },
        {
            makeField("patientId", "patient_id", &Patient::patientId, InJson | IsKey),
            makeField("name", "name", &Patient::name),
            makeField("telephone", "telephone", &Patient::telephone),
            makeField("mobile", "mobile", &Patient::mobile),
            makeField("gender", "gender", &Patient::gender),
            makeField("identificationCard", "identification_card", &Patient::identificationCard),
            makeField("email", "email", &Patient::email),
            makeField("cityPresetId", "city_preset_id", &Patient::cityPresetId),
            makeField("address", "address", &Patient::address),
            makeField("birthDate", "birth_date", &Patient::birthDate),
            makeField("maritalStatus", "marital_status", &Patient::maritalStatus),
            makeField("notes", "notes", &Patient::notes),
            makeField("creationDate", "creation_date", &Patient::creationDate),
            makeField("lastUpdateDate", "last_update_date", &Patient::lastUpdateDate),
            makeField("medicalProblems", nullptr, &Patient::medicalProblems),
            makeField("medications", nullptr, &Patient::medications),
            makeField("allergies", nullptr, &Patient::allergies),
            makeField("medicalProblemsToRemove", nullptr, &Patient::medicalProblemsToRemove),
            makeField("medicationsToRemove", nullptr, &Patient::medicationsToRemove),
            makeField("allergiesToRemove", nullptr, &Patient::allergiesToRemove),
            makePresetNameField("cityPresetDisplayName", &Patient::cityPresetDisplayName,
                                &Patient::cityPresetId, &Patient::m_cityName),
        },
    };
    return descriptor;
}

void Patient::validate()
{
    // Comes first so that a blank gender counts as missing, and a blank email becomes none instead
    // of failing the address test.
    nullEmptyStrings(*this);
    if (!gender)
        throw ValidationException(TextKey::genderRequired);
    if (email && !EmailValidator::getInstance().isValid(*email))
        throw ValidationException(TextKey::emailNotValid);
    // A missing birth date is accepted, and so is one equal to the minimum; only an earlier one is
    // refused.
    if (birthDate && *birthDate < minimumAllowedDate())
        throw ValidationException(TextKey::birthDateNotValid);
}

std::optional<QString> Patient::cityDisplayName() const
{
    // May fill cityPresetDisplayName although the method is const; m_cityName ties that name to
    // the city id.
    return m_cityName.resolve(cityPresetId, cityPresetDisplayName, ApplicationState::cities());
}
