#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <cstdlib>

// The backup password and key-derivation cost of the backup harness and of
// the seed files it is given.
namespace FuzzingBackup {
inline const QString password = QStringLiteral("fuzzing password");
inline constexpr int iterations = 1;

// The text in the zlib format, as the backup file holds its script.
inline QByteArray deflated(const QByteArray& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    QByteArray result(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress(reinterpret_cast<Bytef*>(result.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
                 static_cast<uLong>(text.size()))
        != Z_OK)
        std::abort();
    result.resize(static_cast<qsizetype>(size));
    return result;
}
} // namespace FuzzingBackup
