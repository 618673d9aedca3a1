// Measures the backup and the restore of a generated practice. Each figure
// is the median of repeated runs, set beside the raw pipeline of the same
// run: the backup's own script text (read back from the file just written)
// through zlib's deflate and AES-256-GCM alone, from memory-sized pieces of
// a plain file to a discarded output. The backup's rate is given as a share
// of that pipeline's rate, the restore (with all its checks) as a multiple
// of the backup's time. The peak memory of the process after the backups
// and after the restores ends the report.
//
//   cliniveron-backup-bench --patients 100000 --database /tmp/practice/data
//
// With --database, a practice made there before (with its ".practice" file)
// is used again, and restored in place (its content stays the same);
// otherwise one is generated into a temporary folder. A restore that does
// not give back the practice's row counts ends the program with a failure,
// so that the smoke test catches a broken round trip as well as a crash.

#include "BenchmarkSupport.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseStatement.h"
#include "database/EngineMemory.h"
#include "database/SpringConfiguration.h"
#include "database/dao/BackupFile.h"
#include "database/dao/DataAccessObject.h"
#include "database/dao/DatabaseDAO.h"
#include "utility/Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 pieceSize = 1 << 20;

double megabytes(qint64 bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// The rows of every table, in name order: what a restore must give back.
QList<QPair<QString, qint64>> rowCounts(DatabaseConnection& connection)
{
    QStringList tables;
    {
        DatabaseStatement names(connection, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                           "AND name NOT LIKE 'sqlite%' ORDER BY name"));
        while (names.step())
            tables.append(names.columnText(0));
    }
    QList<QPair<QString, qint64>> counts;
    for (const QString& table : tables) {
        DatabaseStatement count(connection, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
        count.step();
        counts.append({table, count.columnInt64(0)});
    }
    return counts;
}

// The script text of a backup file, written plain to path; its size.
qint64 extractScript(const QString& backupPath, const QString& path)
{
    QFile plain(path);
    if (!plain.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("The plain script cannot be written");
    qint64 size = 0;
    BackupFileReader reader(backupPath, Configuration::backupPassword());
    reader.readScript([&](const char* data, qsizetype length) {
        if (plain.write(data, length) != length)
            throw std::runtime_error("The plain script cannot be written");
        size += length;
    });
    return size;
}

// The raw pipeline: the script's bytes through deflate (zlib format, the
// backup's level) and AES-256-GCM, nothing else. Returns the output's size.
qint64 rawPipeline(const QString& scriptPath)
{
    QFile input(scriptPath);
    if (!input.open(QIODevice::ReadOnly))
        throw std::runtime_error("The plain script cannot be read");
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 12> nonce{};
    RAND_bytes(key.data(), static_cast<int>(key.size()));
    RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data());
    z_stream deflater{};
    deflateInit(&deflater, BackupFormat::compressionLevel);
    std::vector<unsigned char> compressed(static_cast<size_t>(pieceSize));
    std::vector<unsigned char> encrypted(static_cast<size_t>(pieceSize) + 32);
    qint64 produced = 0;
    const auto drain = [&](int flush) {
        int result = Z_OK;
        do {
            deflater.next_out = compressed.data();
            deflater.avail_out = static_cast<uInt>(compressed.size());
            result = deflate(&deflater, flush);
            const int size = static_cast<int>(compressed.size() - deflater.avail_out);
            int length = 0;
            if (size > 0)
                EVP_EncryptUpdate(cipher.get(), encrypted.data(), &length, compressed.data(), size);
            produced += length;
        } while (deflater.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    };
    for (;;) {
        const QByteArray piece = input.read(pieceSize);
        if (piece.isEmpty())
            break;
        deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        deflater.avail_in = static_cast<uInt>(piece.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&deflater);
    int length = 0;
    EVP_EncryptFinal_ex(cipher.get(), encrypted.data(), &length);
    std::array<unsigned char, 16> tag{};
    EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data());
    return produced + length + static_cast<qint64>(tag.size());
}

template <typename Work>
QList<double> timed(int runs, const Work& work)
{
    QList<double> seconds;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        work(run);
        seconds.append(timer.nsecsElapsed() / 1e9);
    }
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    try {
        QTemporaryDir folder;
        if (!folder.isValid())
            throw std::runtime_error("No temporary folder");
        const BenchmarkSupport::PracticeRun practice = BenchmarkSupport::preparePractice(
            application, QStringLiteral("Measures the backup and the restore of a generated practice."),
            QStringLiteral("3"), folder, out);
        const QString& path = practice.path;
        const int runs = practice.runs;
        out << QStringLiteral("Database file: %1 MB\n").arg(megabytes(QFileInfo(path).size()), 0, 'f', 1);
        out.flush();

        auto container = std::make_shared<SpringConfiguration>(path, DatabaseCredentials::databaseKey());
        container->initialize();
        DataAccessObject::initializeSpringContainer(container);
        const std::shared_ptr<DatabaseDAO> database = DatabaseDAO::instance();
        const QList<QPair<QString, qint64>> before = rowCounts(container->connection());

        // The backups go beside the temporary folder's other files, one name
        // for all runs: each replaces the one before, as a daily backup does.
        const QString backupPath = folder.filePath(QStringLiteral("bench.cvbackup"));
        const QList<double> backups = timed(runs, [&](int) { database->backup(backupPath); });
        const qint64 backupSize = QFileInfo(backupPath).size();
        const qint64 peakAfterBackups = BenchmarkSupport::peakMemoryMegabytes();

        const QString scriptPath = folder.filePath(QStringLiteral("script.sql"));
        const qint64 scriptSize = extractScript(backupPath, scriptPath);
        qint64 rawSize = 0;
        const QList<double> raws = timed(runs, [&](int) { rawSize = rawPipeline(scriptPath); });
        QFile::remove(scriptPath);

        QList<QList<DatabaseDAO::RestoreStep>> restoreSteps;
        const QList<double> restores = timed(runs, [&](int) {
            database->restore(backupPath);
            restoreSteps.append(database->lastRestoreSteps());
        });
        const qint64 peakAfterRestores = BenchmarkSupport::peakMemoryMegabytes();
        const bool same = rowCounts(container->connection()) == before;

        const double backup = BenchmarkSupport::median(backups);
        const double raw = BenchmarkSupport::median(raws);
        const double restore = BenchmarkSupport::median(restores);
        out << QStringLiteral("Script: %1 MB; backup file: %2 MB (raw pipeline output %3 MB)\n")
                   .arg(megabytes(scriptSize), 0, 'f', 1)
                   .arg(megabytes(backupSize), 0, 'f', 1)
                   .arg(megabytes(rawSize), 0, 'f', 1);
        out << QStringLiteral("Raw pipeline (deflate and AES-256-GCM alone): %1 s, %2 MB/s of script\n")
                   .arg(raw, 0, 'f', 2)
                   .arg(raw > 0 ? megabytes(scriptSize) / raw : 0.0, 0, 'f', 1);
        out << QStringLiteral("Backup: %1 s, %2 MB/s of script, %3 % of the raw pipeline's rate\n")
                   .arg(backup, 0, 'f', 2)
                   .arg(backup > 0 ? megabytes(scriptSize) / backup : 0.0, 0, 'f', 1)
                   .arg(backup > 0 ? 100.0 * raw / backup : 0.0, 0, 'f', 0);
        out << QStringLiteral("Restore with all its checks: %1 s, %2 x the backup, %3 x the raw pipeline\n")
                   .arg(restore, 0, 'f', 2)
                   .arg(backup > 0 ? restore / backup : 0.0, 0, 'f', 2)
                   .arg(raw > 0 ? restore / raw : 0.0, 0, 'f', 2);
        // Where the restore's time goes: each step's median over the runs.
        if (!restoreSteps.isEmpty()) {
            out << "Restore, step by step (medians):\n";
            for (qsizetype index = 0; index < restoreSteps.constFirst().size(); ++index) {
                QList<double> seconds;
                for (const QList<DatabaseDAO::RestoreStep>& run : std::as_const(restoreSteps))
                    seconds.append(run.value(index).seconds);
                const double median = BenchmarkSupport::median(seconds);
                const DatabaseDAO::RestoreStep& step = restoreSteps.constFirst().at(index);
                out << QStringLiteral("  %1%2: %3 s (%4 %)\n")
                           .arg(step.part ? QStringLiteral("  of which ") : QString(), step.name)
                           .arg(median, 0, 'f', 2)
                           .arg(restore > 0 ? 100.0 * median / restore : 0.0, 0, 'f', 0);
            }
        }
        out << "Peak memory: " << peakAfterBackups << " MB after the backups, " << peakAfterRestores
            << " MB after the restores\n";
        out << "Locked memory of the engine's small blocks: " << EngineMemory::lockedBytes() / 1024 << " kB\n";
        if (!same)
            out << "The restore did not give back every row: FAILED\n";
        DataAccessObject::shutdownSpringContainer();
        return same ? 0 : 1;
    } catch (const std::exception& failure) {
        out << "The benchmark failed: " << failure.what() << "\n";
        return 1;
    }
}
