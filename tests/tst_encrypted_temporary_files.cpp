// The engine's temporary files through the encrypting layer: what reaches
// the disk is not what was written, what is read back is, at any offset and
// size; and a connection over the layer sorts more than its memory holds.

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/EncryptedTemporaryFiles.h"
#include "database/SqlCipherDriver.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

// Closes before freeing, since xClose still works on the memory. A null pMethods marks a file that
// was never opened, which has nothing to close.
struct FileCloser {
    void operator()(sqlite3_file* file) const
    {
        if (file->pMethods != nullptr)
            file->pMethods->xClose(file);
        sqlite3_free(file);
    }
};
using OpenFile = std::unique_ptr<sqlite3_file, FileCloser>;

// Opens a file as the engine would, by calling the layer's xOpen directly. The kind is one of
// SQLite's SQLITE_OPEN_ file types, by which the layer tells temporary files from the main
// database.
OpenFile openThroughLayer(const QByteArray& path, int kind)
{
    sqlite3_vfs* layer = EncryptedTemporaryFiles::vfs();
    // The layer keeps its own state behind the sqlite3_file header, so the size has to come from
    // szOsFile. Zeroing it leaves pMethods null until xOpen sets it.
    auto* file = static_cast<sqlite3_file*>(sqlite3_malloc(layer->szOsFile));
    std::memset(file, 0, static_cast<size_t>(layer->szOsFile));
    int flags = 0;
    if (layer->xOpen(layer, path.constData(), file, kind | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &flags)
        != SQLITE_OK) {
        sqlite3_free(file);
        return nullptr;
    }
    return OpenFile(file);
}

// Reads the file past the layer, so the result is what really lies on the disk. A file that cannot
// be opened gives an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestEncryptedTemporaryFiles : public QObject {
    Q_OBJECT

