// The engine's temporary files through the encrypting layer: what reaches
// the disk is not what was written, what is read back is, at any offset and
// size; and a connection over the layer sorts more than its memory holds.

#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/EncryptedTemporaryFiles.h"
#include "database/SqlCipherDriver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(sqlite3_file* file) const
    {
        if (file->pMethods != nullptr)
            file->pMethods->xClose(file);
        sqlite3_free(file);
    }
};
using OpenFile = std::unique_ptr<sqlite3_file, FileCloser>;

OpenFile openThroughLayer(const QByteArray& path, int kind)
{
    sqlite3_vfs* layer = EncryptedTemporaryFiles::vfs();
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
        QByteArray expected = first;
        expected.replace(37, second.size(), second);
        expected += QByteArray(5000 - expected.size(), '\0') + second;

        const QByteArray onDisk = fileBytes(path);
        QCOMPARE(onDisk.size(), expected.size());
        QVERIFY(!onDisk.contains("Ahmed"));
        QVERIFY(!onDisk.contains("Salma"));

        QByteArray read(expected.size(), Qt::Uninitialized);
        QCOMPARE(methods.xRead(file.get(), read.data(), int(read.size()), 0), SQLITE_OK);
        QCOMPARE(read, expected);
        QByteArray middle(17, Qt::Uninitialized);
        QCOMPARE(methods.xRead(file.get(), middle.data(), int(middle.size()), 41), SQLITE_OK);
        QCOMPARE(middle, expected.mid(41, 17));
        // Past the end: what there is, then zeros, as the engine expects.
        QByteArray tail(40, 'x');
        QCOMPARE(methods.xRead(file.get(), tail.data(), int(tail.size()), expected.size() - 10),
                 SQLITE_IOERR_SHORT_READ);
        QCOMPARE(tail, expected.right(10) + QByteArray(30, '\0'));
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
            QCOMPARE(store.columnInt64(0), qint64(1));
        }
        connection.execute(QStringLiteral("PRAGMA cache_size = 50"));
        DatabaseTransaction transaction(connection);
        connection.execute(QStringLiteral("CREATE TABLE patient (patient_id INTEGER PRIMARY KEY, name TEXT)"));
        {
            DatabaseStatement insert(connection, QStringLiteral("INSERT INTO patient (name) VALUES (?)"));
            for (int index = 0; index < 60000; ++index) {
                insert.reset();
                insert.bindText(1, QStringLiteral("Patient %1 of the practice").arg(index * 7919 % 60000));
                insert.execute();
            }
        }
        connection.execute(QStringLiteral("CREATE INDEX patient_name ON patient (name)"));
        transaction.commit();
        DatabaseStatement check(connection, QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.step());
        QCOMPARE(check.columnText(0), QStringLiteral("ok"));
        DatabaseStatement first(connection, QStringLiteral("SELECT name FROM patient ORDER BY name LIMIT 1"));
        QVERIFY(first.step());
        QCOMPARE(first.columnText(0), QStringLiteral("Patient 0 of the practice"));
    }
};

QTEST_GUILESS_MAIN(TestEncryptedTemporaryFiles)
#include "tst_encrypted_temporary_files.moc"
