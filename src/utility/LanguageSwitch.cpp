#include "utility/LanguageSwitch.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "utility/ApplicationUtilities.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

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
    return settingsLanguage() == value(Language::ARABIC);
}

Language currentLanguage()
{
    return Enums::fromValue<Language>(settingsLanguage()).value_or(Language::ENGLISH);
}

void loadLocalization()
{
    QLocale::setDefault(QLocale(languageCode(currentLanguage())));
}

void applyLanguageLayout()
{
    const bool arabic = isArabic();
    // Switching back to English restores the English formats, so that an
    // earlier switch to Arabic in the same run does not leave them behind.
    // The Arabic date-time editors show the minutes before the hours.
    ApplicationState::dateTimeFormat(arabic ? QStringLiteral("d-M-yyyy mm:HH")
                                            : QStringLiteral("d MMM yyyy hh:mm AP"));
    ApplicationState::dateFormat(arabic ? QStringLiteral("d-M-yyyy") : QStringLiteral("d MMM yyyy"));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

void switchLanguage()
{
    applyLanguageLayout();
    loadLocalization();
    loadText();
}

} // namespace ApplicationUtilities
