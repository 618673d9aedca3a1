/*
 * Checks that reports are packed and unpacked as expected, and that archives with bad entry names,
 * too many entries, too much data or damaged bytes end in a ReportException. The helpers build zip
 * archives in memory, so a test states exactly what an archive holds, and list what lies on disk
 * afterwards. initTestCase has to run first: it moves the temporary folder to one owned by this
 * test, on which a data function and cleanup rely. cleanup runs after each row and fails it if
 * that folder is not empty, so a test's own QTemporaryDir objects must be gone by then.
 */
#include "operation/ReportUtilities.h"
#include "report/ReportArchive.h"
#include "report/ReportException.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {

// One entry for a test archive. The default mode 0100644 is a regular file; the symbolic link row
// uses 0120777, whose type bits 0120000 mark a link.
struct Entry {
    QString name;
    QByteArray data;
    // Unix file type and mode bits, as archivers store them.
    quint32 unixMode = 0100644;
};

// A zip archive in memory with exactly the given entry names, as a hostile
// peer could send it.
QByteArray archive(const QList<Entry>& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // zip writes into buffer and buffer into bytes, so they are declared in this order: each one
    // must outlive the one that uses it.
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    // QVERIFY returns without a value and so cannot be used in this function; failure is reported
    // as an empty array instead.
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const Entry& entry : entries) {
        QuaZipNewInfo info(entry.name);
        // Zip tools keep the Unix mode in the upper 16 bits of the external attributes: 0100644 is
        // 0x81A4 and becomes 0x81A40000.
        info.externalAttr = entry.unixMode << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 5))
            return QByteArray();
        file.write(entry.data);
        file.close();
    }
    // Closing writes the central directory, without which the bytes are no readable zip, so it has
    // to come before the return.
    zip.close();
    return bytes;
}

// An archive whose one entry declares a smaller size than its data has.
QByteArray archiveWithFalseSize(const QByteArray& data, quint32 declaredSize)
{
    // Works in two passes: a correct archive is made and its entry read back still deflated, then
    // that data goes into a second archive with the checksum of the real content but with
    // declaredSize as its size.
    const QByteArray honest = archive({{QStringLiteral("page.html"), data}});
    QByteArray honestBytes = honest;
    QBuffer honestBuffer(&honestBytes);
    QuaZip source(&honestBuffer);
    source.open(QuaZip::mdUnzip);
    source.goToFirstFile();
    QuaZipFileInfo64 sourceInfo;
    source.getCurrentFileInfo(&sourceInfo);
    QuaZipFile sourceFile(&source);
    int method = 0;
    int level = 0;
    // The last argument asks for raw mode: readAll gives the deflated bytes without inflating
    // them, and method and level are filled in for the second archive.
    sourceFile.open(QIODevice::ReadOnly, &method, &level, true);
    const QByteArray deflated = sourceFile.readAll();
    sourceFile.close();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    QuaZipNewInfo info(QStringLiteral("page.html"));
    // In raw mode QuaZip does not see the inflated data and cannot count it, so it records the
    // size given here.
    info.uncompressedSize = declaredSize;
    QuaZipFile file(&zip);
    // Raw again, so the data is not deflated a second time. The checksum is passed along for the
    // same reason as the size.
    file.open(QIODevice::WriteOnly, info, nullptr, sourceInfo.crc, method, level, true);
    file.write(deflated);
    file.close();
    zip.close();
    return bytes;
}

// Lists what lies below folder as relative paths, recursively, a folder before its contents: a
// folder a holding b gives a, then a/b. An empty or missing folder gives an empty list.
QStringList everythingUnder(const QString& folder)
{
    QStringList names;
    // Hidden and System bring in dot files, broken links and special files too, so that such
    // leftovers are not overlooked.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                                            QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        names.append(entry.fileName());
        // Links are listed but not followed, which keeps the walk inside folder and stops it from
        // going in circles.
        if (entry.isDir() && !entry.isSymLink()) {
            for (const QString& inner : everythingUnder(entry.filePath()))
                names.append(entry.fileName() + QLatin1Char('/') + inner);
        }
    }
    return names;
}

