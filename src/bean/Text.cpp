#include "bean/Text.h"

#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"

// std::optional's default constructor is constexpr, so every field is none
// from the start of the process, before any other static initialiser runs.
#define CLINIVERON_TEXT_FIELD_DEFINITION(identifier, key) std::optional<QString> Text::identifier;
CLINIVERON_TEXT_KEYS(CLINIVERON_TEXT_FIELD_DEFINITION)
#undef CLINIVERON_TEXT_FIELD_DEFINITION

void Text::initialize()
{
#define CLINIVERON_TEXT_FIELD_LOOKUP(identifier, key) identifier = ApplicationUtilities::text(TextKey::identifier);
    CLINIVERON_TEXT_KEYS(CLINIVERON_TEXT_FIELD_LOOKUP)
#undef CLINIVERON_TEXT_FIELD_LOOKUP
}
