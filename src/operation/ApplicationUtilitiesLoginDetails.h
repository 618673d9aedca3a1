#pragma once

#include "operation/LoginDetails.h"

#include <QString>

#include <optional>

// The remembered-login file "ldet" (ApplicationState::loginDetailsFile()):
// nothing but the text cipher's output (AES-128-CBC, PKCS#5 padding, the key
// derived from Configuration::loginDetailsPassPhrase(), the fixed IV) over
// the UTF-8 bytes of a properties text:
//     #
//     #Sun Dec 21 21:48:00 UTC 2025
//     password=...
//     username=...
// each line ended by the platform's line separator, keys and values escaped
// as properties text escapes them, every character outside 32..126 as \uXXXX.
// The login dialog and these functions are the only writers and readers.
//
// Caller's thread (the window thread for the login dialog); nothing is locked.
// Neither function logs the user name or the password.
namespace ApplicationUtilities {

// Replaces the file with the details (an absent field is written empty),
// through a temporary file renamed into place, so an interrupted write
// leaves the previous file whole; missing folders are created. A failure to
// create or write the file is logged ("Error during saving the login
// details") and swallowed; Utilities::CryptoFailure("Unable to encrypt")
// reaches the caller. A program folder that cannot be found (the overload
// without a path) counts as a failure to write.
void saveLoginDetails(const LoginDetails& details);
void saveLoginDetails(const LoginDetails& details, const QString& filePath);

// The details of the file; none, without a log entry, when there is no
// ordinary file of that name. Every other failure (unreadable, short read,
// "Unable to decrypt", malformed text) is logged ("An error occurred during
// the loading of the loading details") and gives none; the file is left as
// it is. An empty or blank field comes back absent.
std::optional<LoginDetails> loadLoginDetails();
std::optional<LoginDetails> loadLoginDetails(const QString& filePath);

} // namespace ApplicationUtilities
