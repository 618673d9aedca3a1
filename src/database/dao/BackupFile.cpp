/*
 * Turns script text into an encrypted file and back. On the way out, write() queues pieces, a
 * worker thread deflates, encrypts and writes them, and commit() joins the worker, finishes both
 * streams, appends the tag and renames the file. On the way in, the constructor decrypts the whole
 * file once without handing anything out, and readScript() repeats that pass with a sink. The
 * deflater, cipher and output file belong to one thread at a time: the constructor's, then the
 * worker's, then that of commit(). No write() may follow commit(), as no thread would take its
 * piece.
 */
#include "database/dao/BackupFile.h"

#include "exception/IOException.h"
#include "utility/HandOverQueue.h"
#include "utility/UtilitiesCrypto.h"

#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr char magic[] = "CVBACKUP";
// One less than the array's size: the string's closing zero byte is not part of the file.
constexpr int magicSize = 8;
constexpr int keyDerivationPbkdf2Sha256 = 1;
constexpr int saltSize = 16;
constexpr int nonceSize = 12;
constexpr int keySize = 32;
// Pieces in which the file is read and written: large enough for speed,
// small enough that a large database never sits in memory whole.
constexpr qint64 chunkSize = 1 << 20;

using Key = std::array<unsigned char, keySize>;

// Set only by lowerIterationsForFuzzing(); 0: the format's own counts.
std::atomic<int> fuzzingIterations{0};

int iterationsOfNewFiles()
{
    const int lowered = fuzzingIterations.load();
    return lowered > 0 ? lowered : BackupFormat::iterations;
}

// The count comes as 64 bits because the header's four bytes can hold up to 4294967295, more than
// an int; it is narrowed only after passing here. With a lowered count of 5, the values 1 to 500
// are accepted.
bool acceptedIterations(qint64 count)
{
    const int lowered = fuzzingIterations.load();
    if (lowered > 0)
        return count >= 1 && count <= 100LL * lowered;
    return count >= BackupFormat::minimumIterations && count <= BackupFormat::maximumIterations;
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Appends the highest byte first. The count 600000 in 4 bytes is 0x000927C0, so the shifts 24, 16,
// 8 and 0 append 00, 09, 27 and C0.
void putBigEndian(QByteArray& target, quint64 value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        target.append(static_cast<char>((value >> shift) & 0xff));
}

// The inverse of putBigEndian(). The cast to unsigned char matters: a byte such as C0 would be
// negative as a signed char and would set all the higher bits of the value. The caller must have
// checked that source reaches offset + bytes.
quint64 bigEndian(const QByteArray& source, int offset, int bytes)
{
    quint64 value = 0;
    for (int index = 0; index < bytes; ++index)
        value = (value << 8) | static_cast<unsigned char>(source.at(offset + index));
    return value;
}

// Writer and reader must pass the same UTF-8 password, salt and count to arrive at the same key,
// which is why salt and count stand unencrypted in the header.
Key deriveKey(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    Key key{};
    if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), keySize, key.data())
        != 1)
        throw Utilities::CryptoFailure("The backup key could not be derived");
    return key;
}

// Both directions share this setup so that they cannot drift apart. The order is fixed: cipher,
// nonce length, key and nonce, then the header, before any content. Each step runs only if the one
// before succeeded, and a single check at the end reports the failure.
CipherContext gcmContext(bool encrypt, const Key& key, const QByteArray& nonce, const QByteArray& header)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        throw Utilities::CryptoFailure("The backup cipher could not be set up");
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    int ok = encrypt ? EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                     : EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    ok = ok == 1 && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1;
    ok = ok
        && (encrypt ? EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv)
                    : EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), iv))
            == 1;
    int length = 0;
    const auto* associated = reinterpret_cast<const unsigned char*>(header.constData());
    // A null output pointer tells OpenSSL that these bytes are associated data: they enter the tag
    // but are not encrypted.
    ok = ok
        && (encrypt ? EVP_EncryptUpdate(context.get(), nullptr, &length, associated, static_cast<int>(header.size()))
                    : EVP_DecryptUpdate(context.get(), nullptr, &length, associated, static_cast<int>(header.size())))
            == 1;
    if (!ok)
        throw Utilities::CryptoFailure("The backup cipher could not be set up");
    return context;
}

} // namespace

