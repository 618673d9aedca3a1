#include "database/PageCipherProvider.h"

#include "utility/Logging.h"

#include <QByteArray>
#include <QtGlobal>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <sqlite3.h>

#include <sys/mman.h>

#include <array>
#include <cstring>

// The engine library's provider interface, exported without a header of its
// own.
extern "C" {
void sqlcipher_activate(void);
int sqlcipher_register_provider(void* provider);
int sqlcipher_openssl_setup(void* provider);
void* sqlcipher_malloc(int size);
}

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("PageCipherProvider");
    return log;
}

using AnyFunction = void (*)();
using CipherFunction = int (*)(void* context, int mode, unsigned char* key, int keySize, unsigned char* iv,
                               unsigned char* in, int inSize, unsigned char* out);
using HmacFunction = int (*)(void* context, unsigned char* key, int keySize, unsigned char* in, int inSize,
                             unsigned char* in2, int in2Size, unsigned char* out);

// The provider as the library lays it out: twenty functions, of which the
// page MAC is the sixth and the page cipher the eighth. The library frees a
// provider it replaces, so a registered table comes from its allocator.
struct ProviderTable {
    std::array<AnyFunction, 20> functions;
};
constexpr size_t macSlot = 5;
constexpr size_t cipherSlot = 7;

// The provider's context of the stock functions: the cipher they use comes
// first (the stock page cipher reads nothing else of it).
struct StockContext {
    const EVP_CIPHER* cipher;
};

const ProviderTable& stockTable()
{
    static const ProviderTable table = [] {
        ProviderTable filled{};
        sqlcipher_openssl_setup(&filled);
        return filled;
    }();
    return table;
}

CipherFunction stockCipher()
{
    return reinterpret_cast<CipherFunction>(stockTable().functions[cipherSlot]);
}

HmacFunction stockHmac()
{
    return reinterpret_cast<HmacFunction>(stockTable().functions[macSlot]);
}

constexpr int largestKey = 64;

