#pragma once

#include "PracticeGenerator.h"

#include <QList>
#include <QString>

class QCoreApplication;
class QTemporaryDir;
class QTextStream;

// What every benchmark over a generated practice shares: its command line,
// the practice it runs on, and the figures' arithmetic.
namespace BenchmarkSupport {

struct PracticeRun {
    Practice::Size size;
    int runs = 1;
    QString path;
};

// Reads the command line (--patients, --runs, --database) and makes the
// practice ready: the one at --database when it exists (its size read from
// its ".practice" file), else one generated there, or in the folder without
// --database. Prints a line about it. Throws std::runtime_error.
PracticeRun preparePractice(QCoreApplication& application, const QString& description, const QString& defaultRuns,
                            const QTemporaryDir& folder, QTextStream& out);

double median(QList<double> values);
qint64 peakMemoryMegabytes();

} // namespace BenchmarkSupport
