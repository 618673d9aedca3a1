#include "operation/LanguageSwitch.h"

#include "bean/ApplicationState.h"
#include "enumeration/ApplicationUtilities.h"
#include "operation/ApplicationUtilitiesText.h"

#include "utility/Logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ApplicationUtilities {

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

// The toolkit's own texts (the file choosers, the print dialog, the
// standard buttons) in the language of the program, from the toolkit's
// translations; English needs none.
void loadToolkitTranslation(Language language)
{
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (language == Language::ENGLISH || QCoreApplication::instance() == nullptr)
        return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString name = QStringLiteral("qtbase_") + languageCode(language);
    if (!translator->load(name, folder)) {
        logger()->warn("The toolkit's translation {} is not in {}; its own dialogs stay in English",
                       name.toStdString(), folder.toStdString());
        return;
    }
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
}

} // namespace

void loadLocalization()
{
    QLocale::setDefault(QLocale(languageCode(currentLanguage())));
    loadToolkitTranslation(currentLanguage());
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
