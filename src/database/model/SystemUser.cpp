/*
 * Maps the user record to its table and checks a user's fields. The descriptor also lists the
 * group and the two template lists, which have no column and so are not part of the table's own
 * row. validate() first turns blank texts into none, then stops at the first rule that is broken.
 */
#include "database/model/SystemUser.h"

#include "exception/ValidationException.h"
#include "utility/EmailValidator.h"

#include <QRegularExpression>

namespace {
constexpr int minimumPasswordLength = 6;
}

const RecordDescriptor& SystemUser::staticDescriptor()
{
    static const RecordDescriptor descriptor{
        QStringLiteral("SystemUser"),
        QStringLiteral("system_user"),
        [] { return std::make_shared<SystemUser>(); },
        {
            makeField("systemUserId", "system_user_id", &SystemUser::systemUserId, InJson | IsKey),
            makeField("name", "name", &SystemUser::name),
            makeField("email", "email", &SystemUser::email),
            makeField("username", "username", &SystemUser::username),
            makeField("password", "password", &SystemUser::password),
            makeField("systemGroupId", "system_group_id", &SystemUser::systemGroupId),
            makeField("lastUpdateDate", "last_update_date", &SystemUser::lastUpdateDate),
            makeField("systemGroup", nullptr, &SystemUser::systemGroup),
            makeField("templates", nullptr, &SystemUser::templates),
            makeField("templatesToDelete", nullptr, &SystemUser::templatesToDelete),
        },
    };
    return descriptor;
}

void SystemUser::validate()
{
    // Matches one character outside the allowed set, so a hit means the name is refused: dr.ali-2
    // has none, while "dr ali" is caught at its space.
    static const QRegularExpression invalidUsernameCharacter(QStringLiteral("[^A-Za-z0-9_\\-\\.]"));

    // Must come first, since the presence checks below would take a blank text for a value. The
    // record stays changed even when a later check throws.
    nullEmptyStrings(*this);
    if (!name)
        throw ValidationException(TextKey::nameRequired);
    if (!username)
        throw ValidationException(TextKey::usernameRequired);
    if (!password)
        throw ValidationException(TextKey::passwordRequired);
    if (invalidUsernameCharacter.match(*username).hasMatch())
        throw ValidationException(TextKey::invalidUsernameCharacters);
    // A password equal to the user name is exempt from the length and blank checks.
    if (*password != *username) {
        // Five characters throw, six pass.
        if (password->size() < minimumPasswordLength)
            throw ValidationException(TextKey::invalidPasswordLength);
        if (password->contains(QLatin1Char(' ')))
            throw ValidationException(TextKey::passwordCannotContainSpaces);
    }
    if (!systemGroupId)
        throw ValidationException(TextKey::groupRequired);
    // The address is optional: none passes, and so does a blank one, which became none above.
    if (email && !EmailValidator::getInstance().isValid(*email))
        throw ValidationException(TextKey::emailNotValid);
}
