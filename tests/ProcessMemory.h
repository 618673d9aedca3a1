#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

// The memory of this process as Linux counts it (/proc/self/status), for
// the tests and benchmarks that bound what an operation costs: the peak of
// its resident memory since the last resetPeak(), in bytes.
namespace ProcessMemory {

inline qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// What is resident now; with handingBackFreed, after freed memory has been
// handed back to the system, so that only what is still held counts.
inline qint64 residentBytes(bool handingBackFreed = false)
{
    if (handingBackFreed)
        malloc_trim(0);
    return statusBytes("VmRSS");
}

inline qint64 peakBytes()
{
    return statusBytes("VmHWM");
}

// Hands freed memory back to the system, then starts a new peak at the
// current resident size. False when the system does not allow it.
inline bool resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace ProcessMemory
