#pragma once

struct sqlite3_vfs;

// A file system layer of the engine (a VFS over the default one) that
// encrypts the temporary files a connection makes: the spill files of its
// sorts (an index built over millions of rows), temporary tables and
// statement journals. Each such file gets a random key of its own, held in
// memory only while the file is open, and AES-256 in counter mode keyed by
// the byte's offset, so that reads and writes of any size at any place cost
// no more than the cipher. The file itself is removed when it closes, as
// the engine asks. Every other file (the database, its journals) is passed
// to the default layer untouched: SQLCipher encrypts those itself.
//
// A connection opened over it (SqlCipherDriver::Options) can let its sorts
// spill to the disk (temp_store FILE), so that its memory stays bounded,
// without a decrypted row ever reaching the disk.
//
// Registered once, on first use, never as the default; safe on any thread.
class EncryptedTemporaryFiles {
public:
    EncryptedTemporaryFiles() = delete;

    // The layer's name for sqlite3_open_v2(); registers it first.
    static const char* vfsName();
    // The registered layer (for tests that open its files directly).
    static sqlite3_vfs* vfs();
};
