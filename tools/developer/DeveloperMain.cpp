// cliniveron-developer: opens one window of the program by name, or draws
// every window it knows in English and in Arabic. Never installed.
//
//   cliniveron-developer --list
//   cliniveron-developer --window NAME [--folder DIR]
//   cliniveron-developer --gallery DIR   (also DIR/titles.txt: each picture's window title)
#include "DeveloperSession.h"
#include "WindowRegistry.h"

#include "bean/ApplicationState.h"
#include "database/model/Settings.h"
#include "enumeration/Icon.h"
#include "enumeration/Language.h"
#include "operation/LanguageSwitch.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/mainwindow/ProgramStart.h"
#include "utility/Logging.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Gives the absolute path with exactly one "/" at its end, as callers append file names directly:
// "out" under "/home/user" becomes "/home/user/out/". The root is the one absolute path that
// already ends in "/", and stays as it is.
QString folderPath(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    return absolute.endsWith(QLatin1Char('/')) ? absolute : absolute + QLatin1Char('/');
}

// The preferences and the log of a run over a temporary folder stay there.
void keepEverythingIn(const QString& folder)
{
    // setPath affects just the QSettings objects created after it, so this has to run before the
    // start-up reads any preference.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + QStringLiteral("preferences"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + QStringLiteral("preferences"));
    Logging::initialize(Logging::Options{folder + QStringLiteral("logs.log"), 4 * 1024 * 1024, true});
}

// Waits while events are still handled, so that paints, timers and queued signals of a shown
// window take place; a plain sleep would hold them all back.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns a caught exception of any type into text by throwing it again and catching it by type. The
// pointer must not be null, so it is called with std::current_exception() inside a catch block.
QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// The setting is written first, because switchLanguage() is not told the language.
void setLanguage(Language language)
{
    ApplicationState::settings()->language = value(language);
    ApplicationUtilities::switchLanguage();
}

// Needs neither an application object nor a database: the windows registered themselves before
// main began.
int list()
{
    for (const DeveloperWindow& window : WindowRegistry::windows())
        std::printf("%s\n", qPrintable(window.name()));
    return 0;
}

// Returns 2 for an unknown name, 1 when the window could not be opened, otherwise the event loop's
// status. The name is looked up before anything is started, so a mistyped one leaves nothing to
// undo.
int openWindow(const QString& name, const QString& folderOption)
{
    const std::optional<DeveloperWindow> window = WindowRegistry::find(name);
    if (!window) {
        std::fprintf(stderr, "No window named %s; --list names them.\n", qPrintable(name));
        return 2;
    }
    QTemporaryDir temporary;
    try {
        Main::connectDesktopToUserInteraction();
        if (folderOption.isEmpty()) {
            keepEverythingIn(folderPath(temporary.path()));
            DeveloperSession::startOverSamplePractice(folderPath(temporary.path()));
        } else {
            QDir().mkpath(folderOption);
            DeveloperSession::start(folderPath(folderOption));
        }
        if (window->clientMode)
            DeveloperSession::useClientMode(folderPath(temporary.path()));
        QWidget* widget = window->build();
        if (widget == nullptr)
            throw std::runtime_error("the window was not built");
        widget->show();
    } catch (...) {
        std::fprintf(stderr, "%s could not be opened: %s\n", qPrintable(name),
                     qPrintable(describe(std::current_exception())));
        DeveloperSession::finish();
        return 1;
    }
    // Runs until the last window is closed, which by default ends a Qt application.
    const int status = QApplication::exec();
    DeveloperSession::finish();
    return status;
}

// The window as the user sees it: with a menu that it has opened drawn over
// it where the menu stands, and the menu closed afterwards.
QPixmap picture(QWidget* window)
{
    // grab() renders this one widget and its children, and a menu is a window of its own, so it
    // has to be painted in separately.
    QPixmap drawn = window->grab();
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QPainter painter(&drawn);
        // The menu's corner goes from screen to window coordinates: with the window at (100, 100)
        // and the menu at (300, 250), it is drawn at (200, 150).
        painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        painter.end();
        // A menu left open would still be the active popup when the next window is drawn.
        popup->close();
    }
    return drawn;
}

