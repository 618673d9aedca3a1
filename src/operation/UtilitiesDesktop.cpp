/*
 * Opens web addresses for the user, checks whether a site answers, and finds other running
 * processes with this process's name. browse prefers an installed hand-over, then the Qt desktop
 * service, then an external program chosen from the system's name. The process search runs two
 * commands in turn: the first turns the own id into a name, the second turns that name into ids,
 * and text parsers sit between them. The one changeable state is the installed hand-over, which a
 * mutex guards; the same system name text steers both the browser fallback and the process
 * commands.
 */
#include "operation/UtilitiesDesktop.h"

#include "bean/ApplicationState.h"
#include "enumeration/TextConstant.h"
#include "utility/Logging.h"
#include "utility/UtilitiesGeneral.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <mutex>
#include <stdexcept>

namespace Utilities {

namespace {

const Logging::Logger& logger()
{
    // Made on the first call, so it does not depend on the order in which static objects of other
    // files are initialised.
    static const Logging::Logger log = Logging::logger(Logging::sharedLoggerName);
    return log;
}

std::mutex& desktopBrowserMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Gives the bare slot without locking; a caller holds desktopBrowserMutex() for as long as it uses
// the reference.
DesktopBrowser& installedDesktopBrowser()
{
    static DesktopBrowser browser;
    return browser;
}

// An absolute http or https address. Anything else (a file, a program, a
// text starting with "-" that a command would read as an option) is not
// handed to the desktop or to a command.
std::optional<QUrl> webAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // The host test also turns away absolute addresses of another kind: "mailto:someone" has a
    // scheme, so it is not relative, but it has no host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

// Bounds every command we wait for: a hung "ps" must not hang the caller.
constexpr int commandTimeoutInMilliseconds = 10000;

// Runs the command (no shell) and returns its standard output as lines in
// the system's character set; throws std::runtime_error when it cannot be
// started or does not end in time.
QStringList runCommand(const ExternalCommand& command)
{
    QProcess process;
    // Error output stays out of the lines that are parsed as names and ids.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A command that tries to read input meets its end at once instead of waiting for a user.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(command.program, command.arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(commandTimeoutInMilliseconds))
        throw std::runtime_error(("The command " + command.program + " could not be started: "
                                  + process.errorString()).toStdString());
    // The exit status is not looked at: a command that ends with an error still yields the lines
    // it printed, possibly none.
    if (!process.waitForFinished(commandTimeoutInMilliseconds)) {
        process.kill();
        // Gives the killed process time to end before the QProcess object is destroyed. This wait
        // is bounded too, so the three waits together take at most about 30 seconds.
        process.waitForFinished(commandTimeoutInMilliseconds);
        throw std::runtime_error(("The command " + command.program + " did not end in time").toStdString());
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    // "12\n34\n" splits into "12", "34" and an empty text, which is dropped below. Empty output
    // splits into one empty text and so ends as an empty list.
    QStringList lines = output.split(QLatin1Char('\n'));
    // The line feed that ends the output starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        // Windows programs end a line with "\r\n"; the split took the line feed, and a carriage
        // return left behind would become part of the last field.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (ApplicationState::developmentStage())
            logger()->info("{}", line);
    }
    return lines;
}

// The text as a process id, by the integer rules; none (and nothing
// logged) when it is none.
std::optional<qint32> processIdValue(const QString& text)
{
    if (!isLong(text))
        return std::nullopt;
    const std::optional<qint64> value = toLong(text);
    // Accepts 0 to 2147483647, so the narrowing cast below cannot change the value.
    if (!value || *value < 0 || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*value);
}

// Java's \s: the ASCII white space only.
const QString javaWhiteSpace = QStringLiteral("[ \\t\\n\\x0B\\f\\r]");

} // namespace

// ---- operating system ----------------------------------------------------

QString operatingSystemName()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows ") + QSysInfo::productVersion();
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("Mac OS X");
    return kernel;
}

bool isWindows(const QString& operatingSystemName)
{
    // Looks for the whole word "windows": a shorter "win" would also match the kernel name
    // "darwin".
    return operatingSystemName.toLower().contains(QLatin1String("windows"));
}

bool isLinux(const QString& operatingSystemName)
{
    return operatingSystemName.toLower().contains(QLatin1String("linux"));
}

bool isWindows()
{
    return isWindows(operatingSystemName());
}

bool isLinux()
{
    return isLinux(operatingSystemName());
}

// ---- browser -------------------------------------------------------------

