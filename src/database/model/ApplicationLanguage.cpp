/*
 * Reads the program's language from the settings record held by ApplicationState, afresh on each
 * call.
 */
#include "database/model/ApplicationLanguage.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"

namespace ApplicationUtilities {

namespace {

std::optional<QString> settingsLanguage()
{
    const std::shared_ptr<Settings> settings = ApplicationState::settings();
    if (!settings)
        return std::nullopt;
    return settings->language;
}

} // namespace

bool isArabic()
{
    // An absent language compares unequal to a present value, so missing settings give false
    // without a separate test.
    return settingsLanguage() == value(Language::ARABIC);
}

Language currentLanguage()
{
    return Enums::fromValue<Language>(settingsLanguage()).value_or(Language::ENGLISH);
}

} // namespace ApplicationUtilities
