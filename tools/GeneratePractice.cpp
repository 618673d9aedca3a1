// Writes a made-up practice of a given size into a new encrypted database
// file, under the database key of the program's configuration, so that the
// program (or a benchmark) can open it:
//
//   cliniveron-generate-practice --patients 100000 /tmp/practice/data

#include "PracticeGenerator.h"

#include "database/DatabaseCredentials.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <exception>

// Turns the command line into a Practice::Size, lets Practice::generate() fill the new file, and
// prints progress and the final row counts on standard output. Only the form of the numbers is
// checked here. Their ranges are checked in generate(), whose exceptions arrive in the catch block
// below. The exit code is 2 for an unusable command line, 1 for a failed generation and 0 for
// success.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Generates a practice into a new database file."));
    parser.addHelpOption();
    const QCommandLineOption patients(QStringLiteral("patients"), QStringLiteral("Number of patients."),
                                      QStringLiteral("count"), QStringLiteral("1000"));
    const QCommandLineOption visits(QStringLiteral("visits-per-patient"), QStringLiteral("Visits per patient."),
                                    QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption busy(QStringLiteral("busy-patient-visits"),
                                  QStringLiteral("Visits of the patient with the long history."),
                                  QStringLiteral("count"), QStringLiteral("500"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of every value."),
                                  QStringLiteral("number"), QStringLiteral("20160501"));
    parser.addOptions({patients, visits, busy, seed});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The database file to create."));
    // process() answers the help option and unknown options itself and ends the program, so the
    // code below sees only the options declared above.
    parser.process(application);

    QTextStream out(stdout);
    QTextStream error(stderr);
    if (parser.positionalArguments().size() != 1) {
        error << "Name the database file to create.\n";
        return 2;
    }
    Practice::Size size;
    bool valid = true;
    // Each conversion overwrites ok, so valid collects the earlier results and the last ok is
    // tested beside it. An omitted option passes through the same conversion with its default
    // text.
    bool ok = false;
    size.patients = parser.value(patients).toLongLong(&ok);
    valid = valid && ok;
    size.visitsPerPatient = parser.value(visits).toInt(&ok);
    valid = valid && ok;
    size.busyPatientVisits = parser.value(busy).toInt(&ok);
    valid = valid && ok;
    size.seed = parser.value(seed).toULongLong(&ok);
    if (!valid || !ok) {
        error << "The sizes and the seed are whole numbers.\n";
        return 2;
    }

    try {
        QElapsedTimer timer;
        timer.start();
        // A size that parses but is out of range, such as 0 patients, is refused inside this call
        // and so gives exit code 1, not 2.
        const Practice::Counts counts = Practice::generate(
            parser.positionalArguments().constFirst(), DatabaseCredentials::databaseKey(), size,
            [&out, &timer](const QString& line) {
                // 12345 ms prints as 12.3, right-aligned in seven columns. The flush shows each
                // line during a long run instead of when the stream's buffer fills.
                out << QStringLiteral("%1 s  %2\n").arg(timer.elapsed() / 1000.0, 7, 'f', 1).arg(line);
                out.flush();
            });
        out << QStringLiteral("Generated in %1 s: %2 presets, %3 patients, %4 profile items, %5 visits, "
                              "%6 visit items, %7 investigations, %8 investigation files\n")
                   .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                   .arg(counts.presets)
                   .arg(counts.patients)
                   .arg(counts.profileItems)
                   .arg(counts.visits)
                   .arg(counts.visitItems)
                   .arg(counts.investigations)
                   .arg(counts.investigationFiles);
    } catch (const std::exception& failure) {
        error << "The practice was not generated: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
