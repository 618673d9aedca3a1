#pragma once

// The engine encrypts every page it writes and decrypts every page it reads
// through its cipher provider, whose page functions make a new AES context
// and a new HMAC context for each page. Through OpenSSL 3 each of those
// looks its algorithm up again (a fetch), which costs more than the cipher
// itself on a 1 KB page: a restore, which reads and writes millions of
// pages, spent a fifth of its time there.
//
// install() puts in the provider's place a copy of it whose two page
// functions use algorithms fetched once for the process, and key, use and
// wipe their contexts within each page, as the stock functions do: no key
// stays in a context between pages, so none lies in memory that may be
// swapped out. Their bytes are the stock functions' exactly; key derivation,
// random bytes and the provider's own contexts stay the stock ones.
//
// The engine ignores what its page cipher returns, and what the MAC of a
// page it writes returns: a failed page would reach the disk holding
// whatever its buffer held, the plaintext of the last page read among it.
// The installed functions therefore never return a failure: they wipe their
// output, log the failure and end the process. The journal keeps the file
// as its last commit left it.
//
// The provider's table is laid out as the engine library this program is
// built with (SQLCipher 3.4.1) lays it out; with any other version, or if
// the installed functions do not give the stock functions' bytes for pages
// in both directions on a context the library made, install() leaves the
// stock provider in place.
class PageCipherProvider {
public:
    PageCipherProvider() = delete;

    // Once per process, before the first keyed connection (later calls
    // return the first one's answer); safe on any thread. Whether the page
    // functions of this class are in place. Gives the engine its allocator
    // first (EngineMemory), which only takes before anything else uses it.
    static bool install();

    enum class Functions { Stock, FetchedOnce };

    // One page through the stock page functions or through this class's
    // (which end the process where they fail), whether installed or not.
    // The cipher is AES-256-CBC without padding (mode 1 encrypts, 0
    // decrypts); the MAC is HMAC-SHA1 of in followed by in2. SQLITE_OK or
    // SQLITE_ERROR.
    static int cipher(Functions functions, int mode, const unsigned char* key, int keySize, const unsigned char* iv,
                      const unsigned char* in, int inSize, unsigned char* out);
    static int hmac(Functions functions, const unsigned char* key, int keySize, const unsigned char* in, int inSize,
                    const unsigned char* in2, int in2Size, unsigned char* out);

    // The engine's signatures of the two page functions.
    using CipherFunction = int (*)(void* context, int mode, unsigned char* key, int keySize, unsigned char* iv,
                                   unsigned char* in, int inSize, unsigned char* out);
    using MacFunction = int (*)(void* context, unsigned char* key, int keySize, unsigned char* in, int inSize,
                                unsigned char* in2, int in2Size, unsigned char* out);

    // The check install() makes of its functions before it writes the
    // table, open to tests: whether the candidates give the stock
    // functions' bytes, for several pages under alternating keys, each
    // encrypted, decrypted and MACed, on a context the library made.
    static bool agreesWithStock(CipherFunction cipher, MacFunction mac);

    // For tests of what a failing cipher library does: the next page step
    // of the kind, on any thread, fails as the library would.
    enum class Step { Encryption, Decryption, Mac };
    static void failNext(Step step);
};
