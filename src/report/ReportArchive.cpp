/*
 * Packs a report folder into a zip file and unpacks received zip bytes into a folder. pack() walks
 * the folder recursively, with addFolderEntries() handing files to addFile(). unpack() goes over
 * the archive twice: the first pass tests names, links, entry count and declared sizes, the second
 * repeats the name and link tests and writes the files while counting the inflated bytes. Failures
 * found here are thrown as ReportException; QuaZip's error code is asked for after closing as
 * well, because some errors show only then.
 */
#include "report/ReportArchive.h"

#include "report/ReportException.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

namespace {

constexpr int compressionLevel = 5;

// Copies in pieces of 64 KiB, so memory use does not grow with the file. The entry name is given
// apart from the path on disk because the archive holds names relative to the packed folder.
void addFile(QuaZip& zip, const QString& path, const QString& entryName)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        throw ReportException(QStringLiteral("The report file %1 cannot be read: %2").arg(path, source.errorString()));
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName, path), nullptr, 0, Z_DEFLATED, compressionLevel))
        throw ReportException(QStringLiteral("The archive entry %1 cannot be written").arg(entryName));
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(64 * 1024);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            throw ReportException(QStringLiteral("The report file %1 cannot be read").arg(path));
        if (entry.write(chunk) != chunk.size())
            throw ReportException(QStringLiteral("The archive entry %1 cannot be written").arg(entryName));
    }
    // Closing writes out what the compressor still holds, so a full disk may show only here; the
    // error is therefore asked for after close(), not before.
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw ReportException(QStringLiteral("The archive entry %1 cannot be written").arg(entryName));
}

void addFolderEntries(QuaZip& zip, const QString& folder, const QString& prefix)
{
    // Links are left out: they could lead anywhere outside the report.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The prefix is empty at the top and ends in "/" below it: a file logo.png in the
        // sub-folder images is stored as images/logo.png.
        const QString name = prefix + entry.fileName();
        if (entry.isDir()) {
            // A folder gets an entry of its own, without data and marked by the trailing slash, so
            // that an empty folder is kept too.
            QuaZipFile folderEntry(&zip);
            if (!folderEntry.open(QIODevice::WriteOnly, QuaZipNewInfo(name + QLatin1Char('/'), entry.filePath()),
                                  nullptr, 0, Z_DEFLATED, compressionLevel))
                throw ReportException(QStringLiteral("The archive entry %1 cannot be written").arg(name));
            folderEntry.close();
            addFolderEntries(zip, entry.filePath(), name + QLatin1Char('/'));
        } else {
            addFile(zip, entry.filePath(), name);
        }
    }
}

bool isSymbolicLink(const QuaZipFileInfo64& info)
{
    // Unix mode bits sit in the upper half of the external attributes.
    constexpr quint32 typeMask = 0170000;
    constexpr quint32 symbolicLink = 0120000;
    // For a link with mode 0120777 the upper half is 0xA1FF; the mask drops the permission bits
    // and leaves 0120000, which matches. An entry without Unix mode bits has 0 there and does not
    // match.
    return ((info.externalAttr >> 16) & typeMask) == symbolicLink;
}

} // namespace

namespace ReportArchive {

void pack(const QString& folder, const QString& archivePath)
{
    QuaZip zip(archivePath);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        throw ReportException(QStringLiteral("The archive %1 cannot be made").arg(archivePath));
    try {
        addFolderEntries(zip, folder, QString());
    } catch (...) {
        zip.close();
        throw;
    }
    // The zip's central directory is written on closing, so success is known only after this call.
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        throw ReportException(QStringLiteral("The archive %1 cannot be made").arg(archivePath));
}

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.size() > 1024)
        return false;
    // Either separator counts: an archive made on Windows may use "\".
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar character : path) {
        // ":" names a drive or an alternate data stream on Windows.
        if (character.unicode() < 0x20 || character == QLatin1Char(':') || character.unicode() == 0x7f)
            return false;
    }
    // One slash is taken off, the mark of a folder: "images/" leaves images and passes, while
    // "images//" leaves an empty last part and is refused below.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

