#pragma once

// The loading of the program's texts; the lookup itself is in
// enumeration/ApplicationUtilities.h.
namespace ApplicationUtilities {

// Makes ApplicationState::textBundle the bundle "text" of the default locale
// (the one QLocale::setDefault last set), then refills the Text holder.
// Window thread only. A missing bundle (MissingResourceException) or an
// unreadable one (ResourceReadException) reaches the caller, and the current
// bundle and the Text holder then keep their contents.
void loadText();

} // namespace ApplicationUtilities
