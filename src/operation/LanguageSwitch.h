#pragma once

#include "database/model/ApplicationLanguage.h"

// The language switch: brings the whole program into the language of the
// settings record that ApplicationState holds (isArabic() and
// currentLanguage() read it). Window thread only (it sets
// process-wide state: the default locale, the layout direction, the bundle).
namespace ApplicationUtilities {

// Makes the locale of the settings' language (language code alone) the
// program's default locale, and installs the toolkit's own translation of
// that language (none for English).
void loadLocalization();

// The first step of the switch, the only one a restore of the database
// runs: the entry formats of the date editors and the layout direction of
// every window (when a QGuiApplication exists) follow the settings' language.
void applyLanguageLayout();

// The whole switch, in this order: applyLanguageLayout(), loadLocalization(),
// loadText(). The caller has put the settings record with the new language
// into ApplicationState. A failure to load the bundle reaches the caller;
// the steps before it stay done.
void switchLanguage();

} // namespace ApplicationUtilities
