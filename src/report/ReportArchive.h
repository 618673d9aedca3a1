#pragma once

#include <QByteArray>
#include <QString>

// The zip form in which an HTML report travels from the main computer to a
// client: the report's folder, its files at the root of the archive and
// each sub-folder as a folder of its own name, deflated at level 5.
//
// Unpacking treats the archive as untrusted input from the network: every
// entry's path is checked before anything is written (relative, made of
// plain names: no "..", no "." , no drive or device, no empty part, no
// control character; a symbolic link is refused), the number of entries and
// the total unpacked size are capped, and the size is counted on the bytes
// actually inflated, not on what the archive declares. An archive refused
// for its entries writes nothing; one found too large or damaged midway
// leaves what it had written, which the caller removes with its folder
// (decompressHtmlReport does).
//
// No state; any thread.
namespace ReportArchive {

constexpr qint64 defaultMaximumUnpackedSize = 64LL * 1024 * 1024;
constexpr int defaultMaximumEntries = 1000;

// Packs everything in folder into a new archive at archivePath.
// Throws ReportException.
void pack(const QString& folder, const QString& archivePath);

// Whether the entry's name, as the archive stores it, is a path that stays
// inside the folder it is unpacked into. A trailing "/" marks a folder.
bool isSafeEntryName(const QString& name);

// Unpacks the archive's bytes into folder, which must exist. Throws
// ReportException for a damaged archive, a refused entry, too many entries
// or more than maximumUnpackedSize bytes.
void unpack(const QByteArray& archive, const QString& folder,
            qint64 maximumUnpackedSize = defaultMaximumUnpackedSize, int maximumEntries = defaultMaximumEntries);

} // namespace ReportArchive
