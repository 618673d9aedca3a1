#pragma once

#include "enumeration/TextKey.h"

#include <QString>

#include <optional>

class QLocale;

// Application-wide helpers. The namespace is reopened by each layer for the
// functions that layer owns; this header holds those that need nothing but
// the vocabulary (text lookup).
namespace ApplicationUtilities {

// The current bundle's text for the key, or "!?key!?" when it has none or no
// bundle is loaded yet. Never fails; safe from any thread.
QString text(TextKey key);
std::optional<QString> text(std::optional<TextKey> key);

// Makes ApplicationState::textBundle the bundle "text" of the default locale
// (the one QLocale::setDefault last set), then refills the Text holder.
// Window thread only. A missing bundle (MissingResourceException) or an
// unreadable one (ResourceReadException) reaches the caller, and the current
// bundle and the Text holder then keep their contents.
void loadText();

// For report templates: the text, in the bundle of the locale, of the first
// key (in the English bundle's own key order) whose English text equals the
// given one exactly. None for none or for a text that is no key's English
// text. A key that the locale's bundle lacks is not hidden: it raises
// MissingResourceException, as does a missing bundle. Any thread.
std::optional<QString> localizedTextForReport(const std::optional<QString>& text, const QLocale& locale);

} // namespace ApplicationUtilities
