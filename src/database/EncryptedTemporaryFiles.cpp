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
// The file is kept as sectors, each stored whole behind the nonce it was
// last encrypted under; a sector the engine writes again, in part or whole,
// is encrypted again under a new nonce, so that no two writes of the file
// ever share a key stream. One sector is the engine's page for the
// databases of this program, which its sorts and temporary tables write
// whole.
constexpr int sectorBytes = 1024;
constexpr int nonceSize = 8;
constexpr int storedSectorSize = nonceSize + sectorBytes;

// The files the engine makes for itself and removes when it closes them.
constexpr int temporaryKinds =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

struct EncryptedFile {
    sqlite3_file base;
    sqlite3_file* inner;
    EVP_CIPHER_CTX* cipher;
    // Sectors encrypted so far: the next one's nonce. The key is the file's
    // own, so a count never repeats a nonce.
    std::uint64_t sectorsWritten;
    // The file's size as written through this layer: a read past it is
    // the engine's zero-filled short read, which is not decrypted.
    sqlite3_int64 size;
    // Stored sectors on their way to or from the disk.
    std::vector<unsigned char>* buffer;
};

sqlite3_vfs* innerLayer = nullptr;

EncryptedFile* encrypted(sqlite3_file* file)
{
    return reinterpret_cast<EncryptedFile*>(file);
}

sqlite3_int64 storedOffset(sqlite3_int64 sector)
{
    return sector * storedSectorSize;
}

