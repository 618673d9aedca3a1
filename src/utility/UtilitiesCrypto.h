#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Password forms and the small text cipher. The stored password form is
// shared with the main computer's service, so its parameters are fixed:
// PBKDF2-HMAC-SHA1, 90,000 iterations, a 16-byte random salt, and the text
// Base64(salt) + Base64(derived 16 bytes), 48 characters in all.
// Every function may run on any thread.
namespace Utilities {

// Raised when a cryptographic primitive fails; carries no secret.
class CryptoFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString hashText(const QString& text);
bool checkHash(const QString& text, const QString& storedForm);
QString generatePlainHash(const QString& text, const QByteArray& salt);
QString secureHash(const QString& text);
QString sha1Hash(const QString& text);

// The 128-bit AES key of the text cipher, derived from the pass phrase.
QByteArray secretKey(const QString& passPhrase);
// A copy of the fixed initialisation vector of the text cipher.
QByteArray iv();
// AES-128-CBC with PKCS#5 padding; throws CryptoFailure("Unable to encrypt").
QByteArray encrypt(const QString& text, const QString& passPhrase);
// The reverse of encrypt(); throws CryptoFailure("Unable to decrypt").
QByteArray decrypt(const QByteArray& cipherText, const QString& passPhrase);

// A random text over [0-9a-zA-Z]; throws std::invalid_argument("Invalid length") below 1.
QString generateRandomString(int length);

// length bytes from the platform's secure generator.
QByteArray secureRandomBytes(int length);

} // namespace Utilities