void unpack(const QByteArray& archive, const QString& folder, qint64 maximumUnpackedSize, int maximumEntries)
{
    // QBuffer needs a non-const array to point to; this copy shares its data with the argument
    // until one of them is changed.
    QByteArray bytes = archive;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        throw ReportException(QStringLiteral("The received report is not a readable zip archive"));

    const QString root = QDir(folder).absolutePath();
    const QDir rootFolder(root);

    // Every entry is checked before the first byte is written.
    const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK)
        throw ReportException(QStringLiteral("The received report is not a readable zip archive"));
    if (entries.size() > maximumEntries)
        throw ReportException(QStringLiteral("The received report has more than %1 entries").arg(maximumEntries));
    quint64 declaredSize = 0;
    for (const QuaZipFileInfo64& entry : entries) {
        if (!isSafeEntryName(entry.name) || isSymbolicLink(entry))
            throw ReportException(QStringLiteral("The received report holds an entry outside its folder"));
        const QString target = QDir::cleanPath(rootFolder.absoluteFilePath(QString(entry.name).replace(QLatin1Char('\\'), QLatin1Char('/'))));
        // The slash after root matters: with a root of /tmp/report, a target of /tmp/report2/a
        // would pass a bare prefix test. A name that resolves to the root itself is refused too.
        if (!target.startsWith(root + QLatin1Char('/')))
            throw ReportException(QStringLiteral("The received report holds an entry outside its folder"));
        declaredSize += entry.uncompressedSize;
        if (declaredSize > quint64(maximumUnpackedSize))
            throw ReportException(QStringLiteral("The received report is larger than %1 bytes").arg(maximumUnpackedSize));
    }

    qint64 written = 0;
    // The second pass reads the entry details anew and tests them again, so nothing is written on
    // the strength of the earlier list alone.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw ReportException(QStringLiteral("The received report is not a readable zip archive"));
        QString name = info.name;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!isSafeEntryName(name) || isSymbolicLink(info))
            throw ReportException(QStringLiteral("The received report holds an entry outside its folder"));
        const QString target = QDir::cleanPath(rootFolder.absoluteFilePath(name));
        if (name.endsWith(QLatin1Char('/'))) {
            if (!rootFolder.mkpath(target))
                throw ReportException(QStringLiteral("The received report cannot be unpacked"));
            continue;
        }
        // An archive need not hold entries for its folders, so the file's parent folders are made
        // here; mkpath also succeeds when they exist already.
        if (!rootFolder.mkpath(QFileInfo(target).absolutePath()))
            throw ReportException(QStringLiteral("The received report cannot be unpacked"));

        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            throw ReportException(QStringLiteral("The received report is not a readable zip archive"));
        QFile output(target);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ReportException(QStringLiteral("The received report cannot be unpacked: %1").arg(output.errorString()));
        char chunk[64 * 1024];
        for (;;) {
            const qint64 count = entry.read(chunk, sizeof chunk);
            if (count < 0)
                throw ReportException(QStringLiteral("The received report is damaged"));
            if (count == 0)
                break;
            // Counted before writing and over all entries together: the piece that passes the
            // limit is not written, and a total exactly at the limit is accepted.
            written += count;
            // The declared sizes may lie; the inflated bytes do not.
            if (written > maximumUnpackedSize)
                throw ReportException(QStringLiteral("The received report is larger than %1 bytes").arg(maximumUnpackedSize));
            if (output.write(chunk, count) != count)
                throw ReportException(QStringLiteral("The received report cannot be unpacked: %1").arg(output.errorString()));
        }
        entry.close();
        // A wrong checksum shows only once the entry has been read to its end.
        if (entry.getZipError() != UNZ_OK)
            throw ReportException(QStringLiteral("The received report is damaged"));
        // QFile buffers its writes, so a full disk may show only on flushing; the destructor would
        // close the file without reporting it.
        if (!output.flush())
            throw ReportException(QStringLiteral("The received report cannot be unpacked: %1").arg(output.errorString()));
    }
    // goToNextFile() gives false both after the last entry and on an error; QuaZip's error code
    // tells the two apart.
    if (zip.getZipError() != UNZ_OK)
        throw ReportException(QStringLiteral("The received report is damaged"));
}

} // namespace ReportArchive
