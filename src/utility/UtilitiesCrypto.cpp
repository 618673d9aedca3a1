/*
 * Builds password forms, an AES key, ciphertext and random texts on OpenSSL and
 * QCryptographicHash. Two internal helpers do the central work: pbkdf2() stretches a text into 16
 * bytes, for the password forms as well as the cipher key, and runCipher() makes one AES pass in
 * either direction. encrypt() and decrypt() chain them, key first, and turn a failure of either
 * into one CryptoFailure. The functions share only constant salts and a constant vector, which are
 * filled during static initialisation, so a static initialiser of another source file must not
 * rely on them.
 */
#include "utility/UtilitiesCrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QCryptographicHash>

#include <memory>

namespace {

constexpr int passwordIterations = 90000;
constexpr int keyIterations = 94300;
// Serves both uses of pbkdf2(): runCipher() accepts a key of exactly 16 bytes, and 16 bytes make
// the 24 Base64 characters of the stored form's second half.
constexpr int derivedLength = 16;
// 16 bytes give 24 Base64 characters (six groups of four, the last one padded), the position at
// which checkHash() splits the stored form.
constexpr int saltLength = 16;

// Fixed for the program: files enciphered under one set of values can only
// be read under the same values, on every computer and in every release.
const QByteArray keyDerivationSalt = QByteArray::fromHex("3c9e51a07bd24f8863e1a95d0c7f42b6");
const QByteArray initializationVector = QByteArray::fromHex("a417c2e05b9d38f6e20c7d914ab365f8");
const QByteArray secureHashSalt = QByteArray::fromHex("e85b0d3791c64fa2b03e7c58d9216a4f");

// The text is taken as UTF-8, so the result depends on neither locale nor platform. Throws
// CryptoFailure instead of returning a partly filled buffer.
QByteArray pbkdf2(const QString& text, const QByteArray& salt, int iterations)
{
    const QByteArray password = text.toUtf8();
    QByteArray derived(derivedLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()),
                               static_cast<int>(salt.size()), iterations, derivedLength,
                               reinterpret_cast<unsigned char*>(derived.data()))
        != 1)
        throw Utilities::CryptoFailure("Key derivation failed");
    return derived;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One pass of AES-128-CBC with PKCS#5 padding; empty result on any failure.
std::optional<QByteArray> runCipher(const QByteArray& input, const QByteArray& key, bool encrypting)
{
    // The smart pointer frees the context on every early return below. The key length is checked
    // here because OpenSSL receives a bare pointer and reads 16 bytes from it.
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || key.size() != 16)
        return std::nullopt;
    const QByteArray vector = Utilities::iv();
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                          reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(vector.constData()), encrypting ? 1 : 0)
        != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes, so 20 bytes of input become 32; the 32 spare bytes cover that in
    // both directions.
    QByteArray output(input.size() + 32, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size()))
        != 1)
        return std::nullopt;
    // Continues right behind the bytes already written. Encrypting emits the padded last block
    // here; decrypting checks and strips the padding, so a wrong key generally fails at this step.
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + written,
                           &finalWritten)
        != 1)
        return std::nullopt;
    output.truncate(written + finalWritten);
    return output;
}

} // namespace

namespace Utilities {

QByteArray secureRandomBytes(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // A length of 0 skips the generator and gives an empty array.
    if (length > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), length) != 1)
        throw CryptoFailure("Secure random generator failed");
    return bytes;
}

// Each call draws a new salt, so the same text gives a different form every time; compare through
// checkHash(), not by hashing again.
QString hashText(const QString& text)
{
    const QByteArray salt = secureRandomBytes(saltLength);
    return QString::fromLatin1(salt.toBase64()) + generatePlainHash(text, salt);
}

bool checkHash(const QString& text, const QString& storedForm)
{
    // A form too short to hold a salt cannot match anything.
    if (storedForm.size() < 24)
        return false;
    // The first 24 characters are the salt of the stored form; deriving with it again must
    // reproduce the whole form, character for character.
    const QString saltText = storedForm.left(24);
    const QByteArray salt = QByteArray::fromBase64(saltText.toLatin1());
    return saltText + generatePlainHash(text, salt) == storedForm;
}

QString generatePlainHash(const QString& text, const QByteArray& salt)
{
    return QString::fromLatin1(pbkdf2(text, salt, passwordIterations).toBase64());
}

// The salt is fixed, so equal texts give equal results, unlike hashText(), and no salt travels
// with the result.
QString secureHash(const QString& text)
{
    return QString::fromLatin1(pbkdf2(text, secureHashSalt, passwordIterations).toBase64());
}

QString sha1Hash(const QString& text)
{
    QString hex = QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
    // Written as a number: no leading zeros.
    qsizetype firstSignificant = 0;
    // Stops before the last digit, so at least one always remains: "00a0" becomes "a0" and "000"
    // becomes "0".
    while (firstSignificant < hex.size() - 1 && hex.at(firstSignificant) == QLatin1Char('0'))
        ++firstSignificant;
    return hex.mid(firstSignificant);
}

QByteArray secretKey(const QString& passPhrase)
{
    return pbkdf2(passPhrase, keyDerivationSalt, keyIterations);
}

QByteArray iv()
{
    // Constructing from pointer and length copies the bytes, so the caller's array does not share
    // the constant's buffer.
    return QByteArray(initializationVector.constData(), initializationVector.size());
}

QByteArray encrypt(const QString& text, const QString& passPhrase)
{
    try {
        // A failed derivation (thrown) and a failed cipher pass (empty optional) both end at the
        // throw below.
        if (std::optional<QByteArray> result = runCipher(text.toUtf8(), secretKey(passPhrase), true))
            return *result;
    } catch (const CryptoFailure&) {
    }
    throw CryptoFailure("Unable to encrypt");
}

// Gives back the raw bytes; encrypt() took the text as UTF-8, so the caller has to decode them as
// UTF-8.
QByteArray decrypt(const QByteArray& cipherText, const QString& passPhrase)
{
    try {
        if (std::optional<QByteArray> result = runCipher(cipherText, secretKey(passPhrase), false))
            return *result;
    } catch (const CryptoFailure&) {
    }
    throw CryptoFailure("Unable to decrypt");
}

QString generateRandomString(int length)
{
    if (length < 1)
        throw std::invalid_argument("Invalid length");
    static const QString alphabet = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString result;
    result.reserve(length);
    // Rejected bytes can leave a batch short, so further batches are drawn until the text is full.
    while (result.size() < length) {
        // Rejection sampling keeps every character equally likely.
        const QByteArray bytes = secureRandomBytes(length);
        for (const char byte : bytes) {
            const unsigned value = static_cast<unsigned char>(byte);
            // 248 is 4 * 62, so each character has four byte values. Without the limit, 248 to 255
            // would give "0" to "7" a fifth.
            if (value < 248 && result.size() < length)
                result.append(alphabet.at(static_cast<qsizetype>(value % 62)));
        }
    }
    return result;
}

} // namespace Utilities
