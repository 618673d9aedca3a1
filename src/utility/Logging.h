#pragma once

#include <QList>
#include <QString>

#include "utility/StoppableSink.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <exception>
#include <memory>
#include <optional>

// The program's logging. Every logger shares one set of sinks:
//   - the file "logs.log" in the working directory, "dd MMM yyyy HH:mm - message",
//     rolled at 4 MB into "logs.1.log.zip" (a new roll replaces it);
//   - the console, the message alone;
//   - every sink added later with addStoppableSink(); start-up adds the
//     crash-report sender (operation/SendingToServerAppender.h) this way,
//     which acts only on errors logged with a failure through
//     Logging::error, and only while the application object exists.
// Every level from debug up is written. Before any sink sees a message, the
// values of JSON members and key=value pairs whose name ends in "password",
// and every text marked with addSecret(), are replaced by "****".
//
// Every function may be called from any thread.
namespace Logging {

// The logger of Main, ApplicationUtilities, Utilities and AboutDialog.
inline constexpr const char* sharedLoggerName = "log";
// The logger that Qt's own messages go to.
inline constexpr const char* qtLoggerName = "qt";
// The statements of the SQL logging of the development stage.
inline constexpr const char* sqlLoggerName = "jdbc.sqlonly";

using Logger = std::shared_ptr<spdlog::logger>;

struct Options {
    QString fileName = QStringLiteral("logs.log");   // relative to the working directory at set-up
    qint64 maximumFileSize = 4 * 1024 * 1024;        // the file rolls once it has reached this size
    bool console = true;
};

// Sets up the sinks (the first call does; later calls keep that set-up and
// ignore their options) and routes Qt's own messages (qDebug ... qFatal)
// into the logger "qt". Under Qt Test this replaces the test library's
// message handler.
void initialize(const Options& options = Options());

// The logger of that name, created on first use over the shared sinks
// (setting the sinks up with the default options when nothing has yet).
// Hold it in a class-level static: `static const Logging::Logger log = Logging::logger("PatientDAO");`
Logger logger(const std::string& name);

// The logger "jdbc.sqlonly": to the console only, never to the file or an
// added sink.
Logger sqlLogger();

// An error with its failure attached: the file gets the message, the
// failure's type and text and the frames of this call's place; the
// crash-report sender turns it into a report. A null exception_ptr logs the
// message alone.
void error(spdlog::logger& logger, const QString& message, const std::exception& failure);
void error(spdlog::logger& logger, const QString& message, const std::exception_ptr& failure);
// An error without a failure: written, never reported.
void error(spdlog::logger& logger, const QString& message);

// Marks a text (a password, its stored form, a key) that must never reach a
// sink; each occurrence is written as "****". Empty texts are ignored.
void addSecret(const QString& secret);
void removeSecret(const QString& secret);
// The text as the sinks get it.
QString scrub(const QString& text);

// Adds the sink after those of the shared set-up (setting them up with the
// default options when nothing has yet); it gets every event from then on
// and shutdown() stops it.
void addStoppableSink(std::shared_ptr<StoppableSink> sink);

// Writes out what the sinks hold.
void flush();
// Stops the added sinks (a crash report in flight is abandoned) and
// flushes. Also run when the application object is destroyed.
void shutdown();
// The end of the logging, for the end of the process: shutdown(), then
// Qt's own messages go back to Qt's default handler (the console) and every
// later event of any logger reaches no sink, so that a thread or a static
// object that ends after this call never writes into a sink that the end of
// the process is destroying. Nothing reopens it.
void close();
// Whether close() has run.
bool closed();

// One frame of the call stack where an error was logged.
struct StackFrame {
    QString className;                 // the qualified scope of the function, or the module's name
    QString methodName;
    std::optional<QString> fileName;   // none when unknown
    int lineNumber = -1;               // negative when unknown, -2 for a native frame
    bool native = false;

    // "Class.method(File.cpp:12)", "(Native Method)", "(Unknown Source)",
    // "(File.cpp)" when only the line is missing.
    QString text() const;
};

// A failure attached to an error event.
struct LoggedFailure {
    QString className;                  // the failure's full type name
    std::optional<QString> message;     // none when its text is empty
    QList<StackFrame> frames;           // innermost first, at most 8
};

// The failure attached to the event being written on this thread, if any.
// For sinks.
const LoggedFailure* currentFailure();

// The file sink with its rolling, over the given file and threshold. The
// archive is the file's name with ".1" before its extension and ".zip"
// after ("logs.log" -> "logs.1.log.zip") and holds one entry, the rolled log
// under the archive's name without ".zip". An existing file is appended to.
spdlog::sink_ptr createRollingFileSink(const QString& fileName, qint64 maximumFileSize);

} // namespace Logging

// QString arguments in logger calls: log->info("Backup written to {}", path);
template <>
struct fmt::formatter<QString> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(const QString& text, FormatContext& context) const -> decltype(context.out())
    {
        const QByteArray utf8 = text.toUtf8();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), context);
    }
};
