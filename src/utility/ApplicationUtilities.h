#pragma once

#include "enumeration/TextKey.h"

#include <QString>

#include <optional>

// Application-wide helpers. The namespace is reopened by each layer for the
// functions that layer owns; this header holds those that need nothing but
// the vocabulary (text lookup).
namespace ApplicationUtilities {

// The current bundle's text for the key, or "!?key!?" when it has none or no
// bundle is loaded yet. Never fails; safe from any thread.
QString text(TextKey key);
std::optional<QString> text(std::optional<TextKey> key);

} // namespace ApplicationUtilities