// XORs the key stream of a sector's bytes from its byte `from` on into
// data (in place or from input to output): encryption and decryption alike.
// The counter is the sector's nonce followed by the block's place in it.
bool applyKeyStream(EVP_CIPHER_CTX* cipher, const unsigned char* nonce, const unsigned char* input,
                    unsigned char* output, int amount, int from)
{
    unsigned char counter[blockSize] = {};
    std::memcpy(counter, nonce, nonceSize);
    const int block = from / blockSize;
    counter[blockSize - 2] = static_cast<unsigned char>(block >> 8);
    counter[blockSize - 1] = static_cast<unsigned char>(block);
    if (EVP_EncryptInit_ex(cipher, nullptr, nullptr, nullptr, counter) != 1)
        return false;
    // The part of the first block before from.
    const int skipped = from % blockSize;
    unsigned char discarded[blockSize];
    int length = 0;
    if (skipped > 0 && EVP_EncryptUpdate(cipher, discarded, &length, discarded, skipped) != 1)
        return false;
    return EVP_EncryptUpdate(cipher, output, &length, input, amount) == 1;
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

// Makes room for count stored sectors in the file's buffer.
unsigned char* storedSectors(EncryptedFile* self, sqlite3_int64 count)
{
    try {
        const auto size = static_cast<size_t>(count * storedSectorSize);
        if (self->buffer->size() < size)
            self->buffer->resize(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return self->buffer->data();
}

int readFile(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    EncryptedFile* self = encrypted(file);
    const sqlite3_int64 stored = std::clamp<sqlite3_int64>(self->size - offset, 0, amount);
    auto* bytes = static_cast<unsigned char*>(data);
    if (stored > 0) {
        const sqlite3_int64 first = offset / sectorBytes;
        const sqlite3_int64 count = (offset + stored - 1) / sectorBytes - first + 1;
        unsigned char* sectors = storedSectors(self, count);
        if (sectors == nullptr)
            return SQLITE_NOMEM;
        const int resultCode = self->inner->pMethods->xRead(self->inner, sectors,
                                                            static_cast<int>(count * storedSectorSize),
                                                            storedOffset(first));
        if (resultCode != SQLITE_OK)
            return resultCode == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_READ : resultCode;
        for (sqlite3_int64 index = 0; index < count; ++index) {
            const sqlite3_int64 start = (first + index) * sectorBytes;
            const auto from = static_cast<int>(std::max(offset, start) - start);
            const auto to = static_cast<int>(std::min(offset + stored, start + sectorBytes) - start);
            const unsigned char* sector = sectors + index * storedSectorSize;
            if (!applyKeyStream(self->cipher, sector, sector + nonceSize + from, bytes + (start + from - offset),
                                to - from, from))
                return SQLITE_IOERR_READ;
        }
    }
    if (stored < amount)
        std::memset(bytes + stored, 0, static_cast<size_t>(amount - stored));
    return stored < amount ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);

// Zeros written from the end of the file up to offset: every sector below
// the file's size is stored, so that each reads back through its nonce.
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

// The plaintext of a sector the write covers only in part: what it held
// up to the file's size (a truncated tail is zeros again), the written
// piece over it.
int mergedSector(EncryptedFile* self, sqlite3_int64 sector, const unsigned char* piece, int from, int to,
                 unsigned char* plain)
{
    std::memset(plain, 0, sectorBytes);
    const sqlite3_int64 start = sector * sectorBytes;
    const auto held = static_cast<int>(std::clamp<sqlite3_int64>(self->size - start, 0, sectorBytes));
    if (held > 0) {
        unsigned char stored[storedSectorSize];
        const int resultCode =
            self->inner->pMethods->xRead(self->inner, stored, storedSectorSize, storedOffset(sector));
        if (resultCode != SQLITE_OK)
            return resultCode == SQLITE_IOERR_SHORT_READ ? SQLITE_IOERR_READ : resultCode;
        if (!applyKeyStream(self->cipher, stored, stored + nonceSize, plain, held, 0))
            return SQLITE_IOERR_READ;
    }
    std::memcpy(plain + from, piece, static_cast<size_t>(to - from));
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
    if (amount <= 0)
        return SQLITE_OK;
    const sqlite3_int64 first = offset / sectorBytes;
    const sqlite3_int64 count = (offset + amount - 1) / sectorBytes - first + 1;
    unsigned char* sectors = storedSectors(self, count);
    if (sectors == nullptr)
        return SQLITE_NOMEM;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char plain[sectorBytes];
    for (sqlite3_int64 index = 0; index < count; ++index) {
        const sqlite3_int64 start = (first + index) * sectorBytes;
        const auto from = static_cast<int>(std::max(offset, start) - start);
        const auto to = static_cast<int>(std::min(offset + amount, start + sectorBytes) - start);
        const unsigned char* piece = bytes + (start + from - offset);
        const unsigned char* whole = piece;
        if (from != 0 || to != sectorBytes) {
            const int resultCode = mergedSector(self, first + index, piece, from, to, plain);
            if (resultCode != SQLITE_OK)
                return resultCode;
            whole = plain;
        }
        unsigned char* sector = sectors + index * storedSectorSize;
        const std::uint64_t nonce = ++self->sectorsWritten;
        for (int byte = 0; byte < nonceSize; ++byte)
            sector[byte] = static_cast<unsigned char>(nonce >> (8 * (nonceSize - 1 - byte)));
        if (!applyKeyStream(self->cipher, sector, whole, sector + nonceSize, sectorBytes, 0))
            return SQLITE_IOERR_WRITE;
    }
    const int resultCode = self->inner->pMethods->xWrite(self->inner, sectors,
                                                         static_cast<int>(count * storedSectorSize),
                                                         storedOffset(first));
    if (resultCode == SQLITE_OK)
        self->size = std::max(self->size, offset + amount);
    return resultCode;
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size)
{
    EncryptedFile* self = encrypted(file);
    // The sector that holds the new end stays whole.
    const int resultCode =
        self->inner->pMethods->xTruncate(self->inner, storedOffset((size + sectorBytes - 1) / sectorBytes));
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
    *size = encrypted(file)->size;
    return SQLITE_OK;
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
    self->sectorsWritten = 0;
    unsigned char key[keySize];
    if (RAND_bytes(key, keySize) != 1)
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
