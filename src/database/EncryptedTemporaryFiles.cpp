#include "database/EncryptedTemporaryFiles.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr const char* layerName = "cliniveron-encrypted-temporary";
constexpr int keySize = 32;
constexpr int blockSize = 16;

// The files the engine makes for itself and removes when it closes them.
constexpr int temporaryKinds =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

struct EncryptedFile {
    sqlite3_file base;
    sqlite3_file* inner;
    EVP_CIPHER_CTX* cipher;
    unsigned char nonce[8];
    // The file's size as written through this layer: a read past it is
    // the engine's zero-filled short read, which is not decrypted.
    sqlite3_int64 size;
    std::vector<unsigned char>* buffer;
};

sqlite3_vfs* innerLayer = nullptr;

EncryptedFile* encrypted(sqlite3_file* file)
{
    return reinterpret_cast<EncryptedFile*>(file);
}

// XORs the key stream of the bytes at offset into data (in place or from
// input to output): encryption and decryption alike.
bool applyKeyStream(EncryptedFile* file, const unsigned char* input, unsigned char* output, int amount,
                    sqlite3_int64 offset)
{
    unsigned char counter[blockSize];
    std::memcpy(counter, file->nonce, sizeof file->nonce);
    const auto block = static_cast<std::uint64_t>(offset) / blockSize;
    for (int byte = 0; byte < 8; ++byte)
        counter[8 + byte] = static_cast<unsigned char>(block >> (8 * (7 - byte)));
    if (EVP_EncryptInit_ex(file->cipher, nullptr, nullptr, nullptr, counter) != 1)
        return false;
    // The part of the first block before offset.
    const int skipped = static_cast<int>(static_cast<std::uint64_t>(offset) % blockSize);
    unsigned char discarded[blockSize];
    int length = 0;
    if (skipped > 0 && EVP_EncryptUpdate(file->cipher, discarded, &length, discarded, skipped) != 1)
        return false;
    return EVP_EncryptUpdate(file->cipher, output, &length, input, amount) == 1;
}

int closeFile(sqlite3_file* file)
{
    EncryptedFile* self = encrypted(file);
    const int resultCode = self->inner->pMethods != nullptr ? self->inner->pMethods->xClose(self->inner) : SQLITE_OK;
    EVP_CIPHER_CTX_free(self->cipher);
    delete self->buffer;
    self->cipher = nullptr;
    self->buffer = nullptr;
    return resultCode;
}

int readFile(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    EncryptedFile* self = encrypted(file);
    const int resultCode = self->inner->pMethods->xRead(self->inner, data, amount, offset);
    if (resultCode != SQLITE_OK && resultCode != SQLITE_IOERR_SHORT_READ)
        return resultCode;
    const sqlite3_int64 stored = std::clamp<sqlite3_int64>(self->size - offset, 0, amount);
    auto* bytes = static_cast<unsigned char*>(data);
    if (stored > 0 && !applyKeyStream(self, bytes, bytes, static_cast<int>(stored), offset))
        return SQLITE_IOERR_READ;
    if (stored < amount)
        std::memset(bytes + stored, 0, static_cast<size_t>(amount - stored));
    return stored < amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);

