#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Helpers that reach outside the program: the user's browser, the name of
// the operating system, the reachability of the maker's web site and the
// process ids of the program's instances. None keeps state apart from the
// browse hand-over below. They block the calling thread (see each one).
namespace Utilities {

// ---- operating system ----------------------------------------------------

// The system's name in the form the checks below read: "Windows <version>"
// (such as "Windows 10", "Windows 8.1"), "Linux", "Mac OS X", or the
// kernel's own name on anything else.
QString operatingSystemName();

// The lower-cased name contains "windows" / "linux".
bool isWindows(const QString& operatingSystemName);
bool isLinux(const QString& operatingSystemName);
bool isWindows();
bool isLinux();

// ---- browser -------------------------------------------------------------

// Shows the web address in the user's browser and returns without waiting
// for it. Only an absolute http or https address (strict URL form) is
// opened; any other is logged (error, empty message) and opens nothing.
// With a desktop hand-over installed (the window layer routes it through
// the user-interaction seam) or a QGuiApplication (QDesktopServices), the
// address goes there, and a refusal is logged the same way with nothing
// else tried. Otherwise the system's fallback command is started detached,
// a failure to start it logged the same way; on a system without one,
// std::runtime_error without message is thrown. Window thread.
void browse(const QString& address);

// The desktop's browse service: true when the desktop took the address.
// An empty function removes the installed one. Returns the one replaced.
using DesktopBrowser = std::function<bool(const QUrl& url)>;
DesktopBrowser setDesktopBrowser(DesktopBrowser browser);

// A program and its arguments, started directly, never through a shell.
struct ExternalCommand {
    QString program;
    QStringList arguments;
};

// The fallback command: "rundll32" with "url.dll,FileProtocolHandler" and
// the address on Windows, "xdg-open" with the address on Linux; the address
// is always one argument of its own, blanks and quotes included. None on
// any other system.
std::optional<ExternalCommand> browserFallbackCommand(const QString& operatingSystemName, const QString& address);

// ---- the maker's web site ------------------------------------------------

// The root of the maker's web site: scheme and host of the feedback page
// (TextConstant::FEEDBACK_URL()) with the path "/".
QString makerWebSiteAddress();

// The time-out of the reachability check. The check runs on the window
// thread when the main window closes, so it must not hang.
inline constexpr int internetCheckTimeoutInMilliseconds = 5000;

// True when the maker's web site answers a GET of its root with a status
// below 400 (a redirection counts as an answer and is not followed) within
// the time-out. No network, unknown host, refused or broken connection, a
// status of 400 or above, the time-out and the lack of an application
// object all give false; nothing is logged. Waits in a local event loop
// that takes no user input.
bool internetIsAvailable();
bool internetIsAvailable(const QString& address, int timeoutInMilliseconds);

// ---- processes -----------------------------------------------------------

// The operating system's id of the running process. Throws
// std::runtime_error when it cannot be read.
qint32 currentApplicationProcessId();

// The ids of the other running processes whose program name is this
// process's (the other instances of the program), in the order the system
// lists them. The name and the ids come from "ps" (Linux) or "tasklist"
// (Windows), started with argument lists and bounded in time. A failure,
// and any other system, is logged ("An error occurred while trying to get
// the application process ids") and the ids found so far are returned.
QList<qint32> previousApplicationProcessIds();

// The steps of previousApplicationProcessIds over command output, apart
// for the tests.
namespace ProcessIds {

// The commands, as program and arguments.
ExternalCommand linuxNameCommand(qint32 processId);
ExternalCommand linuxIdsCommand(const QString& processName);
ExternalCommand windowsNameCommand(qint32 processId);
ExternalCommand windowsIdsCommand(const QString& processName);

// Linux: the first line. Windows: the first line holding the id's decimal
// text, up to its first white space. None when no line qualifies.
std::optional<QString> processName(const QStringList& lines, bool windows, qint32 processId);

// Appends to ids the ids of the lines other than processId, in order.
// Linux: every line, trimmed, is an integer (otherwise std::invalid_argument
// is thrown, the ids before it kept). Windows: a line that as a whole
// matches ".+?[0-9]+.+" gives the first of its blank-separated fields after
// the image name that is all digits (the PID column; a digit inside the
// image name is no id); other lines are skipped.
void collectOtherProcessIds(const QStringList& lines, bool windows, qint32 processId, QList<qint32>& ids);

// previousApplicationProcessIds for the named system.
QList<qint32> previousApplicationProcessIds(const QString& operatingSystemName);

} // namespace ProcessIds

} // namespace Utilities
