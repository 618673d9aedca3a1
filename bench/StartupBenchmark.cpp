// Measures the program's start: from the start of the process to its main
// window shown, through the program's own start-up (Main::start(): logging,
// the data-access container over the database file, the version upgrade,
// the presets, templates and settings, the language, the program's main
// window; the first start's language choice is skipped). Each
// run is a new process, so the loading of the program and its libraries
// counts; the figures are medians over the runs, split at the entry of
// main(), the toolkit's application object, the end of the initialisation
// (when the main window is asked for) and the window shown (exposed).
//
//   cliniveron-startup-bench --database /tmp/practice/data --runs 5
//
// The database is linked into a folder of its own as the program's "data"
// file (it is opened in place and left as it was); without --database the
// first run creates a new one there. Run it under xvfb-run for a real
// window, or with QT_QPA_PLATFORM=offscreen.

#include "operation/ApplicationUtilitiesStartup.h"
#include "userinterface/mainwindow/ProgramStart.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <QWindow>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// The machine's monotonic clock, the same in every process.
qint64 monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

const QStringList steps = {QStringLiteral("main() entered"), QStringLiteral("application object made"),
                           QStringLiteral("initialised (database open, data loaded)"),
                           QStringLiteral("main window shown")};

// One start, in the child process: prints the milliseconds from launched
// to each step, on one line.
int startOnce(int argc, char* argv[], qint64 launched, const QString& folder)
{
    const qint64 entered = monotonicNanoseconds();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + QStringLiteral("preferences"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + QStringLiteral("preferences"));
    QApplication application(argc, argv);
    const qint64 made = monotonicNanoseconds();
    qint64 initialised = 0;
    const Main::Windows program = Main::programWindows();
    // The language choice of the very first start waits for the user: not
    // part of the start's time.
    Main::windows().chooseLanguage = [] {};
    Main::windows().createMainWindow = [&initialised, program] {
        initialised = monotonicNanoseconds();
        return program.createMainWindow();
    };
    ApplicationUtilities::StartupOptions options;
    options.programFolder = folder;
    if (!Main::start(options))
        return 1;
    QWidget* window = Main::mainWindow();
    QElapsedTimer waited;
    waited.start();
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        if (waited.elapsed() > 30000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 shown = monotonicNanoseconds();
    QTextStream(stdout) << (entered - launched) / 1e6 << ' ' << (made - launched) / 1e6 << ' '
                        << (initialised - launched) / 1e6 << ' ' << (shown - launched) / 1e6 << '\n';
    delete window;
    ApplicationUtilities::stopScheduledTasks();
    ApplicationUtilities::shutdownDatabase();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        char* arguments[] = {argv[0], nullptr};
        int count = 1;
        return startOnce(count, arguments, QByteArray(argv[2]).toLongLong(), QString::fromLocal8Bit(argv[3]));
    }

    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the program's start up to its main window."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Starts to measure."),
                                        QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("The database file to start with."), QStringLiteral("file"));
    parser.addOptions({runsOption, databaseOption});
    parser.process(application);
    QTextStream out(stdout);
    try {
        const int runs = std::max(1, parser.value(runsOption).toInt());
        const QString database = parser.value(databaseOption);
        // Beside the database, so that it can be linked rather than copied.
        QTemporaryDir folder(database.isEmpty() ? QDir::tempPath() + QStringLiteral("/cliniveron-start-XXXXXX")
                                                : QFileInfo(database).absolutePath() + QStringLiteral("/start-XXXXXX"));
        if (!folder.isValid())
            throw std::runtime_error("No folder for the program's files");
        const QString programFolder = folder.path() + QLatin1Char('/');
        if (!database.isEmpty()) {
            const QByteArray from = QFileInfo(database).absoluteFilePath().toLocal8Bit();
            const QByteArray to = (programFolder + QStringLiteral("data")).toLocal8Bit();
            if (::link(from.constData(), to.constData()) != 0 && ::symlink(from.constData(), to.constData()) != 0)
                throw std::runtime_error("The database cannot be linked into the program's folder");
            out << "Database " << database << " (" << QFileInfo(database).size() / (1024 * 1024) << " MB)\n";
        }

        QList<QList<double>> figures(steps.size());
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.setWorkingDirectory(programFolder);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const qint64 launched = monotonicNanoseconds();
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QString::number(launched), programFolder});
            if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                throw std::runtime_error("A start failed");
            const QStringList values =
                QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last().split(
                    QLatin1Char(' '));
            if (values.size() != steps.size())
                throw std::runtime_error("A start gave no figures");
            out << "Start " << run + 1 << ":";
            for (qsizetype step = 0; step < steps.size(); ++step) {
                figures[step].append(values.at(step).toDouble());
                out << ' ' << values.at(step);
            }
            out << " ms\n";
            out.flush();
        }
        for (qsizetype step = 0; step < steps.size(); ++step) {
            out << QStringLiteral("From the process start to %1: %2 ms (median of %3)\n")
                       .arg(steps.at(step))
                       .arg(median(figures.at(step)), 0, 'f', 1)
                       .arg(runs);
        }
        return 0;
    } catch (const std::exception& failure) {
        out << "The benchmark failed: " << failure.what() << "\n";
        return 1;
    }
}