// Makes the parent folders first, as QFile does not create them. A failing QVERIFY marks the test
// as failed but returns only from this helper, so the calling test runs on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// An unreadable file and an empty one give the same empty array; a caller that needs content has
// to check for it, as roundTrip does.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestReportZip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void entryNames_data();
    void entryNames();
    void refusedArchives_data();
    void refusedArchives();
    void sizeCap();
    void falseDeclaredSize();
    void damagedArchive();

    void roundTrip();
    void archiveWithoutPage();

private:
    // The system's temporary folder for this test alone, so that what the
    // report functions leave there can be seen.
    QTemporaryDir m_temporaryRoot;
    QString m_systemTemporary;
};

void TestReportZip::initTestCase()
{
    QVERIFY(m_temporaryRoot.isValid());
    m_systemTemporary = m_temporaryRoot.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_systemTemporary));
    // On Unix QDir::tempPath() reads TMPDIR; where setting it has no effect, the comparison below
    // stops the run before a test starts. m_temporaryRoot itself was made earlier, in the usual
    // temporary folder, and stays there.
    qputenv("TMPDIR", QFile::encodeName(m_systemTemporary));
    QCOMPARE(QDir::tempPath(), m_systemTemporary);
}

void TestReportZip::cleanup()
{
    // Nothing is left behind by a refused or finished unpacking.
    QCOMPARE(everythingUnder(m_systemTemporary), QStringList());
}

void TestReportZip::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("page") << "Patients.html" << true;
    QTest::newRow("file in a folder") << "Patients_files/img_0_0_1.png" << true;
    // A trailing slash marks a folder entry and is allowed, although the empty part in a//b is
    // not.
    QTest::newRow("folder") << "Patients_files/" << true;
    // Dots are refused as a whole part of the path, not wherever they occur in a name.
    QTest::newRow("dots in a name") << "..hidden...html" << true;
    QTest::newRow("Arabic name") << QString::fromUtf8("\u062a\u0642\u0631\u064a\u0631.html") << true;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("parent, deeper") << "a/../../x" << false;
    // Refused although it would resolve to b inside the target: what counts is the parts of the
    // name, not where the path ends up.
    QTest::newRow("parent inside") << "a/../b" << false;
    QTest::newRow("parent alone") << ".." << false;
    QTest::newRow("parent, Windows separator") << "..\\x" << false;
    // Both separators split the name, so its parts are a, two times the parent, and x.
    QTest::newRow("parent, mixed separators") << "a\\..\\../x" << false;
    QTest::newRow("absolute") << "/etc/cron.d/x" << false;
    QTest::newRow("absolute, Windows separator") << "\\Windows\\x" << false;
    QTest::newRow("drive") << "C:/x" << false;
    QTest::newRow("drive-relative") << "C:x" << false;
    QTest::newRow("alternate stream") << "page.html:stream" << false;
    QTest::newRow("current folder") << "./page.html" << false;
    QTest::newRow("empty part") << "a//b" << false;
    QTest::newRow("control character") << "a\nb" << false;
    QTest::newRow("empty") << "" << false;
}

void TestReportZip::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(ReportArchive::isSafeEntryName(name), safe);
}

void TestReportZip::refusedArchives_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const Entry page{QStringLiteral("page.html"), QByteArrayLiteral("<html></html>")};
    // The harmless page comes first, so code that wrote entries as it met them would leave
    // page.html behind and fail refusedArchives.
    QTest::newRow("entry ../x") << archive({page, {QStringLiteral("../x"), QByteArrayLiteral("escaped")}});
    QTest::newRow("entry deep ../") << archive({page, {QStringLiteral("a/../../../x"), QByteArrayLiteral("escaped")}});
    // m_systemTemporary is already set, because initTestCase runs before the data functions.
    QTest::newRow("absolute entry") << archive({page, {m_systemTemporary + QStringLiteral("/x"), QByteArrayLiteral("escaped")}});
    QTest::newRow("Windows parent") << archive({page, {QStringLiteral("..\\x"), QByteArrayLiteral("escaped")}});
    QTest::newRow("symbolic link") << archive({page, {QStringLiteral("link"), QByteArrayLiteral("/etc/passwd"), 0120777}});
    QList<Entry> many;
    for (int index = 0; index <= ReportArchive::defaultMaximumEntries; ++index)
        many.append({QStringLiteral("file%1.txt").arg(index), QByteArray()});
    // The loop counts from 0 up to and including the maximum, which makes one entry more than is
    // allowed.
    QTest::newRow("too many entries") << archive(many);
}