private slots:
    void aTemporaryFileHoldsOnlyCipherText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a sort's spill file") << int(SQLITE_OPEN_TEMP_JOURNAL);
        QTest::newRow("a temporary database") << int(SQLITE_OPEN_TEMP_DB);
        QTest::newRow("a statement journal") << int(SQLITE_OPEN_SUBJOURNAL);
    }

    void aTemporaryFileHoldsOnlyCipherText()
    {
        QFETCH(int, kind);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("spill"));
        OpenFile file = openThroughLayer(QFile::encodeName(path), kind);
        QVERIFY(file);
        const sqlite3_io_methods& methods = *file->pMethods;

        // Pieces at offsets that are not whole blocks of the cipher, one
        // written over another.
        const QByteArray first = QByteArray("Ahmed Sabry 01001234567;").repeated(100);
        const QByteArray second("Mona Salma, born 1980");
        QCOMPARE(methods.xWrite(file.get(), first.constData(), int(first.size()), 0), SQLITE_OK);
        QCOMPARE(methods.xWrite(file.get(), second.constData(), int(second.size()), 37), SQLITE_OK);
        QCOMPARE(methods.xWrite(file.get(), second.constData(), int(second.size()), 5000), SQLITE_OK);
        // The plain bytes the file should now stand for. The first text has 24 * 100 = 2400 bytes
        // and bytes 37 to 57 are replaced; the write at 5000 leaves a gap of 2600 bytes that must
        // read as zeros, and the total is 5021.
        QByteArray expected = first;
        expected.replace(37, second.size(), second);
        expected += QByteArray(5000 - expected.size(), '\0') + second;

        const QByteArray onDisk = fileBytes(path);
        sqlite3_int64 size = 0;
        QCOMPARE(methods.xFileSize(file.get(), &size), SQLITE_OK);
        QCOMPARE(size, sqlite3_int64(expected.size()));
        // The layer may store more than the text, but not less. This also keeps the two searches
        // below from passing on an empty array.
        QVERIFY(onDisk.size() >= expected.size());
        QVERIFY(!onDisk.contains("Ahmed"));
        QVERIFY(!onDisk.contains("Salma"));

        QByteArray read(expected.size(), Qt::Uninitialized);
        QCOMPARE(methods.xRead(file.get(), read.data(), int(read.size()), 0), SQLITE_OK);
        QCOMPARE(read, expected);
        // Bytes 41 to 57: the read begins inside the overwritten piece and stops exactly at its
        // end.
        QByteArray middle(17, Qt::Uninitialized);
        QCOMPARE(methods.xRead(file.get(), middle.data(), int(middle.size()), 41), SQLITE_OK);
        QCOMPARE(middle, expected.mid(41, 17));
        // Past the end: what there is, then zeros, as the engine expects.
        QByteArray tail(40, 'x');
        // Starts at 5011, so 10 of the 40 bytes exist. The buffer was filled with 'x' to show that
        // the zeros come from the layer.
        QCOMPARE(methods.xRead(file.get(), tail.data(), int(tail.size()), expected.size() - 10),
                 SQLITE_IOERR_SHORT_READ);
        QCOMPARE(tail, expected.right(10) + QByteArray(30, '\0'));
    }

    // What a disk that keeps old blocks would hold after a place is written
    // again: two texts of it under the same key stream would give away the
    // XOR of the two plaintexts, and the same text written again shows
    // that it was.
    void rewritingAPlaceChangesItsKeyStream_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        // With pages of 1024 bytes, the second row covers bytes 1000 to 2499 and so touches three
        // pages, only the middle one whole. The third stays inside the first page.
        QTest::newRow("a whole page") << 1024 << 1024;
        QTest::newRow("across pages, off their bounds") << 1000 << 1500;
        QTest::newRow("a few bytes inside a page") << 37 << 12;
    }

    void rewritingAPlaceChangesItsKeyStream()
    {
        QFETCH(int, offset);
        QFETCH(int, size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("spill"));
        OpenFile file = openThroughLayer(QFile::encodeName(path), SQLITE_OPEN_TEMP_JOURNAL);
        QVERIFY(file);
        const sqlite3_io_methods& methods = *file->pMethods;
        // The seed follows from the row, so a failure comes back with the same bytes.
        QRandomGenerator random(static_cast<quint32>(offset * 31 + size));
        const auto randomBytes = [&random](int count) {
            QByteArray bytes(count, Qt::Uninitialized);
            for (char& byte : bytes)
                byte = static_cast<char>(random.bounded(256));
            return bytes;
        };
        // Fills the file first, so that each write below hits a place already written, and damage
        // to the bytes around it can be seen at the end.
        const QByteArray around = randomBytes(4096);
        const QByteArray first = randomBytes(size);
        const QByteArray second = randomBytes(size);
        QCOMPARE(methods.xWrite(file.get(), around.constData(), int(around.size()), 0), SQLITE_OK);

        QList<QByteArray> onDisk;
        // One place gets the first text, then the second, then the first again, with a copy of the
        // disk after each write. The read between them shows that changing the key stream does not
        // cost the contents.
        for (const QByteArray& text : {first, second, first}) {
            QCOMPARE(methods.xWrite(file.get(), text.constData(), size, offset), SQLITE_OK);
            onDisk.append(fileBytes(path));
            QByteArray read(size, Qt::Uninitialized);
            QCOMPARE(methods.xRead(file.get(), read.data(), size, offset), SQLITE_OK);
            QCOMPARE(read, text);
        }
        // The XOR loop below uses one index for both copies, so they have to be equally long.
        QCOMPARE(onDisk[1].size(), onDisk[0].size());
        QByteArray plainDifference(size, Qt::Uninitialized);
        for (int index = 0; index < size; ++index)
            plainDifference[index] = static_cast<char>(first[index] ^ second[index]);
        QByteArray storedDifference(onDisk[0].size(), Qt::Uninitialized);
        for (int index = 0; index < onDisk[0].size(); ++index)
            storedDifference[index] = static_cast<char>(onDisk[0][index] ^ onDisk[1][index]);
        // Under one key stream k, (a ^ k) ^ (b ^ k) = a ^ b: the stream would cancel out and the
        // difference of the plaintexts would appear. Searching the whole file finds it even if the
        // layer stores the bytes at another offset.
        QVERIFY(!storedDifference.contains(plainDifference));
        // Copies 0 and 2 hold the same plaintext. Equal files would mean that the key stream had
        // been used again.
        QVERIFY(onDisk[2] != onDisk[0]);

        QByteArray expected = around;
        expected.replace(offset, size, first);
        QByteArray whole(expected.size(), Qt::Uninitialized);
        QCOMPARE(methods.xRead(file.get(), whole.data(), int(whole.size()), 0), SQLITE_OK);
        QCOMPARE(whole, expected);
    }

    // Writes, reads and truncations of any size at any place, as the engine
    // makes them, against the same done to plain bytes.
    void readsGiveWhatWasWrittenWhereverItWent()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("journal"));
        OpenFile file = openThroughLayer(QFile::encodeName(path), SQLITE_OPEN_SUBJOURNAL);
        QVERIFY(file);
        const sqlite3_io_methods& methods = *file->pMethods;
        // The fixed seed makes the 600 operations the same in each run.
        QRandomGenerator random(2016);
        QByteArray model;
        for (int operation = 0; operation < 600; ++operation) {
            const int offset = static_cast<int>(random.bounded(12000));
            // Every third operation may be up to 3000 bytes long, the others at most 40, which
            // mixes pieces that cross pages with small ones inside them.
            const int size = 1 + static_cast<int>(random.bounded(operation % 3 == 0 ? 3000 : 40));
            const quint32 kind = random.bounded(10);
            // Of ten values, 0 to 5 write, 6 to 8 read and 9 truncates.
            if (kind < 6) {
                QByteArray text(size, Qt::Uninitialized);
                for (char& byte : text)
                    byte = static_cast<char>(random.bounded(256));
                QCOMPARE(methods.xWrite(file.get(), text.constData(), size, offset), SQLITE_OK);
                // A write past the end leaves zeros in the gap. With 100 bytes in the model, 40
                // bytes written at 500 first extend it to 540, and then the last 40 are replaced.
                if (model.size() < offset + size)
                    model.append(QByteArray(offset + size - model.size(), '\0'));
                model.replace(offset, size, text);
            } else if (kind < 9) {
                QByteArray read(size, 'x');
                const int resultCode = methods.xRead(file.get(), read.data(), size, offset);
                // Shorter than asked for when the read crosses the end, and empty when it starts
                // past it. Both must be reported as a short read, with the rest of the buffer
                // zeroed.
                QByteArray expected = model.mid(offset, size);
                QCOMPARE(resultCode, expected.size() == size ? SQLITE_OK : SQLITE_IOERR_SHORT_READ);
                expected.append(QByteArray(size - expected.size(), '\0'));
                QVERIFY2(read == expected, qPrintable(QStringLiteral("read %1 at %2").arg(size).arg(offset)));
            } else if (offset < model.size()) {
                // Reached only for an offset inside the file, so a truncation here makes the file
                // shorter and never extends it.
                QCOMPARE(methods.xTruncate(file.get(), offset), SQLITE_OK);
                model.truncate(offset);
            }
            // The size is compared after each operation, so a mistake shows at the step that made
            // it and not at some later read.
            sqlite3_int64 stored = 0;
            QCOMPARE(methods.xFileSize(file.get(), &stored), SQLITE_OK);
            QCOMPARE(stored, sqlite3_int64(model.size()));
        }
    }

    // The main database goes to the engine's own layer: SQLCipher encrypts it.
    void theDatabaseItselfIsPassedThrough()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("plain"));
        OpenFile file = openThroughLayer(QFile::encodeName(path), SQLITE_OPEN_MAIN_DB);
        QVERIFY(file);
        const QByteArray text("as written");
        QCOMPARE(file->pMethods->xWrite(file.get(), text.constData(), int(text.size()), 0), SQLITE_OK);
        // The exact bytes on the disk: nothing was encrypted, and nothing was added before or
        // after them.
        QCOMPARE(fileBytes(path), text);
    }

    // An index over more rows than the connection's memory for sorting:
    // the sort spills to the layer's files and the index comes out whole.
    void aConnectionOverTheLayerSortsBeyondItsMemory()
    {
        QTemporaryDir folder;
        SqlCipherDriver::Options options;
        options.encryptedTemporaryFiles = true;
        DatabaseConnection connection(folder.filePath(QStringLiteral("data")), QByteArrayLiteral("a test key"),
                                      SqlCipherDriver::OpenMode::NewFile, options);
        {
            DatabaseStatement store(connection, QStringLiteral("PRAGMA temp_store"));
            QVERIFY(store.step());
            // In SQLite, 1 means that temporary data goes to files. If it were kept in memory, the
            // sort would never reach the layer and the case would prove nothing.
            QCOMPARE(store.columnInt64(0), qint64(1));
        }
        // A positive value counts pages. Fifty of them are far too few for sorting 60000 names.
        connection.execute(QStringLiteral("PRAGMA cache_size = 50"));
        // One transaction around all the rows; otherwise each of the 60000 inserts would be
        // committed on its own.
        DatabaseTransaction transaction(connection);
        connection.execute(QStringLiteral("CREATE TABLE patient (patient_id INTEGER PRIMARY KEY, name TEXT)"));
        {
            DatabaseStatement insert(connection, QStringLiteral("INSERT INTO patient (name) VALUES (?)"));
            for (int index = 0; index < 60000; ++index) {
                // SQLite refuses to bind a value to a statement that has been stepped and not
                // reset.
                insert.reset();
                // 7919 has no factor in common with 60000, so each number from 0 to 59999 comes
                // exactly once but out of order: 0, 7919, 15838 and so on, with 63352 wrapping to
                // 3352 at index 8. The index therefore needs a real sort. The largest product,
                // about 475 million, fits an int.
                insert.bindText(1, QStringLiteral("Patient %1 of the practice").arg(index * 7919 % 60000));
                insert.execute();
            }
        }
        connection.execute(QStringLiteral("CREATE INDEX patient_name ON patient (name)"));
        transaction.commit();
        // Gives the single row "ok" when no damage is found. It also compares the index with the
        // table, so an entry lost in the sort would show.
        DatabaseStatement check(connection, QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.step());
        QCOMPARE(check.columnText(0), QStringLiteral("ok"));
        DatabaseStatement first(connection, QStringLiteral("SELECT name FROM patient ORDER BY name LIMIT 1"));
        QVERIFY(first.step());
        // Names are ordered as text, and no other number starts with the digit 0, so this one
        // comes first.
        QCOMPARE(first.columnText(0), QStringLiteral("Patient 0 of the practice"));
    }
};

QTEST_GUILESS_MAIN(TestEncryptedTemporaryFiles)
#include "tst_encrypted_temporary_files.moc"
