// The unpacker of the report archives that the main computer sends: the
// bytes as an archive, unpacked into a fresh folder under small caps. Refused
// or not, nothing may land outside that folder, no link may be made, and
// what was written stays within the size cap.

#include "report/ReportArchive.h"
#include "report/ReportException.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 maximumUnpackedSize = 1024 * 1024;
constexpr int maximumEntries = 64;

QTemporaryDir& scratch()
{
    static QTemporaryDir folder;
    return folder;
}

void requireContained(const QString& root, const QString& folder)
{
    if (QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        != QStringList{QStringLiteral("out")})
        std::abort();
    qint64 total = 0;
    QDirIterator files(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.isSymLink())
            std::abort();
        if (file.isFile())
            total += file.size();
    }
    if (total > maximumUnpackedSize)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!scratch().isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString root = scratch().path();
    const QString folder = root + QStringLiteral("/out");
    if (!QDir(root).mkpath(QStringLiteral("out")))
        std::abort();
    const QByteArray archive(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        ReportArchive::unpack(archive, folder, maximumUnpackedSize, maximumEntries);
    } catch (const ReportException&) {
    }
    requireContained(root, folder);
    if (!QDir(folder).removeRecursively())
        std::abort();
    return 0;
}
