#pragma once

#include "enumeration/Language.h"

#include <optional>

// The language switch: brings the whole program into the language of the
// settings record that ApplicationState holds. Window thread only (it sets
// process-wide state: the default locale, the layout direction, the bundle).
namespace ApplicationUtilities {

// The one test of the program's language: the settings' language equals the
// value of Language::ARABIC, exactly. No settings record or no language
// counts as English.
bool isArabic();

// The language the settings name; English when there is no settings record
// or its language names neither constant.
Language currentLanguage();

// Makes the locale of the settings' language (language code alone) the
// program's default locale.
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
