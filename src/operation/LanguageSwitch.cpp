#include "operation/LanguageSwitch.h"

#include "bean/ApplicationState.h"
#include "enumeration/ApplicationUtilities.h"
#include "operation/ApplicationUtilitiesText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>

namespace ApplicationUtilities {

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