EVP_MAC* sha1Hmac()
{
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// A thread's keyed contexts: the page functions run on the thread of the
// statement that reads or writes the page, so nothing here is shared. Keys
// of several databases alternate on one thread (the restore's file and the
// live one), hence a few of each; the one used longest ago makes room.
// The keys are held in memory that is kept off the swap where the system
// allows it, and wiped when they make room or the thread ends.
class ThreadContexts {
public:
    ThreadContexts() { mlock(this, sizeof(*this)); }
    ~ThreadContexts()
    {
        for (CipherKey& entry : m_ciphers)
            clear(entry);
        for (MacKey& entry : m_macs)
            clear(entry);
        munlock(this, sizeof(*this));
    }
    ThreadContexts(const ThreadContexts&) = delete;
    ThreadContexts& operator=(const ThreadContexts&) = delete;

    static ThreadContexts& current()
    {
        thread_local ThreadContexts contexts;
        return contexts;
    }

    // A context keyed for the cipher, the key and the direction (mode 1 to
    // encrypt, 0 to decrypt); null when none can be made.
    EVP_CIPHER_CTX* cipher(const EVP_CIPHER* cipher, const unsigned char* key, int size, int mode)
    {
        CipherKey* found = nullptr;
        for (CipherKey& entry : m_ciphers) {
            if (entry.cipher == cipher && entry.size == size && std::memcmp(entry.key, key, size_t(size)) == 0) {
                found = &entry;
                break;
            }
        }
        if (found == nullptr) {
            found = &oldest(m_ciphers);
            clear(*found);
            found->cipher = cipher;
            found->size = size;
            std::memcpy(found->key, key, size_t(size));
        }
        found->used = ++m_uses;
        EVP_CIPHER_CTX*& context = found->contexts[mode];
        if (context == nullptr) {
            context = EVP_CIPHER_CTX_new();
            if (context == nullptr)
                return nullptr;
            if (EVP_CipherInit_ex(context, cipher, nullptr, key, nullptr, mode) != 1
                || EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
                EVP_CIPHER_CTX_free(context);
                context = nullptr;
            }
        }
        return context;
    }

    // A context keyed for HMAC-SHA1 with the key, ready for a new message;
    // null when none can be made.
    EVP_MAC_CTX* mac(const unsigned char* key, int size)
    {
        for (MacKey& entry : m_macs) {
            if (entry.context != nullptr && entry.size == size && std::memcmp(entry.key, key, size_t(size)) == 0) {
                entry.used = ++m_uses;
                // Starts a new message under the key already set.
                return EVP_MAC_init(entry.context, nullptr, 0, nullptr) == 1 ? entry.context : nullptr;
            }
        }
        if (sha1Hmac() == nullptr)
            return nullptr;
        MacKey& entry = oldest(m_macs);
        clear(entry);
        entry.context = EVP_MAC_CTX_new(sha1Hmac());
        if (entry.context == nullptr)
            return nullptr;
        char digest[] = "SHA1";
        const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                         OSSL_PARAM_construct_end()};
        if (EVP_MAC_init(entry.context, key, size_t(size), parameters) != 1) {
            clear(entry);
            return nullptr;
        }
        entry.size = size;
        std::memcpy(entry.key, key, size_t(size));
        entry.used = ++m_uses;
        return entry.context;
    }

private:
    struct CipherKey {
        const EVP_CIPHER* cipher = nullptr;
        int size = 0;
        unsigned char key[largestKey] = {};
        EVP_CIPHER_CTX* contexts[2] = {nullptr, nullptr};
        quint64 used = 0;
    };
    struct MacKey {
        int size = 0;
        unsigned char key[largestKey] = {};
        EVP_MAC_CTX* context = nullptr;
        quint64 used = 0;
    };

    template<typename Entry, size_t count>
    static Entry& oldest(std::array<Entry, count>& entries)
    {
        Entry* oldest = &entries.front();
        for (Entry& entry : entries) {
            if (entry.used < oldest->used)
                oldest = &entry;
        }
        return *oldest;
    }

    static void clear(CipherKey& entry)
    {
        for (EVP_CIPHER_CTX*& context : entry.contexts) {
            EVP_CIPHER_CTX_free(context);
            context = nullptr;
        }
        OPENSSL_cleanse(entry.key, sizeof(entry.key));
        entry.cipher = nullptr;
        entry.size = 0;
        entry.used = 0;
    }
    static void clear(MacKey& entry)
    {
        EVP_MAC_CTX_free(entry.context);
        entry.context = nullptr;
        OPENSSL_cleanse(entry.key, sizeof(entry.key));
        entry.size = 0;
        entry.used = 0;
    }

    std::array<CipherKey, 4> m_ciphers;
    std::array<MacKey, 4> m_macs;
    quint64 m_uses = 0;
};

int keyedOnceCipher(void* context, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in,
                    int inSize, unsigned char* out)
{
    const EVP_CIPHER* cipher = static_cast<const StockContext*>(context)->cipher;
    // The stock function keys the cipher with as many bytes as the cipher
    // takes; anything it would read otherwise is left to it.
    if (cipher == nullptr || (mode != 0 && mode != 1) || keySize != EVP_CIPHER_get_key_length(cipher)
        || keySize > largestKey)
        return stockCipher()(context, mode, key, keySize, iv, in, inSize, out);
    EVP_CIPHER_CTX* keyed = ThreadContexts::current().cipher(cipher, key, keySize, mode);
    if (keyed == nullptr)
        return SQLITE_ERROR;
    int written = 0;
    int last = 0;
    if (EVP_CipherInit_ex(keyed, nullptr, nullptr, nullptr, iv, mode) != 1
        || EVP_CipherUpdate(keyed, out, &written, in, inSize) != 1
        || EVP_CipherFinal_ex(keyed, out + written, &last) != 1)
        return SQLITE_ERROR;
    return SQLITE_OK;
}

int keyedOnceHmac(void* context, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2,
                  int in2Size, unsigned char* out)
{
    if (keySize <= 0 || keySize > largestKey || inSize < 0 || in2Size < 0)
        return stockHmac()(context, key, keySize, in, inSize, in2, in2Size, out);
    EVP_MAC_CTX* keyed = ThreadContexts::current().mac(key, keySize);
    size_t written = 0;
    // The stock function writes the whole digest, 20 bytes.
    if (keyed == nullptr || EVP_MAC_update(keyed, in, size_t(inSize)) != 1
        || EVP_MAC_update(keyed, in2, size_t(in2Size)) != 1 || EVP_MAC_final(keyed, out, &written, 20) != 1
        || written != 20)
        return SQLITE_ERROR;
    return SQLITE_OK;
}