void BackupFormat::lowerIterationsForFuzzing(int count)
{
    // Zero stands for "not lowered", so a count of zero or less is raised to 1.
    fuzzingIterations = std::max(1, count);
}

// ---- writer ------------------------------------------------------------------

// Writes the whole piece. QFileDevice::write() returns a short count and sets
// no error when the disk fills in the middle of a piece; writing the rest
// again makes the next call fail with the cause ("No space left on device").
void BackupFileWriter::writeAll(const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = m_file.write(data, size);
        // Zero bytes written also counts as a failure; otherwise the loop would repeat forever
        // without progress.
        if (written <= 0) {
            const QString cause = written < 0 && m_file.error() != QFileDevice::NoError
                ? m_file.errorString()
                : QStringLiteral("the disk is full or the file is too large");
            throw IOException(QStringLiteral("The backup file %1 cannot be written: %2").arg(m_file.fileName(), cause));
        }
        data += written;
        size -= written;
    }
}

namespace {

// Pieces of script waiting for the compressing thread: enough to keep it
// busy while the next piece is made, few enough to bound the memory.
constexpr size_t maximumPendingPieces = 4;

} // namespace

// The script's pieces are compressed, encrypted and written on a thread of
// the writer's own, while the caller's thread makes the next piece: the two
// costs overlap instead of adding up. A failure there is kept as a value and
// raised on the caller's thread by the next write() or by commit().
struct BackupFileWriter::State {
    // Carries a worker's error between threads. The flag chooses the exception raised later:
    // CryptoFailure if set, otherwise IOException, whatever standard exception the worker caught.
    struct Failure {
        bool crypto = false;
        QString message;
    };

    CipherContext cipher;
    z_stream deflater{};
    bool deflaterOpen = false;
    std::vector<unsigned char> compressed = std::vector<unsigned char>(static_cast<size_t>(chunkSize));
    // GCM produces as many bytes as it is given, so a full compressed buffer fits, with 32 bytes
    // to spare.
    std::vector<unsigned char> encrypted = std::vector<unsigned char>(static_cast<size_t>(chunkSize) + 32);
    bool committed = false;

    // Guards pending, finishing, stopping and failure. The cipher, deflater and buffers need no
    // lock, because the worker has them to itself from its start until it is joined.
    std::mutex mutex;
    // Serves both directions: the worker waits on it for a piece or an end, write() for room or a
    // failure.
    std::condition_variable changed;
    std::deque<QByteArray> pending;
    // Lets the worker empty the queue before it ends, whereas stopping makes it leave the waiting
    // pieces behind.
    bool finishing = false;
    bool stopping = false;
    std::optional<Failure> failure;
    std::thread worker;

    ~State()
    {
        if (deflaterOpen)
            deflateEnd(&deflater);
    }

    // On the caller's thread: raises a failure of the worker.
    void raiseFailure() const
    {
        // Takes no lock itself: write() calls it holding the mutex, and commit() after the worker
        // has been joined.
        if (!failure)
            return;
        if (failure->crypto)
            throw Utilities::CryptoFailure(failure->message.toStdString());
        throw IOException(failure->message);
    }
};

