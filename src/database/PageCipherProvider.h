#pragma once

// The engine encrypts every page it writes and decrypts every page it reads
// through its cipher provider, whose page functions make a new AES context
// and a new HMAC context for each page and key both. Through OpenSSL 3 each
// of those fetches its algorithm again and allocates, which costs several
// times the cipher itself on a 1 KB page: a restore, which reads and writes
// millions of pages, spent a fifth of its time there.
//
// install() puts in the provider's place a copy of it whose two page
// functions keep, on each thread, contexts already keyed with the last few
// keys they were given, and for a page only set its IV or restart the MAC.
// Their bytes are the stock functions' exactly; key derivation, random
// bytes and the provider's own contexts stay the stock ones.
//
// The provider's table is laid out as the engine library this program is
// built with (SQLCipher 3.4.1) lays it out; with any other version, or if
// the stock functions do not give the known answers, install() leaves the
// stock provider in place.
class PageCipherProvider {
public:
    PageCipherProvider() = delete;

    // Once per process, before the first keyed connection (later calls
    // return the first one's answer); safe on any thread. Whether the page
    // functions of this class are in place.
    static bool install();

    enum class Functions { Stock, KeyedOnce };

    // One page through the stock page functions or through this class's,
    // whether installed or not (for tests). The cipher is AES-256-CBC
    // without padding (mode 1 encrypts, 0 decrypts); the MAC is HMAC-SHA1
    // of in followed by in2. SQLITE_OK or SQLITE_ERROR.
    static int cipher(Functions functions, int mode, const unsigned char* key, int keySize, const unsigned char* iv,
                      const unsigned char* in, int inSize, unsigned char* out);
    static int hmac(Functions functions, const unsigned char* key, int keySize, const unsigned char* in, int inSize,
                    const unsigned char* in2, int in2Size, unsigned char* out);
};