// Zeros written, as cipher text, from the end of the file up to offset: a
// gap the engine leaves would read back as zeros through the key stream,
// that is as noise.
int fillGap(sqlite3_file* file, sqlite3_int64 offset)
{
    EncryptedFile* self = encrypted(file);
    static const std::vector<unsigned char> zeros(1 << 16, 0);
    while (self->size < offset) {
        const int amount = static_cast<int>(std::min<sqlite3_int64>(offset - self->size, zeros.size()));
        const int resultCode = writeFile(file, zeros.data(), amount, self->size);
        if (resultCode != SQLITE_OK)
            return resultCode;
    }
    return SQLITE_OK;
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    EncryptedFile* self = encrypted(file);
    if (offset > self->size) {
        const int resultCode = fillGap(file, offset);
        if (resultCode != SQLITE_OK)
            return resultCode;
    }
    try {
        if (self->buffer->size() < static_cast<size_t>(amount))
            self->buffer->resize(static_cast<size_t>(amount));
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    if (!applyKeyStream(self, static_cast<const unsigned char*>(data), self->buffer->data(), amount, offset))
        return SQLITE_IOERR_WRITE;
    const int resultCode = self->inner->pMethods->xWrite(self->inner, self->buffer->data(), amount, offset);
    if (resultCode == SQLITE_OK)
        self->size = std::max(self->size, offset + amount);
    return resultCode;
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size)
{
    EncryptedFile* self = encrypted(file);
    const int resultCode = self->inner->pMethods->xTruncate(self->inner, size);
    if (resultCode == SQLITE_OK)
        self->size = std::min(self->size, size);
    return resultCode;
}

int syncFile(sqlite3_file* file, int flags)
{
    return encrypted(file)->inner->pMethods->xSync(encrypted(file)->inner, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return encrypted(file)->inner->pMethods->xFileSize(encrypted(file)->inner, size);
}

int lockFile(sqlite3_file* file, int level)
{
    return encrypted(file)->inner->pMethods->xLock(encrypted(file)->inner, level);
}

int unlockFile(sqlite3_file* file, int level)
{
    return encrypted(file)->inner->pMethods->xUnlock(encrypted(file)->inner, level);
}

int checkReservedLock(sqlite3_file* file, int* reserved)
{
    return encrypted(file)->inner->pMethods->xCheckReservedLock(encrypted(file)->inner, reserved);
}

int fileControl(sqlite3_file* file, int operation, void* argument)
{
    return encrypted(file)->inner->pMethods->xFileControl(encrypted(file)->inner, operation, argument);
}

int sectorSize(sqlite3_file* file)
{
    return encrypted(file)->inner->pMethods->xSectorSize(encrypted(file)->inner);
}

int deviceCharacteristics(sqlite3_file* file)
{
    return encrypted(file)->inner->pMethods->xDeviceCharacteristics(encrypted(file)->inner);
}

// Version 1: no shared memory and no memory mapping, which would hand the
// engine the file's bytes as they lie on the disk.
const sqlite3_io_methods encryptedMethods = {
    1,
    &closeFile,
    &readFile,
    &writeFile,
    &truncateFile,
    &syncFile,
    &fileSize,
    &lockFile,
    &unlockFile,
    &checkReservedLock,
    &fileControl,
    &sectorSize,
    &deviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outputFlags)
{
    if ((flags & temporaryKinds) == 0)
        return innerLayer->xOpen(innerLayer, name, file, flags, outputFlags);

    EncryptedFile* self = encrypted(file);
    self->base.pMethods = nullptr;
    self->inner = reinterpret_cast<sqlite3_file*>(self + 1);
    self->inner->pMethods = nullptr;
    self->cipher = nullptr;
    self->buffer = nullptr;
    self->size = 0;
    unsigned char key[keySize];
    if (RAND_bytes(key, keySize) != 1 || RAND_bytes(self->nonce, sizeof self->nonce) != 1)
        return SQLITE_IOERR;
    self->cipher = EVP_CIPHER_CTX_new();
    self->buffer = new (std::nothrow) std::vector<unsigned char>();
    const bool ready = self->cipher != nullptr && self->buffer != nullptr
        && EVP_EncryptInit_ex(self->cipher, EVP_aes_256_ctr(), nullptr, key, nullptr) == 1;
    OPENSSL_cleanse(key, keySize);
    if (!ready) {
        EVP_CIPHER_CTX_free(self->cipher);
        delete self->buffer;
        return SQLITE_NOMEM;
    }
    const int resultCode = innerLayer->xOpen(innerLayer, name, self->inner, flags, outputFlags);
    if (resultCode != SQLITE_OK) {
        if (self->inner->pMethods != nullptr)
            self->inner->pMethods->xClose(self->inner);
        EVP_CIPHER_CTX_free(self->cipher);
        delete self->buffer;
        return resultCode;
    }
    self->base.pMethods = &encryptedMethods;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDirectory)
{
    return innerLayer->xDelete(innerLayer, name, syncDirectory);
}

int accessFile(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return innerLayer->xAccess(innerLayer, name, flags, result);
}

int fullPathname(sqlite3_vfs*, const char* name, int size, char* output)
{
    return innerLayer->xFullPathname(innerLayer, name, size, output);
}

int randomness(sqlite3_vfs*, int size, char* output)
{
    return innerLayer->xRandomness(innerLayer, size, output);
}

int sleepFor(sqlite3_vfs*, int microseconds)
{
    return innerLayer->xSleep(innerLayer, microseconds);
}

int currentTime(sqlite3_vfs*, double* now)
{
    return innerLayer->xCurrentTime(innerLayer, now);
}

int lastError(sqlite3_vfs*, int size, char* output)
{
    return innerLayer->xGetLastError != nullptr ? innerLayer->xGetLastError(innerLayer, size, output) : 0;
}

int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return innerLayer->xCurrentTimeInt64(innerLayer, now);
}

sqlite3_vfs layer{};

void registerLayer()
{
    innerLayer = sqlite3_vfs_find(nullptr);
    layer.iVersion = 2;
    layer.szOsFile = static_cast<int>(sizeof(EncryptedFile)) + innerLayer->szOsFile;
    layer.mxPathname = innerLayer->mxPathname;
    layer.zName = layerName;
    layer.xOpen = &openFile;
    layer.xDelete = &deleteFile;
    layer.xAccess = &accessFile;
    layer.xFullPathname = &fullPathname;
    // Loading extensions is not offered.
    layer.xRandomness = &randomness;
    layer.xSleep = &sleepFor;
    layer.xCurrentTime = &currentTime;
    layer.xGetLastError = &lastError;
    layer.xCurrentTimeInt64 = &currentTimeInt64;
    sqlite3_vfs_register(&layer, 0);
}

} // namespace

const char* EncryptedTemporaryFiles::vfsName()
{
    vfs();
    return layerName;
}

sqlite3_vfs* EncryptedTemporaryFiles::vfs()
{
    static std::once_flag registered;
    std::call_once(registered, registerLayer);
    return &layer;
}