BackupFileWriter::BackupFileWriter(const QString& path, const QString& password)
    : m_file(path)
    , m_state(std::make_unique<State>())
{
    // Never write in place: a failure must leave an older file of the name
    // whole. Unbuffered: every piece reaches the disk in write(), where a
    // full disk is seen and named (a buffered device reports it at the
    // flush, without its cause).
    m_file.setDirectWriteFallback(false);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IOException(QStringLiteral("The backup file %1 cannot be created: %2").arg(path, m_file.errorString()));

    // A fresh salt gives each file its own key even under the same password, and a fresh nonce
    // keeps GCM from repeating one under the same key.
    QByteArray salt(saltSize, Qt::Uninitialized);
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), saltSize) != 1
        || RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), nonceSize) != 1)
        throw Utilities::CryptoFailure("No random bytes for the backup file");

    // The order and widths are the file layout: 8 + 2 + 1 + 4 + 1 + 16 + 1 + 12 = 45 bytes, which
    // must equal headerSize, since the reader picks the fields out by fixed offsets.
    QByteArray header(magic, magicSize);
    putBigEndian(header, BackupFormat::version, 2);
    putBigEndian(header, keyDerivationPbkdf2Sha256, 1);
    putBigEndian(header, iterationsOfNewFiles(), 4);
    putBigEndian(header, saltSize, 1);
    header.append(salt);
    putBigEndian(header, nonceSize, 1);
    header.append(nonce);

    Key key = deriveKey(password, salt, iterationsOfNewFiles());
    m_state->cipher = gcmContext(true, key, nonce, header);
    // The cipher context holds its own copy of the key by now, so this one can be wiped.
    OPENSSL_cleanse(key.data(), key.size());

    if (deflateInit(&m_state->deflater, BackupFormat::compressionLevel) != Z_OK)
        throw Utilities::CryptoFailure("The backup compression could not be set up");
    m_state->deflaterOpen = true;

    writeAll(header.constData(), header.size());
    // Started last. The header is already in the file ahead of the worker's output, and no later
    // step can throw while the thread runs; destroying a joinable std::thread would end the
    // program.
    m_state->worker = std::thread([this] { compressPieces(); });
}

BackupFileWriter::~BackupFileWriter()
{
    // The worker uses m_file and m_state, so it must end before they are destroyed. After commit()
    // it is already joined and this call does nothing.
    stopWorker(true);
    if (!m_state->committed)
        m_file.cancelWriting();
}

void BackupFileWriter::stopWorker(bool abandon)
{
    State& state = *m_state;
    if (!state.worker.joinable())
        return;
    {
        // Set under the lock: otherwise the worker could test its condition, miss the change and
        // then sleep through the notification, and join() would wait forever.
        std::lock_guard<std::mutex> lock(state.mutex);
        (abandon ? state.stopping : state.finishing) = true;
    }
    state.changed.notify_all();
    state.worker.join();
}

// An exception leaving a thread function would end the program, so failures of compression,
// encryption and writing are caught and stored as a Failure.
void BackupFileWriter::compressPieces() noexcept
{
    State& state = *m_state;
    for (;;) {
        QByteArray piece;
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            state.changed.wait(lock, [&state] { return state.stopping || state.finishing || !state.pending.empty(); });
            // Stopping wins even with pieces left. If finishing is set with three pieces waiting,
            // the worker goes round three more times and returns once the queue is empty.
            if (state.stopping || state.pending.empty())
                return;
            // The piece is moved out and the lock released before the slow work, so write() can go
            // on queuing. Up to four pieces wait while a fifth is being compressed.
            piece = std::move(state.pending.front());
            state.pending.pop_front();
        }
        state.changed.notify_all();
        std::optional<State::Failure> failure;
        try {
            // zlib declares its input non-const but does not change it. The piece must outlive
            // writeCompressed(), which reads from this pointer.
            state.deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
            state.deflater.avail_in = static_cast<uInt>(piece.size());
            writeCompressed(Z_NO_FLUSH);
        } catch (const Utilities::CryptoFailure& cryptoFailure) {
            failure = State::Failure{true, QString::fromStdString(cryptoFailure.what())};
        } catch (const std::exception& otherFailure) {
            failure = State::Failure{false, QString::fromStdString(otherFailure.what())};
        }
        if (failure) {
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                // Stored before the thread ends and left in place, so each later write() and
                // commit() raises it again. The queue is emptied because nobody will take its
                // pieces any more.
                state.failure = std::move(failure);
                state.pending.clear();
            }
            state.changed.notify_all();
            return;
        }
    }
}

