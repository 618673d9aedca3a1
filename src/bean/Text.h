#pragma once

#include "enumeration/TextKeyList.h"

#include <QString>

#include <optional>

// The looked-up text of every text key, so that forms take their titles,
// labels and button texts from plain fields. One field for each TextKey,
// named like it (keywords with the same trailing underscore: Text::delete_),
// in the keys' order.
//
// Every field is none until the first initialize(); afterwards it holds the
// lookup of its key at the last initialize(): the text of the bundle that
// was current then, or the "!?key!?" marker. Texts already taken by a window
// stay as they were until the window takes them again.
//
// Window thread only: initialize() and the readers run there, without locks.
class Text {
public:
    Text() = delete;

    // Sets every field to ApplicationUtilities::text of its key. Run right
    // after each replacement of the current bundle.
    static void initialize();

#define CLINIVERON_TEXT_FIELD(identifier, key) static std::optional<QString> identifier;
    CLINIVERON_TEXT_KEYS(CLINIVERON_TEXT_FIELD)
#undef CLINIVERON_TEXT_FIELD
};
