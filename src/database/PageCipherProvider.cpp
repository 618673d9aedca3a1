#include "database/PageCipherProvider.h"

#include "database/EngineMemory.h"

#include "utility/Logging.h"

#include <QByteArray>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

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
using CipherFunction = PageCipherProvider::CipherFunction;
using HmacFunction = PageCipherProvider::MacFunction;
using ContextMaker = int (*)(void** context);
using CipherChooser = int (*)(void* context, const char* name);

// The provider as the library lays it out: twenty functions, of which the
// page MAC is the sixth, the page cipher the eighth, the choice of cipher
// the ninth and the making and freeing of a context the seventeenth and
// eighteenth. The library frees a provider it replaces, so a registered
// table comes from its allocator.
struct ProviderTable {
    std::array<AnyFunction, 20> functions;
};
constexpr size_t macSlot = 5;
constexpr size_t cipherSlot = 7;
constexpr size_t chooseCipherSlot = 8;
constexpr size_t makeContextSlot = 16;
constexpr size_t freeContextSlot = 17;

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

template<typename Function>
Function stockFunction(size_t slot)
{
    return reinterpret_cast<Function>(stockTable().functions[slot]);
}

constexpr int macSize = 20;
constexpr int macBlock = 64;

// Fetched once for the process and never freed: a fetch holds no key, and
// fetching again for every page is what the stock functions pay for.
EVP_CIPHER* pageCipher()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

EVP_MD* macDigest()
{
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return digest;
}

// A thread's contexts, unkeyed between pages: the page functions run on the
// thread of the statement that reads or writes the page. Each page keys
// one, and resetting it afterwards frees and wipes what the key made.
struct ThreadContexts {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher{EVP_CIPHER_CTX_new(),
                                                                           &EVP_CIPHER_CTX_free};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(), &EVP_MD_CTX_free};

    static ThreadContexts& current()
    {
        thread_local ThreadContexts contexts;
        return contexts;
    }
};