void BackupFileWriter::write(const QByteArray& scriptText)
{
    // An empty piece would add nothing to the stream but would occupy one of the four places.
    if (scriptText.isEmpty())
        return;
    State& state = *m_state;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        // With four pieces waiting, the next call blocks here until the worker takes one or fails.
        // The failure is raised before the piece is queued, as a failed worker would not fetch it.
        state.changed.wait(lock, [&state] { return state.failure || state.pending.size() < maximumPendingPieces; });
        state.raiseFailure();
        state.pending.push_back(scriptText);
    }
    state.changed.notify_all();
}

void BackupFileWriter::commit()
{
    // Joining waits for the queued pieces and hands the deflater and cipher over to this thread.
    // Only then can the failure be read without the lock and the stream be finished.
    stopWorker(false);
    m_state->raiseFailure();
    // There is no new input; Z_FINISH makes zlib put out what it still holds and the end of its
    // stream.
    m_state->deflater.next_in = nullptr;
    m_state->deflater.avail_in = 0;
    writeCompressed(Z_FINISH);

    int length = 0;
    if (EVP_EncryptFinal_ex(m_state->cipher.get(), m_state->encrypted.data(), &length) != 1)
        throw Utilities::CryptoFailure("The backup file could not be encrypted");
    // GCM leaves no bytes for the final step, so the length is 0 and writeAll() returns at once.
    // The step is still needed, because the tag can be fetched only after it.
    writeAll(reinterpret_cast<const char*>(m_state->encrypted.data()), length);
    std::array<unsigned char, BackupFormat::tagSize> tag{};
    if (EVP_CIPHER_CTX_ctrl(m_state->cipher.get(), EVP_CTRL_GCM_GET_TAG, BackupFormat::tagSize, tag.data()) != 1)
        throw Utilities::CryptoFailure("The backup file could not be encrypted");
    writeAll(reinterpret_cast<const char*>(tag.data()), static_cast<qint64>(tag.size()));
    if (!m_file.commit())
        throw IOException(
            QStringLiteral("The backup file %1 cannot be completed: %2").arg(m_file.fileName(), m_file.errorString()));
    // Reached only once the rename has succeeded; after an exception anywhere above, the
    // destructor discards the temporary file and the older one stays.
    m_state->committed = true;
}

