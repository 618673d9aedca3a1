#pragma once

#include "enumeration/ValueTextEnum.h"

// The two languages of the program. The settings record and every request
// envelope store the value text ("English", "Arabic"), never the language
// code; the language code alone (no country) selects the locale.
#define CLINIVERON_LANGUAGE(X) \
    X(ENGLISH, "English")      \
    X(ARABIC, "Arabic")

CLINIVERON_VALUE_TEXT_ENUM(Language, CLINIVERON_LANGUAGE)

namespace LanguageDetail {

struct LanguageEntry {
    std::string_view languageCode;
    // The language's name in its own language.
    std::string_view displayText;
};

// In declaration order. The Arabic name ends in ALEF MAKSURA (U+0649), not YEH.
inline constexpr std::array<LanguageEntry, 2> entries = {{
    {"en", "English"},
    {"ar", "\u0639\u0631\u0628\u0649"},
}};
static_assert(entries.size() == EnumTraits<Language>::names.size(), "one entry per language");

inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace LanguageDetail

// "en" or "ar": the language part of the locale the language selects.
inline QString languageCode(Language language)
{
    return LanguageDetail::fromUtf8(LanguageDetail::entries[static_cast<std::size_t>(language)].languageCode);
}

// The name shown in language lists whatever the current language is; it
// does not go through a text key.
inline QString displayText(Language language)
{
    return LanguageDetail::fromUtf8(LanguageDetail::entries[static_cast<std::size_t>(language)].displayText);
}

// The text form of the constant (its name in its own language), named like
// the text form of the labelled enumerations.
inline QString label(Language language)
{
    return displayText(language);
}
