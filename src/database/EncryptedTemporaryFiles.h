#pragma once

struct sqlite3_vfs;

// A file system layer of the engine (a VFS over the default one) that
// encrypts the temporary files a connection makes: the spill files of its
// sorts (an index built over millions of rows), temporary tables and
// statement journals. Each such file gets a random key of its own, held in
// memory only while the file is open, and AES-256 in counter mode over
// sectors of 1 KB, each stored behind a nonce of its own that changes
// whenever the sector is written: a disk that keeps old blocks (copy on
// write, flash) never holds two texts of one place under one key stream.
// Reads and writes of any size at any place work; one that covers a sector
// only in part reads the sector first. The file itself is removed when it
// closes, as the engine asks. Every other file (the database, its journals) is passed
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
