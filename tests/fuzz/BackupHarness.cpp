// The backup file reader: header, key derivation, decryption, inflation,
// then the restore's statement runner over the chunks it yields, as the
// restore feeds it. The tag authenticates the
// whole file, so a mutated file never gets past it; to reach what lies
// behind, the harness seals other inputs itself under the fixed password:
//   "CVBACKUP..."  the file as it stands;
//   'z' + bytes    the bytes as the deflated stream of a sealed file;
//   anything else  the input as the script of a sealed file.
// The key derivation runs one iteration, so each input is fast. The runner's
// connection refuses every statement at its preparation: the splitting and
// the engine's parsing are fuzzed, running arbitrary SQL is not (the
// restore-script harness runs scripts through).

#include "FuzzingBackup.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/dao/BackupFile.h"
#include "database/dao/BackupScriptRunner.h"
#include "exception/IOException.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using FuzzingBackup::iterations;
using FuzzingBackup::password;
constexpr qsizetype maximumScript = 16 * 1024 * 1024;

struct Fixture {
    QTemporaryDir folder;
    QString backupPath;
    std::unique_ptr<DatabaseConnection> database;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

int denyEverything(void*, int, const char*, const char*, const char*, const char*)
{
    return SQLITE_DENY;
}

// The file that BackupFileWriter would make of that deflated stream.
QByteArray sealed(const QByteArray& stream)
{
    const QByteArray salt(16, 's');
    const QByteArray nonce(12, 'n');
    QByteArray header("CVBACKUP\x00\x01\x01", 11);
    header.append(static_cast<char>(0)).append(static_cast<char>(0)).append(static_cast<char>(0));
    header.append(static_cast<char>(iterations));
    header.append(static_cast<char>(16)).append(salt).append(static_cast<char>(12)).append(nonce);

    static const std::array<unsigned char, 32> key = [&salt] {
        const QByteArray secret = password.toUtf8();
        std::array<unsigned char, 32> derived{};
        if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                              reinterpret_cast<const unsigned char*>(salt.constData()), 16, iterations, EVP_sha256(),
                              32, derived.data())
            != 1)
            std::abort();
        return derived;
    }();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    QByteArray cipherText(stream.size() + 16, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    if (EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(),
                           reinterpret_cast<const unsigned char*>(nonce.constData()))
            != 1
        || EVP_EncryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char*>(header.constData()),
                             static_cast<int>(header.size()))
            != 1
        || EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipherText.data()), &length,
                             reinterpret_cast<const unsigned char*>(stream.constData()),
                             static_cast<int>(stream.size()))
            != 1
        || EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(cipherText.data()) + length, &finalLength)
            != 1)
        std::abort();
    cipherText.resize(length + finalLength);
    std::array<unsigned char, 16> tag{};
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, tag.data()) != 1)
        std::abort();
    EVP_CIPHER_CTX_free(context);
    return header + cipherText + QByteArray(reinterpret_cast<const char*>(tag.data()), 16);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BackupFormat::lowerIterationsForFuzzing(iterations);
    Fixture& instance = fixture();
    if (!instance.folder.isValid())
        std::abort();
    instance.backupPath = instance.folder.filePath(QStringLiteral("input.backup"));
    instance.database = std::make_unique<DatabaseConnection>(instance.folder.filePath(QStringLiteral("script.db")),
                                                             QByteArrayLiteral("fuzzing key"),
                                                             SqlCipherDriver::OpenMode::NewFile);
    sqlite3_set_authorizer(instance.database->handle(), &denyEverything, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray file;
    if (input.startsWith("CVBACKUP"))
        file = input;
    else if (input.startsWith('z'))
        file = sealed(input.mid(1));
    else
        file = sealed(FuzzingBackup::deflated(input));
    {
        QFile target(fixture().backupPath);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(file) != file.size())
            std::abort();
    }
    qsizetype scriptSize = 0;
    try {
        BackupFileReader reader(fixture().backupPath, password);
        BackupScriptRunner runner(fixture().database->handle());
        reader.readScript([&scriptSize, &runner](const char* chunk, qsizetype chunkSize) {
            scriptSize += chunkSize;
            if (scriptSize > maximumScript)
                throw InvalidBackupFileException();
            runner.add(chunk, chunkSize);
        });
        runner.finish();
    } catch (const InvalidBackupFileException&) {
    } catch (const DatabaseException&) {
    }
    return 0;
}
