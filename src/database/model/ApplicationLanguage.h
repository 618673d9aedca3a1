#pragma once

#include "enumeration/Language.h"

// The program's language as the settings record that ApplicationState holds
// names it. Any thread; the switch to another language is in
// operation/LanguageSwitch.h.
namespace ApplicationUtilities {

// The one test of the program's language: the settings' language equals the
// value of Language::ARABIC, exactly. No settings record or no language
// counts as English.
bool isArabic();

// The language the settings name; English when there is no settings record
// or its language names neither constant.
Language currentLanguage();

} // namespace ApplicationUtilities
