#pragma once

#include "enumeration/TextKey.h"

#include <QString>

#include <optional>

class QLocale;

// Application-wide helpers. The namespace is reopened by each layer for the
// functions that layer owns; this header holds the text lookup, which needs
// nothing but the vocabulary and the bundles of ProgramEnvironment.
namespace ApplicationUtilities {

// The current bundle's text for the key, or "!?key!?" when it has none or no
// bundle is loaded yet. Never fails; safe from any thread.
QString text(TextKey key);
std::optional<QString> text(std::optional<TextKey> key);

// For report templates: the text, in the bundle of the locale, of the first
// key (in the English bundle's own key order) whose English text equals the
// given one exactly. None for none or for a text that is no key's English
// text. A key that the locale's bundle lacks is not hidden: it raises
// MissingResourceException, as does a missing bundle. Any thread.
std::optional<QString> localizedTextForReport(const std::optional<QString>& text, const QLocale& locale);

} // namespace ApplicationUtilities