void TestReportZip::refusedArchives()
{
    QFETCH(QByteArray, bytes);
    // An empty array means archive() failed; without this check such a row could be refused for
    // the wrong reason and still pass.
    QVERIFY(!bytes.isEmpty());

    QTemporaryDir target;
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportArchive::unpack(bytes, target.path()));
    // Checked before anything is written: not even the harmless entry is there.
    QCOMPARE(everythingUnder(target.path()), QStringList());
    // target lies directly in the temporary folder, so this is the file that both ../x and the
    // absolute entry would have written.
    QVERIFY(!QFileInfo::exists(QFileInfo(target.path()).absolutePath() + QStringLiteral("/x")));

    // Here the function picks the folder itself; whether that folder is gone again is checked by
    // cleanup.
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::decompressHtmlReport(bytes));
}

void TestReportZip::sizeCap()
{
    // Zeros deflate to almost nothing: a small archive, a large page.
    const QByteArray large(300 * 1024, '\0');
    // The page has 307200 bytes, three times the cap of 102400 below, while the archive stays
    // under 10240. A cap measured on the archive instead of its content would let it through.
    const QByteArray bytes = archive({{QStringLiteral("page.html"), large}});
    QVERIFY(bytes.size() < 10 * 1024);

    QTemporaryDir target;
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportArchive::unpack(bytes, target.path(), 100 * 1024));
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::decompressHtmlReport(bytes, 100 * 1024));

    // Several entries count together.
    const QByteArray parts = archive({{QStringLiteral("a.html"), QByteArray(60 * 1024, 'a')},
                                      {QStringLiteral("b.html"), QByteArray(60 * 1024, 'b')}});
    // Each entry has 61440 bytes and would fit by itself; together they make 122880, above the cap
    // of 102400.
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportArchive::unpack(parts, target.path(), 100 * 1024));

    // Within the cap it unpacks.
    QTemporaryDir fits;
    // The same bytes with a cap of 409600: this shows that the refusals above were due to the cap
    // and not to the archive.
    ReportArchive::unpack(bytes, fits.path(), 400 * 1024);
    QCOMPARE(QFileInfo(fits.filePath(QStringLiteral("page.html"))).size(), large.size());
}

void TestReportZip::falseDeclaredSize()
{
    // The archive says 16 bytes while the entry inflates to far more: the
    // cap cannot be dodged by the declared size.
    const QByteArray bytes = archiveWithFalseSize(QByteArray(300 * 1024, 'x'), 16);
    QVERIFY(!bytes.isEmpty());
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::decompressHtmlReport(bytes, 100 * 1024));
    QTemporaryDir target;
    try {
        ReportArchive::unpack(bytes, target.path(), 100 * 1024);
        QFAIL("an entry with a false size was unpacked");
    } catch (const ReportException&) {
    }
    // Unlike a bad name, this may come to light after writing has begun, so a partial page is
    // accepted as long as it keeps to the cap. A missing file has size 0 and passes too.
    QVERIFY(QFileInfo(target.filePath(QStringLiteral("page.html"))).size() <= 100 * 1024);
}

void TestReportZip::damagedArchive()
{
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::decompressHtmlReport(QByteArrayLiteral("not a zip")));
    QByteArray bytes = archive({{QStringLiteral("page.html"), QByteArray(4096, 'p')}});
    // Flip bytes inside the deflated data.
    for (int index = 60; index < 80 && index < bytes.size(); ++index)
        bytes[index] = char(bytes.at(index) ^ 0x5a);
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::decompressHtmlReport(bytes));
}