QByteArray cipherVersion()
{
    sqlite3* handle = nullptr;
    QByteArray version;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA cipher_version", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            version = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return version;
}

// Whether the stock table's page functions are the ones this class stands
// in for: both give, on a page of known bytes, what OpenSSL gives on its own.
bool stockFunctionsAreKnown()
{
    unsigned char key[32];
    unsigned char iv[16];
    unsigned char page[64];
    for (size_t index = 0; index < sizeof(page); ++index)
        page[index] = static_cast<unsigned char>(index * 7 + 1);
    std::memcpy(key, page + 3, sizeof(key));
    std::memcpy(iv, page + 11, sizeof(iv));

    unsigned char expected[sizeof(page)];
    unsigned char actual[sizeof(page)];
    StockContext context{EVP_aes_256_cbc()};
    if (stockCipher()(&context, 1, key, sizeof(key), iv, page, sizeof(page), actual) != SQLITE_OK
        || PageCipherProvider::cipher(PageCipherProvider::Functions::KeyedOnce, 1, key, sizeof(key), iv, page,
                                      sizeof(page), expected)
            != SQLITE_OK
        || std::memcmp(expected, actual, sizeof(page)) != 0)
        return false;
    unsigned char expectedMac[20];
    unsigned char actualMac[20];
    return stockHmac()(nullptr, key, sizeof(key), page, 40, page + 40, 24, actualMac) == SQLITE_OK
        && PageCipherProvider::hmac(PageCipherProvider::Functions::KeyedOnce, key, sizeof(key), page, 40, page + 40,
                                    24, expectedMac)
        == SQLITE_OK
        && std::memcmp(expectedMac, actualMac, sizeof(actualMac)) == 0;
}

} // namespace

bool PageCipherProvider::install()
{
    static const bool installed = [] {
        const QByteArray version = cipherVersion();
        if (version != "3.4.1") {
            logger()->info("The engine's cipher {} keeps its own page functions", version.toStdString());
            return false;
        }
        for (const AnyFunction function : stockTable().functions) {
            if (function == nullptr) {
                logger()->warn("The engine's cipher provider is not laid out as expected; it keeps its own");
                return false;
            }
        }
        if (!stockFunctionsAreKnown()) {
            logger()->warn("The engine's page functions do not give the known answers; it keeps its own");
            return false;
        }
        // One activation for the life of the process: when the library's
        // count of them falls to zero it frees the registered provider and
        // registers its stock one again at the next.
        sqlcipher_activate();
        auto* table = static_cast<ProviderTable*>(sqlcipher_malloc(static_cast<int>(sizeof(ProviderTable))));
        if (table == nullptr)
            return false;
        *table = stockTable();
        table->functions[macSlot] = reinterpret_cast<AnyFunction>(&keyedOnceHmac);
        table->functions[cipherSlot] = reinterpret_cast<AnyFunction>(&keyedOnceCipher);
        sqlcipher_register_provider(table);
        return true;
    }();
    return installed;
}

int PageCipherProvider::cipher(Functions functions, int mode, const unsigned char* key, int keySize,
                               const unsigned char* iv, const unsigned char* in, int inSize, unsigned char* out)
{
    StockContext context{EVP_aes_256_cbc()};
    // Neither function writes through its key, IV or input.
    const auto function = functions == Functions::Stock ? stockCipher() : &keyedOnceCipher;
    return function(&context, mode, const_cast<unsigned char*>(key), keySize, const_cast<unsigned char*>(iv),
                    const_cast<unsigned char*>(in), inSize, out);
}

int PageCipherProvider::hmac(Functions functions, const unsigned char* key, int keySize, const unsigned char* in,
                             int inSize, const unsigned char* in2, int in2Size, unsigned char* out)
{
    const auto function = functions == Functions::Stock ? stockHmac() : &keyedOnceHmac;
    return function(nullptr, const_cast<unsigned char*>(key), keySize, const_cast<unsigned char*>(in), inSize,
                    const_cast<unsigned char*>(in2), in2Size, out);
}
