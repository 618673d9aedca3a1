#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

// The backup file: the database as an SQL script (UTF-8), deflated in the
// zlib format (RFC 1950, any level), then encrypted
// with AES-256-GCM under a key derived from the backup password.
//
// Layout of format version 1 (numbers big-endian):
//   offset  size  field
//    0       8    magic "CVBACKUP"
//    8       2    format version: 1
//   10       1    key derivation: 1 = PBKDF2-HMAC-SHA256
//   11       4    iterations of the key derivation
//   15       1    salt length: 16
//   16      16    salt, random for each file
//   32       1    nonce length: 12
//   33      12    nonce (GCM initialisation vector), random for each file
//   45       n    the encrypted, deflated script
//   45+n    16    GCM tag
// The header (bytes 0 to 44) is the associated data of the encryption, so the
// tag authenticates the whole file: a wrong password, a changed byte anywhere
// or a cut-off end all fail the same check.
//
// Neither class logs the password or the script; both may be used on any
// thread, one object by one thread at a time. The writer compresses and
// encrypts on a thread of its own, which it ends before commit() returns
// and in its destructor.

// A file that is not a readable backup: not in this format, damaged,
// truncated, or written under another backup password.
class InvalidBackupFileException : public std::runtime_error {
public:
    InvalidBackupFileException() : std::runtime_error("Invalid backup file") {}
};

namespace BackupFormat {
inline constexpr int version = 1;
// zlib's level of new files (its default). A reader takes any level.
inline constexpr int compressionLevel = 6;
// PBKDF2-HMAC-SHA256 iterations of new files; a reader accepts the range
// below, so that a damaged header cannot make it work for hours.
inline constexpr int iterations = 600000;
inline constexpr int minimumIterations = 100000;
inline constexpr int maximumIterations = 10000000;
inline constexpr int headerSize = 45;
inline constexpr int tagSize = 16;

// Makes the files this process writes use count iterations, and its
// readers accept from one to a hundred times count, so that no header,
// however damaged, makes an input slow. Only for the fuzzing harness and its
// seed files; the program never calls it.
void lowerIterationsForFuzzing(int count);
} // namespace BackupFormat

// Writes one backup file. The file is built under a temporary name in the
// target's folder and takes the target's name only in commit(): until then
// an older file of that name is untouched, and an object destroyed without
// commit() leaves no trace.
class BackupFileWriter {
public:
    // Opens the temporary file and writes the header. Throws IOException
    // when the folder cannot take the file, Utilities::CryptoFailure when the
    // cipher cannot be set up.
    BackupFileWriter(const QString& path, const QString& password);
    ~BackupFileWriter();

    BackupFileWriter(const BackupFileWriter&) = delete;
    BackupFileWriter& operator=(const BackupFileWriter&) = delete;

    // Appends script text; returns once the text is queued (a few pieces
    // wait at most). Throws IOException (a full disk is named as such) or
    // Utilities::CryptoFailure, also for a failure while an earlier piece
    // was written.
    void write(const QByteArray& scriptText);
    // Ends the compressed stream, writes the tag and renames the file into
    // place, replacing an older file of the name. Throws IOException (the
    // older file is then kept) or Utilities::CryptoFailure.
    void commit();

private:
    struct State;
    void compressPieces() noexcept;
    void stopWorker(bool abandon);
    void writeCompressed(int flush);
    void writeAll(const char* data, qint64 size);

    QSaveFile m_file;
    std::unique_ptr<State> m_state;
};

// Reads one backup file back.
class BackupFileReader {
public:
    // Opens the file, reads its header, derives the key and checks the tag
    // over the whole file, and that its compressed stream ends where the
    // file does, before anything of its content is used. Throws
    // IOException when the file cannot be opened or read and
    // InvalidBackupFileException when it is not an intact backup written
    // under this password.
    BackupFileReader(const QString& path, const QString& password);
    ~BackupFileReader();

    BackupFileReader(const BackupFileReader&) = delete;
    BackupFileReader& operator=(const BackupFileReader&) = delete;

    // Decrypts and inflates the script once more, handing it to the sink in
    // pieces of any size, in order. Throws InvalidBackupFileException when
    // the file no longer authenticates or its compressed stream is not
    // complete; whatever the sink did by then must be discarded. A failure
    // thrown by the sink passes through.
    // The pieces are decrypted and inflated on a thread of the reader's own,
    // ahead of the sink, which runs on the caller's thread.
    void readScript(const std::function<void(const char* data, qsizetype size)>& sink);

    // The length in bytes of the inflated script, counted while the file
    // was authenticated: the file records no size of its own.
    qint64 scriptSize() const;

private:
    struct State;
    // Decrypts and inflates the whole content on the calling thread, handing
    // the script to the sink; without a sink it authenticates the file and
    // counts the script's length.
    void decrypt(const std::function<void(const char* data, qsizetype size)>& sink);
    QFile m_file;
    std::unique_ptr<State> m_state;
};