// Builds, shows and grabs one window and adds "<picture name>\t<title>" to
// the titles; false when it failed.
bool drawWindow(const DeveloperWindow& window, const QString& language, const QString& folder, const QDir& output,
                RecordingUserInteraction& user, QStringList& titles)
{
    // The recorder is shared by the whole gallery, so the count marks where this window's messages
    // begin. With 3 recorded before and 4 after, just the one at position 3 is reported.
    const qsizetype messagesBefore = user.messages.size();
    bool drawn = false;
    try {
        if (window.clientMode)
            DeveloperSession::useClientMode(folder);
        else
            DeveloperSession::useStandaloneMode();
        // The widget is destroyed at the end of the try block, also after an exception, and so
        // before the mode is switched back below.
        std::unique_ptr<QWidget> widget(window.build());
        if (!widget)
            throw std::runtime_error("the window was not built");
        widget->show();
        // Time for the first paint and for what a builder has put on a short timer, such as the
        // patients page's context menu after 50 ms.
        settle(150);
        const QString file = output.filePath(QStringLiteral("%1-%2.png").arg(window.name(), language));
        // The file's suffix selects the PNG format. A window with a state gets a name such as
        // "MainWindow-client-en.png".
        drawn = picture(widget.get()).save(file);
        if (!drawn)
            std::fprintf(stderr, "%s could not be written\n", qPrintable(file));
        titles.append(QStringLiteral("%1-%2\t%3").arg(window.name(), language, widget->windowTitle()));
        widget->hide();
    } catch (...) {
        std::fprintf(stderr, "%s (%s) failed: %s\n", qPrintable(window.name()), qPrintable(language),
                     qPrintable(describe(std::current_exception())));
    }
    // Outside the try block, so the next window starts from standalone mode even when this one
    // failed in client mode.
    DeveloperSession::useStandaloneMode();
    for (qsizetype position = messagesBefore; position < user.messages.size(); ++position) {
        std::fprintf(stderr, "%s (%s) showed the message \"%s\"\n", qPrintable(window.name()), qPrintable(language),
                     qPrintable(user.messages.at(position).text));
        // A message means that the window did not open cleanly, so it counts as failed although
        // its picture may have been saved.
        drawn = false;
    }
    return drawn;
}

// Returns 0 when everything was drawn and written, 1 after any failure and 2 when the output
// folder could not be made. One sample practice serves both languages.
int gallery(const QString& outputFolder)
{
    QTemporaryDir temporary;
    const QString folder = folderPath(temporary.path());
    QDir output(outputFolder);
    // mkpath also succeeds when the folder already exists, so a gallery can be drawn over an
    // earlier one.
    if (!QDir().mkpath(output.absolutePath())) {
        std::fprintf(stderr, "%s could not be made\n", qPrintable(outputFolder));
        return 2;
    }
    keepEverythingIn(folder);
    // Nothing is asked, opened or ended for real while the windows are drawn.
    auto user = std::make_shared<RecordingUserInteraction>();
    const ScopedUserInteraction scope(user);
    Main::connectDesktopToUserInteraction();
    int failures = 0;
    QStringList titles;
    try {
        DeveloperSession::startOverSamplePractice(folder);
        const QList<std::pair<Language, QString>> languages = {{Language::ENGLISH, QStringLiteral("en")},
                                                               {Language::ARABIC, QStringLiteral("ar")}};
        // Languages form the outer loop, so the language is switched once for each and not for
        // every picture.
        for (const auto& [language, suffix] : languages) {
            setLanguage(language);
            for (const DeveloperWindow& window : WindowRegistry::windows()) {
                if (!drawWindow(window, suffix, folder, output, *user, titles))
                    ++failures;
            }
        }
    } catch (...) {
        // A failure inside a window's builder is caught by drawWindow() and the gallery goes on;
        // what arrives here, such as a failed start-up, ends the drawing.
        std::fprintf(stderr, "The gallery could not start: %s\n", qPrintable(describe(std::current_exception())));
        ++failures;
    }
    // Before the temporary folder is removed on return, since the database lies in it.
    DeveloperSession::finish();
    // Each picture's window title, so that a title is checked without
    // opening the window.
    QFile titleFile(output.filePath(QStringLiteral("titles.txt")));
    if (!titleFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || titleFile.write((titles.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
        std::fprintf(stderr, "%s could not be written\n", qPrintable(titleFile.fileName()));
        ++failures;
    }
    std::printf("%lld windows drawn into %s, %d failed\n",
                static_cast<long long>(WindowRegistry::windows().size() * 2 - failures),
                qPrintable(output.absolutePath()), failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Neither the list nor the gallery needs a screen.
    for (int position = 1; position < argc; ++position) {
        const QByteArray argument(argv[position]);
        if (argument == "--list")
            return list();
        // Must happen before QApplication is constructed, which is when the platform is chosen. A
        // platform set by the user is kept.
        if (argument == "--gallery" && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Icons are built on pixmaps, which need the application object to exist.
    QApplication::setWindowIcon(value(Icon::APPLICATION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens or draws the windows of Cliniveron."));
    parser.addHelpOption();
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Prints the names of the windows."));
    const QCommandLineOption windowOption(QStringLiteral("window"), QStringLiteral("Opens the window."),
                                          QStringLiteral("NAME"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("With --window: the program folder whose database to use "
                                                         "(default: a sample practice in a temporary folder)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption galleryOption(QStringLiteral("gallery"),
                                           QStringLiteral("Draws every window in English and Arabic into DIR."),
                                           QStringLiteral("DIR"));
    parser.addOptions({listOption, windowOption, folderOption, galleryOption});
    // Handles --help, unknown options and missing values itself by ending the process, so the code
    // below sees a valid command line.
    parser.process(application);
    if (parser.isSet(listOption))
        return list();
    // With both --window and --gallery given, the window wins.
    if (parser.isSet(windowOption))
        return openWindow(parser.value(windowOption), parser.value(folderOption));
    if (parser.isSet(galleryOption))
        return gallery(parser.value(galleryOption));
    // Prints the help and ends the process with status 2; it does not return.
    parser.showHelp(2);
}