void TestReportZip::roundTrip()
{
    // A page with a folder of its own beside it, as an HTML export may have.
    std::shared_ptr<QTemporaryDir> folder = ReportFile::makeTemporaryFolder(QStringLiteral("Patients"));
    const QString page = folder->filePath(QStringLiteral("Patients.html"));
    writeFile(page, QByteArrayLiteral("<html><body>the page</body></html>"));
    writeFile(folder->filePath(QStringLiteral("Patients.html_files/img_0.png")), QByteArrayLiteral("picture"));
    writeFile(folder->filePath(QStringLiteral("Patients.html_files/deeper/more.txt")), QByteArrayLiteral("more"));
    // Name and path are taken now because folder is moved away below and is null from then on.
    const QString folderName = QFileInfo(folder->path()).fileName();
    const QString folderPath = folder->path();

    // The moved pointer is held by a temporary ReportFile, so nothing in this test keeps the
    // page's folder alive beyond this statement.
    ReportFile archiveFile = ReportUtilities::compressReport(ReportFile(std::move(folder), page));
    // The zip is named after the folder, not after the page.
    QCOMPARE(QFileInfo(archiveFile.filePath()).fileName(), folderName + QStringLiteral(".zip"));
    // The page's folder is gone once packed.
    QVERIFY(!QFileInfo::exists(folderPath));

    const QByteArray bytes = readFile(archiveFile.filePath());
    QVERIFY(!bytes.isEmpty());
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        QuaZip zip(&buffer);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QStringList names = zip.getFileNameList();
        names.sort();
        // Folders have entries of their own, with a trailing slash, and the names are relative to
        // the packed folder. They were sorted because their order in the archive is not being
        // tested.
        QCOMPARE(names, QStringList({"Patients.html", "Patients.html_files/", "Patients.html_files/deeper/",
                                     "Patients.html_files/deeper/more.txt", "Patients.html_files/img_0.png"}));
        QVERIFY(zip.setCurrentFile(QStringLiteral("Patients.html")));
        QuaZipFileInfo64 info;
        QVERIFY(zip.getCurrentFileInfo(&info));
        QCOMPARE(info.method, quint16(Z_DEFLATED));
    }
    // bytes already holds the whole archive, so its file can go before the unpacking starts.
    archiveFile.removeFolder();

    QString extractedFolder;
    {
        // The block ends the life of received and with it its hold on the folder; the path is
        // copied out first so that the last check can look for it.
        const std::optional<ReportFile> received = ReportUtilities::decompressHtmlReport(bytes);
        QVERIFY(received);
        QCOMPARE(QFileInfo(received->filePath()).fileName(), QStringLiteral("Patients.html"));
        QCOMPARE(readFile(received->filePath()), QByteArrayLiteral("<html><body>the page</body></html>"));
        QCOMPARE(readFile(received->folderPath() + QStringLiteral("/Patients.html_files/deeper/more.txt")),
                 QByteArrayLiteral("more"));
        // Neither the group nor others may read the unpacked folder: masked with both read bits,
        // its permissions must leave nothing.
        QCOMPARE(QFileInfo(received->folderPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        extractedFolder = received->folderPath();
    }
    // The caller's copy gone, the folder goes too.
    QVERIFY(!QFileInfo::exists(extractedFolder));
}

void TestReportZip::archiveWithoutPage()
{
    // The page must lie directly in the folder: a page in a sub-folder does not count.
    const QByteArray bytes = archive({{QStringLiteral("notes.txt"), QByteArrayLiteral("x")},
                                      {QStringLiteral("inner/page.html"), QByteArrayLiteral("<html></html>")},
                                      {QStringLiteral("page.HTML"), QByteArrayLiteral("<html></html>")}});
    // Having no page is an empty result, not an exception. page.HTML lies at the top and does not
    // count either, so the case of the ending matters.
    QVERIFY(!ReportUtilities::decompressHtmlReport(bytes));
}

QTEST_GUILESS_MAIN(TestReportZip)
#include "tst_report_zip.moc"
