/*
 * Prepares the practice a benchmark runs on and does the arithmetic for its figures. The command
 * line is parsed first, then a path is settled, and what lies at that path decides between reusing
 * a practice and generating one. The size and path handed back describe the practice really in
 * use, so callers can check their row counts against them. The median and the peak memory keep no
 * state here and can be called at any point.
 */
#include "BenchmarkSupport.h"

#include "database/DatabaseCredentials.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <stdexcept>

namespace BenchmarkSupport {

PracticeRun preparePractice(QCoreApplication& application, const QString& description, const QString& defaultRuns,
                            const QTemporaryDir& folder, QTextStream& out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption patientsOption(QStringLiteral("patients"), QStringLiteral("Number of patients."),
                                            QStringLiteral("count"), QStringLiteral("200"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each figure."),
                                        QStringLiteral("count"), defaultRuns);
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("The practice's file, made there when missing."),
                                            QStringLiteral("file"));
    parser.addOptions({patientsOption, runsOption, databaseOption});
    // Ends the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(application);

    PracticeRun run;
    run.size.patients = parser.value(patientsOption).toLongLong();
    // Text that is not a number parses as 0 and becomes 1, so a caller's list of timings has at
    // least one entry for median().
    run.runs = std::max(1, parser.value(runsOption).toInt());
    run.path = parser.value(databaseOption);
    if (run.path.isEmpty()) {
        if (!folder.isValid())
            throw std::runtime_error("No temporary folder");
        run.path = folder.filePath(QStringLiteral("data"));
    }
    if (QFileInfo::exists(run.path)) {
        const std::optional<Practice::Size> stored = Practice::readSize(run.path);
        if (!stored)
            throw std::runtime_error("The database file was not made by the practice generator");
        // The stored size wins over --patients: a practice made with 5000 stays 5000 even when 200
        // is asked for.
        run.size = *stored;
        out << "Practice of " << run.size.patients << " patients, " << run.size.visits() << " visits, reused\n";
    } else {
        QElapsedTimer timer;
        timer.start();
        const Practice::Counts counts = Practice::generate(run.path, DatabaseCredentials::databaseKey(), run.size);
        out << QStringLiteral("Practice of %1 patients, %2 visits, %3 visit items, %4 profile items, "
                              "%5 investigation files, generated in %6 s\n")
                   .arg(counts.patients)
                   .arg(counts.visits)
                   .arg(counts.visitItems)
                   .arg(counts.profileItems)
                   .arg(counts.investigationFiles)
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    }
    out.flush();
    return run;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty. For 4, 1, 3, 2 the
// middle index is 2 and the result (2 + 3) / 2 = 2.5.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

// A high-water mark for the whole process: it never falls, so a later reading includes every
// earlier phase.
qint64 peakMemoryMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024; // kilobytes on Linux
}

} // namespace BenchmarkSupport
