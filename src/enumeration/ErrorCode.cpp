/*
 * Looks up an error code's number and message key in one table indexed by the enum's ordinal, and
 * leaves the reverse search by number to Enums::fromValue.
 */
#include "enumeration/ErrorCode.h"

namespace {

struct ErrorCodeEntry {
    int number;
    std::optional<TextKey> key;
};

// Same row list as the enum, so entries[2] holds 2200 for INVALID_USERNAME_OR_PASSWORD.
const ErrorCodeEntry entries[] = {
#define CLINIVERON_ERROR_CODE_ENTRY(constant, number, key) {number, key},
    CLINIVERON_ERROR_CODES(CLINIVERON_ERROR_CODE_ENTRY)
#undef CLINIVERON_ERROR_CODE_ENTRY
};

} // namespace

int value(ErrorCode code)
{
    return entries[static_cast<int>(code)].number;
}

std::optional<TextKey> textKey(ErrorCode code)
{
    return entries[static_cast<int>(code)].key;
}

std::optional<ErrorCode> errorCodeForNumber(int number)
{
    return Enums::fromValue<ErrorCode>(number);
}