int fetchedOnceCipher(void* context, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in,
                      int inSize, unsigned char* out)
{
    const EVP_CIPHER* cipher = static_cast<const StockContext*>(context)->cipher;
    // Only the engine's default cipher has been fetched; anything else is
    // left to the stock function, as is a key it would not take whole.
    if (cipher != EVP_aes_256_cbc() || pageCipher() == nullptr || (mode != 0 && mode != 1)
        || keySize != EVP_CIPHER_get_key_length(cipher))
        return stockFunction<CipherFunction>(cipherSlot)(context, mode, key, keySize, iv, in, inSize, out);
    EVP_CIPHER_CTX* keyed = ThreadContexts::current().cipher.get();
    if (keyed == nullptr)
        return SQLITE_ERROR;
    int written = 0;
    int last = 0;
    const bool done = EVP_CipherInit_ex2(keyed, pageCipher(), key, iv, mode, nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(keyed, 0) == 1 && EVP_CipherUpdate(keyed, out, &written, in, inSize) == 1
        && EVP_CipherFinal_ex(keyed, out + written, &last) == 1;
    EVP_CIPHER_CTX_reset(keyed);
    return done ? SQLITE_OK : SQLITE_ERROR;
}

// HMAC (RFC 2104) over the fetched digest: OpenSSL's own MAC objects fetch
// their digest by name whenever they are made, and one made once would keep
// the key. The pads, the key in all but name, are wiped before returning.
int fetchedOnceHmac(void* context, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2,
                    int in2Size, unsigned char* out)
{
    EVP_MD_CTX* digest = ThreadContexts::current().digest.get();
    if (keySize <= 0 || keySize > macBlock || inSize < 0 || in2Size < 0 || macDigest() == nullptr
        || digest == nullptr)
        return stockFunction<HmacFunction>(macSlot)(context, key, keySize, in, inSize, in2, in2Size, out);
    unsigned char pad[macBlock];
    unsigned char inner[macSize];
    const auto padWith = [&](unsigned char byte) {
        std::memset(pad, byte, sizeof(pad));
        for (int index = 0; index < keySize; ++index)
            pad[index] ^= key[index];
    };
    unsigned int written = 0;
    unsigned int innerWritten = 0;
    padWith(0x36);
    bool done = EVP_DigestInit_ex2(digest, macDigest(), nullptr) == 1
        && EVP_DigestUpdate(digest, pad, sizeof(pad)) == 1 && EVP_DigestUpdate(digest, in, size_t(inSize)) == 1
        && EVP_DigestUpdate(digest, in2, size_t(in2Size)) == 1
        && EVP_DigestFinal_ex(digest, inner, &innerWritten) == 1 && innerWritten == macSize;
    if (done) {
        padWith(0x5c);
        done = EVP_DigestInit_ex2(digest, macDigest(), nullptr) == 1
            && EVP_DigestUpdate(digest, pad, sizeof(pad)) == 1 && EVP_DigestUpdate(digest, inner, sizeof(inner)) == 1
            && EVP_DigestFinal_ex(digest, out, &written) == 1 && written == macSize;
    }
    OPENSSL_cleanse(pad, sizeof(pad));
    OPENSSL_cleanse(inner, sizeof(inner));
    EVP_MD_CTX_reset(digest);
    return done ? SQLITE_OK : SQLITE_ERROR;
}

std::atomic<int> injectedFailures{0};

constexpr int failureBit(PageCipherProvider::Step step)
{
    return 1 << static_cast<int>(step);
}

bool injectedFailure(PageCipherProvider::Step step)
{
    const int bit = failureBit(step);
    return (injectedFailures.fetch_and(~bit) & bit) != 0;
}

// Whatever the engine would make of a failed page, it is never right: the
// page is wiped and the process ends before the engine can write it.
[[noreturn]] void endProcess(const char* step, unsigned char* out, int outSize)
{
    if (out != nullptr && outSize > 0)
        OPENSSL_cleanse(out, size_t(outSize));
    logger()->critical("The {} of a database page failed; the program ends so that it never reaches the disk", step);
    Logging::flush();
    std::abort();
}

int failClosedCipher(void* context, int mode, unsigned char* key, int keySize, unsigned char* iv, unsigned char* in,
                     int inSize, unsigned char* out)
{
    const PageCipherProvider::Step step =
        mode == 1 ? PageCipherProvider::Step::Encryption : PageCipherProvider::Step::Decryption;
    if (injectedFailure(step) || fetchedOnceCipher(context, mode, key, keySize, iv, in, inSize, out) != SQLITE_OK)
        endProcess(mode == 1 ? "encryption" : "decryption", out, inSize);
    return SQLITE_OK;
}

int failClosedHmac(void* context, unsigned char* key, int keySize, unsigned char* in, int inSize, unsigned char* in2,
                   int in2Size, unsigned char* out)
{
    if (injectedFailure(PageCipherProvider::Step::Mac)
        || fetchedOnceHmac(context, key, keySize, in, inSize, in2, in2Size, out) != SQLITE_OK)
        endProcess("MAC", out, macSize);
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

// A provider context as the engine makes one for a connection, freed with
// the library's own function.
class LibraryContext {
public:
    LibraryContext()
    {
        if (stockFunction<ContextMaker>(makeContextSlot)(&m_context) != SQLITE_OK
            || stockFunction<CipherChooser>(chooseCipherSlot)(m_context, "aes-256-cbc") != SQLITE_OK) {
            free();
        }
    }
    ~LibraryContext() { free(); }
    LibraryContext(const LibraryContext&) = delete;
    LibraryContext& operator=(const LibraryContext&) = delete;

    void* get() const { return m_context; }

private:
    void free()
    {
        if (m_context != nullptr)
            stockFunction<ContextMaker>(freeContextSlot)(&m_context);
        m_context = nullptr;
    }

    void* m_context = nullptr;
};

} // namespace

bool PageCipherProvider::install()
{
    static const bool installed = [] {
        // Before the engine starts, which the version's query below does.
        EngineMemory::install();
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
        if (!agreesWithStock(&fetchedOnceCipher, &fetchedOnceHmac)) {
            logger()->warn("The page functions do not give the engine's own bytes; it keeps its own");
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
        table->functions[macSlot] = reinterpret_cast<AnyFunction>(&failClosedHmac);
        table->functions[cipherSlot] = reinterpret_cast<AnyFunction>(&failClosedCipher);
        sqlcipher_register_provider(table);
        return true;
    }();
    return installed;
}

// Pages under alternating keys reuse a thread's contexts; the MAC covers
// two parts of several lengths, as the page and its number.
bool PageCipherProvider::agreesWithStock(CipherFunction candidateCipher, MacFunction candidateHmac)
{
    const LibraryContext context;
    if (context.get() == nullptr || static_cast<const StockContext*>(context.get())->cipher != EVP_aes_256_cbc())
        return false;
    constexpr int pageSize = 1008;
    constexpr int keys = 3;
    constexpr int pages = 12;
    unsigned char material[2 * keys * 32 + pages * 16];
    for (size_t index = 0; index < sizeof(material); ++index)
        material[index] = static_cast<unsigned char>(index * 151 + 17);
    unsigned char page[pageSize];
    for (int index = 0; index < pageSize; ++index)
        page[index] = static_cast<unsigned char>(index * 7 + 1);

    const auto stockCipher = stockFunction<CipherFunction>(cipherSlot);
    const auto stockHmac = stockFunction<HmacFunction>(macSlot);
    for (int number = 0; number < pages; ++number) {
        unsigned char* key = material + (number % keys) * 64;
        unsigned char* macKey = key + 32;
        unsigned char* iv = material + 2 * keys * 32 + number * 16;
        page[number] ^= 0x5a;
        unsigned char expected[pageSize];
        unsigned char actual[pageSize];
        unsigned char back[pageSize];
        unsigned char stockBack[pageSize];
        if (stockCipher(context.get(), 1, key, 32, iv, page, pageSize, expected) != SQLITE_OK
            || candidateCipher(context.get(), 1, key, 32, iv, page, pageSize, actual) != SQLITE_OK
            || std::memcmp(expected, actual, pageSize) != 0)
            return false;
        if (stockCipher(context.get(), 0, key, 32, iv, expected, pageSize, stockBack) != SQLITE_OK
            || candidateCipher(context.get(), 0, key, 32, iv, expected, pageSize, back) != SQLITE_OK
            || std::memcmp(stockBack, back, pageSize) != 0 || std::memcmp(back, page, pageSize) != 0)
            return false;
        unsigned char expectedMac[macSize];
        unsigned char actualMac[macSize];
        const int firstPart = pageSize - number * 80;
        if (stockHmac(context.get(), macKey, 32, expected, firstPart, page, 4 + number, expectedMac) != SQLITE_OK
            || candidateHmac(context.get(), macKey, 32, expected, firstPart, page, 4 + number, actualMac)
                != SQLITE_OK
            || std::memcmp(expectedMac, actualMac, macSize) != 0)
            return false;
    }
    return true;
}

int PageCipherProvider::cipher(Functions functions, int mode, const unsigned char* key, int keySize,
                               const unsigned char* iv, const unsigned char* in, int inSize, unsigned char* out)
{
    StockContext context{EVP_aes_256_cbc()};
    // Neither function writes through its key, IV or input.
    const auto function = functions == Functions::Stock ? stockFunction<CipherFunction>(cipherSlot) : &failClosedCipher;
    return function(&context, mode, const_cast<unsigned char*>(key), keySize, const_cast<unsigned char*>(iv),
                    const_cast<unsigned char*>(in), inSize, out);
}

int PageCipherProvider::hmac(Functions functions, const unsigned char* key, int keySize, const unsigned char* in,
                             int inSize, const unsigned char* in2, int in2Size, unsigned char* out)
{
    const auto function = functions == Functions::Stock ? stockFunction<HmacFunction>(macSlot) : &failClosedHmac;
    return function(nullptr, const_cast<unsigned char*>(key), keySize, const_cast<unsigned char*>(in), inSize,
                    const_cast<unsigned char*>(in2), in2Size, out);
}

void PageCipherProvider::failNext(Step step)
{
    injectedFailures.fetch_or(failureBit(step));
}