// Deflates the input set by the caller through a buffer of 1 MiB. A full buffer means more output
// may be waiting: 2.5 MiB takes rounds of 1, 1 and 0.5 MiB, and the room left in the third ends
// the loop. Under Z_FINISH it goes on until zlib reports the end of the stream.
void BackupFileWriter::writeCompressed(int flush)
{
    z_stream& deflater = m_state->deflater;
    int result = Z_OK;
    do {
        deflater.next_out = m_state->compressed.data();
        deflater.avail_out = static_cast<uInt>(m_state->compressed.size());
        result = deflate(&deflater, flush);
        // Z_BUF_ERROR is let through: it only says that nothing more could be done, as when the
        // previous round filled the buffer exactly.
        if (result == Z_STREAM_ERROR)
            throw Utilities::CryptoFailure("The backup script could not be compressed");
        const size_t produced = m_state->compressed.size() - deflater.avail_out;
        // Often zero for a small piece, since zlib collects input before it puts anything out.
        if (produced > 0) {
            int length = 0;
            if (EVP_EncryptUpdate(m_state->cipher.get(), m_state->encrypted.data(), &length,
                                  m_state->compressed.data(), static_cast<int>(produced))
                != 1)
                throw Utilities::CryptoFailure("The backup file could not be encrypted");
            writeAll(reinterpret_cast<const char*>(m_state->encrypted.data()), length);
        }
    } while (deflater.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

// ---- reader ------------------------------------------------------------------

struct BackupFileReader::State {
    QByteArray header;
    QByteArray nonce;
    QByteArray tag;
    // Kept for the object's lifetime because each pass over the file sets up a new cipher; wiped
    // also when the reader's constructor throws, as the state is destroyed then too.
    Key key{};
    qint64 cipherTextSize = 0;
    qint64 scriptSize = 0;

    ~State() { OPENSSL_cleanse(key.data(), key.size()); }
};

BackupFileReader::BackupFileReader(const QString& path, const QString& password)
    : m_file(path)
    , m_state(std::make_unique<State>())
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw IOException(QStringLiteral("The backup file %1 cannot be opened: %2").arg(path, m_file.errorString()));
    const qint64 size = m_file.size();
    // At least 45 + 16 = 61 bytes. A file of exactly 61 has no content and is refused later,
    // because its compressed stream never ends.
    if (size < BackupFormat::headerSize + BackupFormat::tagSize)
        throw InvalidBackupFileException();

    State& state = *m_state;
    state.header = m_file.read(BackupFormat::headerSize);
    if (state.header.size() != BackupFormat::headerSize)
        throw IOException(QStringLiteral("The backup file %1 cannot be read: %2").arg(path, m_file.errorString()));
    const QByteArray& header = state.header;
    const qint64 iterations = static_cast<qint64>(bigEndian(header, 11, 4));
    // All header fields are checked before the key derivation, which is the costly step and takes
    // its iteration count from the file.
    if (header.left(magicSize) != QByteArray(magic, magicSize) || bigEndian(header, 8, 2) != BackupFormat::version
        || bigEndian(header, 10, 1) != keyDerivationPbkdf2Sha256 || !acceptedIterations(iterations)
        || bigEndian(header, 15, 1) != saltSize
        || bigEndian(header, 32, 1) != nonceSize)
        throw InvalidBackupFileException();
    const QByteArray salt = header.mid(16, saltSize);
    state.nonce = header.mid(33, nonceSize);
    // What lies between header and tag: a file of 1061 bytes holds 1000 bytes of encrypted script.
    state.cipherTextSize = size - BackupFormat::headerSize - BackupFormat::tagSize;

    if (!m_file.seek(size - BackupFormat::tagSize))
        throw IOException(QStringLiteral("The backup file %1 cannot be read: %2").arg(path, m_file.errorString()));
    state.tag = m_file.read(BackupFormat::tagSize);
    if (state.tag.size() != BackupFormat::tagSize)
        throw IOException(QStringLiteral("The backup file %1 cannot be read: %2").arg(path, m_file.errorString()));

    state.key = deriveKey(password, salt, static_cast<int>(iterations));
    // Nothing of the content is used before the whole file has proved intact.
    decrypt(nullptr);
}

BackupFileReader::~BackupFileReader() = default;

qint64 BackupFileReader::scriptSize() const
{
    return m_state->scriptSize;
}

void BackupFileReader::readScript(const std::function<void(const char* data, qsizetype size)>& sink)
{
    // The reading thread decrypts and inflates the next pieces while the
    // caller runs the script of the last one; its failure is raised here.
    HandOverQueue<QByteArray> queue(maximumPendingPieces);
    // Each piece is copied into a QByteArray because decrypt() reuses its buffer for the next one.
    // The sink must not start another readScript() on this reader, as the producing thread is
    // moving m_file's position.
    queue.startProducer([this, &queue] {
        decrypt([&queue](const char* data, qsizetype size) { queue.give(QByteArray(data, size)); });
    });
    while (const std::optional<QByteArray> piece = queue.pop())
        sink(piece->constData(), piece->size());
    // The loop above ends after a failure as it does after the last piece; without this call a
    // script cut short would pass for a complete one.
    queue.raiseFailure();
}

// Every pass starts afresh at the header's end with a new cipher and inflater, so it can be
// repeated. A sink receives text before the tag is checked at the end, which is why the
// constructor makes a pass without one first.
void BackupFileReader::decrypt(const std::function<void(const char* data, qsizetype size)>& sink)
{
    State& state = *m_state;
    if (!m_file.seek(BackupFormat::headerSize))
        throw IOException(
            QStringLiteral("The backup file %1 cannot be read: %2").arg(m_file.fileName(), m_file.errorString()));
    CipherContext cipher = gcmContext(false, state.key, state.nonce, state.header);

    struct Inflater {
        z_stream stream{};
        bool open = false;
        ~Inflater()
        {
            if (open)
                inflateEnd(&stream);
        }
    } inflater;
    if (inflateInit(&inflater.stream) != Z_OK)
        throw Utilities::CryptoFailure("The backup decompression could not be set up");
    inflater.open = true;
    bool streamEnded = false;
    // No larger than the file needs: a restore reads every file twice.
    std::vector<unsigned char> plain(static_cast<size_t>(std::min(state.cipherTextSize, chunkSize)) + 32);
    // Kept at full size even for small files, since a few compressed bytes can inflate to far
    // more.
    std::vector<unsigned char> inflated(static_cast<size_t>(chunkSize));

    const auto inflate = [&](const unsigned char* data, size_t size) {
        // This must come before the check below: the final GCM step yields zero bytes after the
        // stream has ended, and an intact file would otherwise be refused.
        if (size == 0)
            return;
        // Bytes after the end of the compressed stream are not ours.
        if (streamEnded)
            throw InvalidBackupFileException();
        z_stream& stream = inflater.stream;
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        do {
            stream.next_out = inflated.data();
            stream.avail_out = static_cast<uInt>(inflated.size());
            // Z_BUF_ERROR is no damage: if a chunk inflates to exactly 1 MiB, the full buffer
            // causes another round, which finds nothing to do, produces 0 bytes and ends the loop.
            const int result = ::inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                streamEnded = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                throw InvalidBackupFileException();
            const size_t produced = inflated.size() - stream.avail_out;
            if (produced > 0 && sink)
                sink(reinterpret_cast<const char*>(inflated.data()), static_cast<qsizetype>(produced));
        } while (stream.avail_out == 0 && !streamEnded);
        // Catches surplus bytes in the chunk that holds the stream's end; those in a later chunk
        // are caught on entry.
        if (streamEnded && stream.avail_in > 0)
            throw InvalidBackupFileException();
    };

    qint64 remaining = state.cipherTextSize;
    while (remaining > 0) {
        // The limit keeps the tag out of the cipher: 2.5 MiB of content is read as 1, 1 and 0.5
        // MiB. A short read is fine, as only the bytes received are subtracted; an empty one means
        // an error or a file that has shrunk.
        const QByteArray chunk = m_file.read(std::min(remaining, chunkSize));
        if (chunk.isEmpty())
            throw IOException(
                QStringLiteral("The backup file %1 cannot be read: %2").arg(m_file.fileName(), m_file.errorString()));
        remaining -= chunk.size();
        int length = 0;
        if (EVP_DecryptUpdate(cipher.get(), plain.data(), &length,
                              reinterpret_cast<const unsigned char*>(chunk.constData()), static_cast<int>(chunk.size()))
            != 1)
            throw InvalidBackupFileException();
        inflate(plain.data(), static_cast<size_t>(length));
    }
    // The expected tag must be set before the final step, which compares it with the one computed
    // over header and content. Under a wrong password the garbled bytes may already have failed to
    // inflate, with the same exception.
    if (EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, BackupFormat::tagSize,
                            const_cast<char*>(state.tag.constData()))
        != 1)
        throw InvalidBackupFileException();
    int length = 0;
    if (EVP_DecryptFinal_ex(cipher.get(), plain.data(), &length) != 1)
        throw InvalidBackupFileException();
    inflate(plain.data(), static_cast<size_t>(length));
    // A matching tag proves the bytes unchanged, not that the compressed stream within them is
    // complete.
    if (!streamEnded)
        throw InvalidBackupFileException();
    // A pass with a sink leaves the state unwritten, so scriptSize() can be read on the caller's
    // thread while readScript() is running.
    if (!sink)
        state.scriptSize = static_cast<qint64>(inflater.stream.total_out);
}