void browse(const QString& address)
{
    const std::optional<QUrl> url = webAddress(address);
    if (!url) {
        Logging::error(*logger(), QString(), std::invalid_argument("The address is not an absolute http or https URL"));
        return;
    }
    DesktopBrowser browser;
    {
        // The hand-over is copied under the lock and called after its release. A hand-over that
        // itself calls setDesktopBrowser would otherwise block on this mutex, which is not
        // recursive.
        std::lock_guard<std::mutex> lock(desktopBrowserMutex());
        browser = installedDesktopBrowser();
    }
    // The cast gives null both without an application object and with a plain QCoreApplication; in
    // those cases browser stays empty and the external command below is used.
    if (!browser && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        browser = [](const QUrl& target) { return QDesktopServices::openUrl(target); };
    if (browser) {
        if (!browser(*url))
            Logging::error(*logger(), QString(), std::runtime_error("The desktop could not open the address"));
        return;
    }
    const std::optional<ExternalCommand> command = browserFallbackCommand(operatingSystemName(), address);
    if (!command)
        throw std::runtime_error("");
    // Success means that the program was started, not that it showed the page; the detached
    // program outlives this process if need be.
    if (!QProcess::startDetached(command->program, command->arguments))
        Logging::error(*logger(), QString(),
                       std::runtime_error(("The program " + command->program + " could not be started").toStdString()));
}

DesktopBrowser setDesktopBrowser(DesktopBrowser browser)
{
    std::lock_guard<std::mutex> lock(desktopBrowserMutex());
    // A moved-from std::function has an unspecified content, so the slot is assigned right after.
    // Both steps share one lock, and browse never copies the state in between.
    DesktopBrowser previous = std::move(installedDesktopBrowser());
    installedDesktopBrowser() = std::move(browser);
    return previous;
}

std::optional<ExternalCommand> browserFallbackCommand(const QString& operatingSystemName, const QString& address)
{
    if (isWindows(operatingSystemName))
        return ExternalCommand{QStringLiteral("rundll32"), {QStringLiteral("url.dll,FileProtocolHandler"), address}};
    if (isLinux(operatingSystemName))
        return ExternalCommand{QStringLiteral("xdg-open"), {address}};
    return std::nullopt;
}

// ---- the maker's web site ------------------------------------------------

QString makerWebSiteAddress()
{
    const QUrl feedbackPage(TextConstant::FEEDBACK_URL());
    // Scheme, host and a port, if there is one, remain; the path is removed together with its
    // slash, which is why one is appended.
    return feedbackPage.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                 | QUrl::RemoveUserInfo)
               .toString()
        + QLatin1Char('/');
}

bool internetIsAvailable()
{
    return internetIsAvailable(makerWebSiteAddress(), internetCheckTimeoutInMilliseconds);
}

bool internetIsAvailable(const QString& address, int timeoutInMilliseconds)
{
    // The network classes need an event dispatcher.
    if (QCoreApplication::instance() == nullptr)
        return false;
    const QUrl url(address);
    if (!url.isValid() || url.isRelative())
        return false;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // With redirections left alone, a 302 is seen as the status itself and no second host has to
    // answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(timeoutInMilliseconds);
    QPointer<QNetworkReply> reply = manager.get(request);

    // The status line is the answer; the body is never read.
    int status = 0;
    QEventLoop loop;
    // The signal comes once the headers have arrived, so the loop can end before the body does.
    // The lambda refers to local variables; the reply is deleted before they go out of scope.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (code.isValid()) {
            status = code.toInt();
            loop.quit();
        }
    });
    // Covers the ends without a status, such as an unknown host or a refused connection; status
    // then stays 0.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out restarts with every byte; this one bounds the whole check.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutInMilliseconds);
    // A reply that finished before the connections were made sends no further signal, and the loop
    // would then run until the deadline.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // Catches a status that was not picked up by the signal. Without an HTTP answer the attribute
    // is invalid and toInt() gives 0.
    if (status == 0 && reply->isFinished())
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Stops a transfer that is still running, after a time-out or with the body unread. The reply
    // is then deleted directly, while its manager still exists.
    reply->abort();
    delete reply.data();
    // 200 and 302 give true, 404 gives false; the lower bound turns the 0 of "no answer" into
    // false.
    return status >= 100 && status < 400;
}

// ---- processes -----------------------------------------------------------

qint32 currentApplicationProcessId()
{
    const qint64 processId = QCoreApplication::applicationPid();
    if (processId <= 0 || processId > std::numeric_limits<qint32>::max())
        throw std::runtime_error("The id of the running process cannot be read");
    return static_cast<qint32>(processId);
}

QList<qint32> previousApplicationProcessIds()
{
    return ProcessIds::previousApplicationProcessIds(operatingSystemName());
}

namespace ProcessIds {

ExternalCommand linuxNameCommand(qint32 processId)
{
    // The "=" with nothing after it gives the column an empty title, so ps prints no heading and
    // the first line is already the name.
    return ExternalCommand{QStringLiteral("ps"),
                           {QStringLiteral("-p"), QString::number(processId), QStringLiteral("-o"),
                            QStringLiteral("comm=")}};
}

ExternalCommand linuxIdsCommand(const QString& processName)
{
    // "-C" selects by command name, so the text has to be the one that linuxNameCommand's output
    // gave; "pid=" again suppresses the heading.
    return ExternalCommand{QStringLiteral("ps"),
                           {QStringLiteral("-C"), processName, QStringLiteral("-o"), QStringLiteral("pid=")}};
}

ExternalCommand windowsNameCommand(qint32 processId)
{
    // "/nh" leaves out the column headings and "/fi" takes the filter as one argument, blanks
    // included.
    return ExternalCommand{QStringLiteral("tasklist"),
                           {QStringLiteral("/nh"), QStringLiteral("/fi"),
                            QStringLiteral("PID eq %1").arg(processId)}};
}

ExternalCommand windowsIdsCommand(const QString& processName)
{
    return ExternalCommand{QStringLiteral("tasklist"),
                           {QStringLiteral("/nh"), QStringLiteral("/fi"),
                            QStringLiteral("ImageName eq %1").arg(processName)}};
}

std::optional<QString> processName(const QStringList& lines, bool windows, qint32 processId)
{
    if (!windows)
        return lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.first());
    // Both lazy parts match as little as they can, so the first group ends at the first white
    // space: "app.exe   4321 Console" is replaced by "app.exe". A line that does not match stays
    // as it is.
    static const QRegularExpression firstField(
        QStringLiteral("^(.+?)(%1+?)(.+)$").arg(javaWhiteSpace));
    const QString idText = QString::number(processId);
    for (const QString& line : lines) {
        // Passes over blank lines and messages that do not hold the id.
        if (!line.contains(idText))
            continue;
        QString name = line;
        name.replace(firstField, QStringLiteral("\\1"));
        return name;
    }
    return std::nullopt;
}

void collectOtherProcessIds(const QStringList& lines, bool windows, qint32 processId, QList<qint32>& ids)
{
    static const QRegularExpression rowPattern(QStringLiteral("^.+?[0-9]+.+$"));
    static const QRegularExpression fieldSeparator(javaWhiteSpace + QLatin1Char('+'));
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    for (const QString& line : lines) {
        std::optional<qint32> id;
        if (!windows) {
            // ps may pad ids with blanks to align them, so the line is trimmed before the strict
            // integer test.
            id = processIdValue(line.trimmed());
            if (!id)
                throw std::invalid_argument("A line of the process list is not a process id");
        } else {
            if (!rowPattern.match(line).hasMatch())
                continue;
            const QStringList fields = line.trimmed().split(fieldSeparator);
            // Starts after the image name and stops at the first id: "app2.exe 4321 Console 1
            // 50,000 K" gives 4321, and the later 1 is not reached.
            for (qsizetype index = 1; index < fields.size() && !id; ++index) {
                if (digitsOnly.match(fields[index]).hasMatch())
                    id = processIdValue(fields[index]);
            }
            if (!id)
                continue;
        }
        if (*id != processId)
            ids.append(*id);
    }
}

QList<qint32> previousApplicationProcessIds(const QString& operatingSystemName)
{
    QList<qint32> ids;
    // Read outside the try block, so a failure here reaches the caller as an exception instead of
    // being logged.
    const qint32 ownId = currentApplicationProcessId();
    try {
        const bool windows = isWindows(operatingSystemName);
        if (!windows && !isLinux(operatingSystemName))
            throw std::runtime_error(("No process commands exist for " + operatingSystemName).toStdString());
        const std::optional<QString> name =
            processName(runCommand(windows ? windowsNameCommand(ownId) : linuxNameCommand(ownId)), windows, ownId);
        // The second command selects by this name, so the search ends here, logged below, when
        // there is none.
        if (!name || name->isEmpty())
            throw std::runtime_error("The name of the running program was not found");
        // ids is filled by reference: when a later line throws, the ids appended before it are
        // still returned.
        collectOtherProcessIds(runCommand(windows ? windowsIdsCommand(*name) : linuxIdsCommand(*name)), windows,
                               ownId, ids);
    } catch (const std::exception& failure) {
        Logging::error(*logger(), QStringLiteral("An error occurred while trying to get the application process ids"),
                       failure);
    }
    return ids;
}

} // namespace ProcessIds

} // namespace Utilities
