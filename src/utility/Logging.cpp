/*
 * Routes the program's log events through one sink that masks passwords and registered secrets
 * before it passes them to a rolling log file, an optional console and sinks added later. The
 * first call that needs the shared setup builds it, so initialize() has to run before any logger
 * is asked for if its options are to count. An event with an exception is first turned into text
 * with the exception's type, message and stack frames, while a thread-local pointer shows the same
 * data to the sinks. At the end, close() stops the added sinks, flushes, and then shuts the way to
 * the sinks for good.
 */
#include "utility/Logging.h"


#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1StringView>
#include <QRegularExpression>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <spdlog/details/file_helper.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace Logging {

namespace {

constexpr int maximumFrames = 8;
const QString mask = QStringLiteral("****");

// Set only while Logging::error hands an event with a failure to the sinks.
thread_local const LoggedFailure* t_failure = nullptr;
// Set while this thread is inside the sinks: an event raised from there (a
// Qt warning of the zip library, say) is dropped rather than deadlocking.
thread_local bool t_writing = false;
// Set by close(): from then on no event reaches a sink.
std::atomic<bool> g_closed{false};

// Publishes a failure to this thread's sinks for the lifetime of the object. Putting back the
// previous pointer instead of null keeps an outer scope intact when scopes nest. The failure
// pointed to must outlive the scope.
class FailureScope {
public:
    explicit FailureScope(const LoggedFailure* failure) : m_previous(t_failure) { t_failure = failure; }
    ~FailureScope() { t_failure = m_previous; }
    FailureScope(const FailureScope&) = delete;
    FailureScope& operator=(const FailureScope&) = delete;

private:
    const LoggedFailure* m_previous;
};

// ---- secrets -------------------------------------------------------------

struct Secret {
    QString text;
    // The same secret in UTF-8, so that needsScrubbing() can search the raw payload without
    // converting it.
    QByteArray utf8;
};

// The list is replaced, not edited: addSecret() and removeSecret() build a copy and swap the
// pointer under the mutex. A reader that took the old pointer can go on using it without a lock.
struct SecretRegistry {
    std::mutex mutex;
    std::shared_ptr<const QList<Secret>> secrets = std::make_shared<const QList<Secret>>();
};

// A function-local static is built on first use, so secrets can be registered even from another
// file's static initialisation.
SecretRegistry& secretRegistry()
{
    static SecretRegistry registry;
    return registry;
}

// Holds the lock only while the pointer is copied; searching and replacing then run on a list that
// no longer changes.
std::shared_ptr<const QList<Secret>> currentSecrets()
{
    SecretRegistry& registry = secretRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.secrets;
}

bool mentionsPassword(QLatin1StringView text)
{
    return text.contains(QLatin1StringView("password"), Qt::CaseInsensitive);
}

// Masks by name first, then by value. For example, {"newPassword": "ab"} becomes {"newPassword":
// "****"} and password=ab&user=x becomes password=****&user=x. The value pattern for JSON steps
// over escaped characters, so a \" inside the value does not end it early.
QString scrubWith(QString text, const QList<Secret>& secrets)
{
    if (text.contains(QLatin1StringView("password"), Qt::CaseInsensitive)) {
        // A JSON member whose name ends in "password" ("password",
        // "newPassword", "synchronizationPassword"), and the same as key=value.
        static const QRegularExpression jsonMember(
            QStringLiteral(R"re(("[^"\\]*password"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression keyValue(
            QStringLiteral(R"re((\b\w*password\s*=\s*)[^\s&,;]+)re"),
            QRegularExpression::CaseInsensitiveOption);
        text.replace(jsonMember, QStringLiteral("\\1\"") + mask + QStringLiteral("\""));
        text.replace(keyValue, QStringLiteral("\\1") + mask);
    }
    // Relies on the list order, longest first, which addSecret() sets up.
    for (const Secret& secret : secrets)
        text.replace(secret.text, mask);
    return text;
}

// A cheap test on the raw bytes that spares most lines the conversion to QString and back. It has
// to say true wherever scrubWith() could change something: a new masking rule there needs its
// counterpart here, or the sinks get the text unmasked.
bool needsScrubbing(std::string_view payload, const QList<Secret>& secrets)
{
    if (mentionsPassword(QLatin1StringView(payload.data(), static_cast<qsizetype>(payload.size()))))
        return true;
    for (const Secret& secret : secrets) {
        if (payload.find(std::string_view(secret.utf8.constData(), static_cast<size_t>(secret.utf8.size())))
            != std::string_view::npos)
            return true;
    }
    return false;
}

// ---- stack frames --------------------------------------------------------

QString demangled(const char* name)
{
    if (name == nullptr)
        return QString();
    int status = 0;
    // With a null buffer the function allocates the result with malloc, hence the free() below. A
    // name that is not a mangled C++ one, such as main, gives a non-zero status and is returned as
    // it is.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr)
        return QString::fromLatin1(name);
    const QString result = QString::fromLatin1(readable);
    std::free(readable);
    return result;
}

// "ns::Type::method(int) const" -> "ns::Type::method"; "operator()" stays whole.
QString withoutParameters(const QString& name)
{
    // Starts from the last closing bracket and walks back to its partner, so a trailing "const"
    // falls away too. "X::operator()(int)" is cut at the bracket before "int" and leaves
    // "X::operator()".
    const qsizetype end = name.lastIndexOf(QLatin1Char(')'));
    if (end < 0)
        return name;
    int depth = 0;
    for (qsizetype index = end; index >= 0; --index) {
        if (name.at(index) == QLatin1Char(')')) {
            ++depth;
        } else if (name.at(index) == QLatin1Char('(')) {
            if (--depth == 0)
                return name.left(index);
        }
    }
    return name;
}

// Splits at the last "::" outside template arguments and brackets.
void splitQualifiedName(const QString& name, const QString& moduleName, StackFrame& frame)
{
    // Walking backwards, closing brackets raise the depth and opening ones lower it, so the "::"
    // in "f<a::b>" is passed over. In "ns::Type::method" the scan stops at index 9, the second
    // colon: left(8) is "ns::Type" and mid(10) is "method".
    int depth = 0;
    for (qsizetype index = name.size() - 1; index > 0; --index) {
        const QChar character = name.at(index);
        if (character == QLatin1Char('>') || character == QLatin1Char(')') || character == QLatin1Char('}'))
            ++depth;
        else if (character == QLatin1Char('<') || character == QLatin1Char('(') || character == QLatin1Char('{'))
            --depth;
        else if (depth == 0 && character == QLatin1Char(':') && name.at(index - 1) == QLatin1Char(':')) {
            frame.className = name.left(index - 1);
            frame.methodName = name.mid(index + 1);
            return;
        }
    }
    // A name without a scope, such as a C function, gets the module's file name in place of a
    // class.
    frame.className = moduleName;
    frame.methodName = name;
}

StackFrame frameAt(void* returnAddress)
{
    StackFrame frame;
    // The return address may be the first byte after the function; step back
    // into the call instruction to name the right one.
    void* inside = static_cast<char*>(returnAddress) - 1;
    Dl_info info{};
    // Zero means that the address lies in no loaded module, so the bare address is all that can be
    // shown.
    if (dladdr(inside, &info) == 0) {
        frame.className = QStringLiteral("?");
        frame.methodName = QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(returnAddress), 16);
        return frame;
    }
    const QString moduleName = info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                              : QStringLiteral("?");
    if (info.dli_sname != nullptr) {
        splitQualifiedName(withoutParameters(demangled(info.dli_sname)), moduleName, frame);
    } else {
        // Without exported symbols: the offset in the module, which addr2line resolves.
        const quintptr offset = reinterpret_cast<quintptr>(inside) - reinterpret_cast<quintptr>(info.dli_fbase);
        frame.className = moduleName;
        frame.methodName = QStringLiteral("0x") + QString::number(offset, 16);
    }
    return frame;
}

// The frames of the caller of the function that calls this one, innermost
// first. Both must stay real calls, hence noinline here and at the callers.
__attribute__((noinline)) QList<StackFrame> captureFrames()
{
    // Entry 0 is this function and entry 1 the error() overload, so entry 2 is the first frame
    // worth showing. Another function between the two would need a higher number here. The array
    // has 8 + 2 places, which leaves at most 8 reported frames.
    constexpr int skipped = 2; // this function and the Logging::error overload
    void* addresses[maximumFrames + skipped];
    const int count = backtrace(addresses, maximumFrames + skipped);
    QList<StackFrame> frames;
    for (int index = skipped; index < count; ++index)
        frames.append(frameAt(addresses[index]));
    return frames;
}

LoggedFailure describe(const std::exception& failure)
{
    LoggedFailure described;
    // typeid on a reference to a polymorphic type gives the type of the object itself, so a
    // derived exception appears under its own name.
    described.className = demangled(typeid(failure).name());
    const char* text = failure.what();
    // An empty text leaves the message unset, and eventText() then writes the type without a colon
    // after it.
    if (text != nullptr && *text != '\0')
        described.message = QString::fromUtf8(text);
    return described;
}

// Throws the exception again to learn its type. The pointer must not be null; error() tests that
// before it calls.
LoggedFailure describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& caught) {
        return describe(caught);
    } catch (...) {
        LoggedFailure described;
        // Gives the type of the exception being handled, so it works only inside this handler. For
        // a thrown int the class name is "int".
        const std::type_info* type = abi::__cxa_current_exception_type();
        described.className = type ? demangled(type->name()) : QStringLiteral("unknown");
        return described;
    }
}

// The text for the file and console: the message, then the failure as its
// type and text, then the frames.
QString eventText(const QString& message, const LoggedFailure& failure)
{
    QString text = message;
    text += QLatin1Char('\n') + failure.className;
    if (failure.message)
        text += QStringLiteral(": ") + *failure.message;
    for (const StackFrame& frame : failure.frames)
        text += QStringLiteral("\n\tat ") + frame.text();
    return text;
}

void write(spdlog::logger& logger, spdlog::level::level_enum level, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Passes the text as a finished message and not as a format string, so braces in it are not
    // taken for placeholders. The payload is a view into utf8, which must live until the call
    // returns.
    logger.log(level, spdlog::string_view_t(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// Takes the failure by value so that it stays alive in this frame while the sinks may read it
// through currentFailure().
void writeFailure(spdlog::logger& logger, const QString& message, LoggedFailure failure)
{
    FailureScope scope(&failure);
    write(logger, spdlog::level::err, eventText(message, failure));
}

// ---- sinks ---------------------------------------------------------------

std::string fileNameOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Packs the file into a new archive beside it and only then puts the archive
// in place of the previous one, so that a failed pack leaves that one whole.
bool archive(const QString& source, const QString& archivePath, const QString& entryName)
{
    const QString partial = archivePath + QStringLiteral(".part");
    // Clears away what an interrupted run may have left under this name.
    QFile::remove(partial);
    bool written = false;
    {
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly))
            return false;
        QuaZip zip(partial);
        if (zip.open(QuaZip::mdCreate)) {
            QuaZipFile output(&zip);
            if (output.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName, source))) {
                written = true;
                char buffer[64 * 1024];
                while (written && !input.atEnd()) {
                    const qint64 count = input.read(buffer, sizeof buffer);
                    // A read error gives -1 and a short write gives fewer bytes than asked; either
                    // ends the loop and counts as a failed pack.
                    written = count >= 0 && output.write(buffer, count) == count;
                }
                output.close();
                // The error is asked for after close(), because closing still writes the rest of
                // the compressed data. The same holds for the archive below, whose directory is
                // written when it closes.
                written = written && output.getZipError() == ZIP_OK;
            }
            zip.close();
            written = written && zip.getZipError() == ZIP_OK;
        }
    }
    if (written) {
        std::error_code failure;
        // Replaces an existing archive in one step, which QFile::rename() would refuse to do. The
        // block above has ended by now, so both files are closed.
        std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                                std::filesystem::path(archivePath.toStdU16String()), failure);
        written = !failure;
    }
    if (!written)
        QFile::remove(partial);
    return written;
}

// Writes lines to one file and, once it is full, packs it into one archive beside it. Each
// successful roll replaces the archive before it, so the log on disk is the current file and the
// one before. The base class holds its mutex around sink_it_() and flush_(), so the private
// methods need no lock of their own.
class RollingZipFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    RollingZipFileSink(const QString& fileName, qint64 maximumFileSize)
        : spdlog::sinks::base_sink<std::mutex>(std::make_unique<spdlog::pattern_formatter>("%d %b %Y %H:%M - %v")),
          m_path(QFileInfo(fileName).absoluteFilePath()),
          m_maximumFileSize(std::max<qint64>(1, maximumFileSize))
    {
        // For "program.log" the entry is "program.1.log" and the archive "program.1.log.zip";
        // without a suffix they are "program.1" and "program.1.zip".
        const QFileInfo file(m_path);
        const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
        const QString rolledName = file.completeBaseName() + QStringLiteral(".1") + suffix;
        m_entryName = rolledName;
        m_archivePath = file.dir().filePath(rolledName + QStringLiteral(".zip"));
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        if (!m_open && !tryOpen())
            return;
        // Tested before the write, so an event is never split between two files; the file may pass
        // the limit by the length of its last event.
        if (m_size >= m_rollAt)
            roll();
        spdlog::memory_buf_t formatted;
        formatter_->format(message, formatted);
        m_file.write(formatted);
        m_file.flush();
        m_size += static_cast<qint64>(formatted.size());
    }

    void flush_() override
    {
        if (m_open)
            m_file.flush();
    }

private:
    // A folder without write access must not cost every line the opening's
    // retries: after a failure the file is tried again a minute later, and
    // the lines in between are lost for the file (the console still has them).
    bool tryOpen()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_openFailed && now < m_nextOpenAttempt)
            return false;
        try {
            open(false);
            m_openFailed = false;
            return true;
        } catch (const std::exception& failure) {
            m_openFailed = true;
            m_nextOpenAttempt = now + std::chrono::minutes(1);
            std::fprintf(stderr, "The log file cannot be opened: %s\n", failure.what());
            return false;
        }
    }

    // Appends to what an earlier run left; a file already past the size
    // rolls before the first new line.
    void open(bool truncate)
    {
        m_file.open(fileNameOf(m_path), truncate);
        m_open = true;
        m_size = static_cast<qint64>(m_file.size());
        m_rollAt = m_maximumFileSize;
    }

    void roll()
    {
        m_file.close();
        // Set before the steps that can throw. If the reopening below fails, the exception goes up
        // to ProgramSink, and the next event goes through tryOpen() instead of writing to a closed
        // file.
        m_open = false;
        const bool archived = archive(m_path, m_archivePath, m_entryName);
        // Empties the file only when its content is in the archive; otherwise it is opened for
        // appending.
        open(archived);
        if (!archived) {
            // Keep writing to the full file rather than losing it; try again
            // one threshold later instead of at every line.
            m_rollAt = m_size + m_maximumFileSize;
            std::fprintf(stderr, "The log file could not be archived into %s\n",
                         QFile::encodeName(m_archivePath).constData());
        }
    }

    const QString m_path;
    const qint64 m_maximumFileSize;
    QString m_archivePath;
    QString m_entryName;
    spdlog::details::file_helper m_file;
    bool m_open = false;
    bool m_openFailed = false;
    std::chrono::steady_clock::time_point m_nextOpenAttempt;
    qint64 m_size = 0;
    qint64 m_rollAt = 0;
};

// The one sink every logger holds: takes secrets out, then hands the event
// to the file, the console and the added sinks (the crash-report sender) in that order.
class ProgramSink final : public spdlog::sinks::sink {
public:
    void add(spdlog::sink_ptr sink)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sinks.push_back(std::move(sink));
    }

    void log(const spdlog::details::log_msg& message) override
    {
        if (t_writing || g_closed.load())
            return;
        t_writing = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Takes the registry's mutex while m_mutex is held. The functions that change the
            // registry must therefore not log while they hold its mutex.
            const std::shared_ptr<const QList<Secret>> secrets = currentSecrets();
            std::string scrubbed;
            // A shallow copy whose payload is only a view. The masked text lives in scrubbed,
            // declared outside the if so that it lasts through the loop over the sinks.
            spdlog::details::log_msg clean = message;
            if (needsScrubbing(std::string_view(message.payload.data(), message.payload.size()), *secrets)) {
                const QString text = QString::fromUtf8(message.payload.data(), static_cast<qsizetype>(message.payload.size()));
                scrubbed = scrubWith(text, *secrets).toStdString();
                clean.payload = spdlog::string_view_t(scrubbed.data(), scrubbed.size());
            }
            for (const spdlog::sink_ptr& sink : m_sinks) {
                if (!sink->should_log(clean.level))
                    continue;
                // One failing sink must not keep the event from those after it. The report goes to
                // stderr because an event logged here would be dropped.
                try {
                    sink->log(clean);
                } catch (const std::exception& failure) {
                    std::fprintf(stderr, "Logging failed: %s\n", failure.what());
                }
            }
        }
        t_writing = false;
    }

    void flush() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const spdlog::sink_ptr& sink : m_sinks) {
            try {
                sink->flush();
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "Logging failed: %s\n", failure.what());
            }
        }
    }

    // Each sink keeps its own fixed pattern.
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

private:
    std::mutex m_mutex;
    std::vector<spdlog::sink_ptr> m_sinks;
};

// ---- set-up --------------------------------------------------------------

struct Setup {
    std::shared_ptr<ProgramSink> root;
    // Holds at most the console, so SQL statements never reach the file or an added sink. Without
    // a console it has no sinks and they are discarded.
    std::shared_ptr<ProgramSink> consoleOnly;
    std::mutex loggersMutex;
    std::mutex stoppableMutex;
    std::vector<std::shared_ptr<StoppableSink>> stoppable;
};

Logger createLogger(const std::string& name, const std::shared_ptr<ProgramSink>& root)
{
    Logger created = std::make_shared<spdlog::logger>(name, root);
    // A new spdlog logger starts at info, which would drop debug events before they reach a sink.
    created->set_level(spdlog::level::debug);
    return created;
}

// Only the first call's options are used; later calls get the existing setup whatever they pass.
// The code inside call_once must not call logger() or setup(), as that would wait for itself.
Setup& setup(const Options& options)
{
    static Setup instance;
    static std::once_flag once;
    std::call_once(once, [&options] {
        auto root = std::make_shared<ProgramSink>();
        auto consoleOnly = std::make_shared<ProgramSink>();
        root->add(createRollingFileSink(options.fileName, options.maximumFileSize));
        if (options.console) {
            auto console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
            console->set_pattern("%v");
            root->add(console);
            // Both program sinks share this console sink but have separate mutexes, so it must be
            // the variant that locks for itself.
            consoleOnly->add(console);
        }
        instance.root = root;
        instance.consoleOnly = consoleOnly;
        // spdlog's own default logger writes where everything else does.
        Logger shared = createLogger(sharedLoggerName, root);
        // This also registers the logger under its name, so logger(sharedLoggerName) finds it
        // instead of creating a second one.
        spdlog::set_default_logger(shared);
    });
    return instance;
}

void routeQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // A message raised while the process ends (a worker thread's last
    // warning) may come after the logger below has been destroyed.
    if (g_closed.load()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    static const Logger qtLogger = logger(qtLoggerName);
    spdlog::level::level_enum level = spdlog::level::debug;
    switch (type) {
    case QtDebugMsg:
        level = spdlog::level::debug;
        break;
    case QtInfoMsg:
        level = spdlog::level::info;
        break;
    case QtWarningMsg:
        level = spdlog::level::warn;
        break;
    case QtCriticalMsg:
        level = spdlog::level::err;
        break;
    case QtFatalMsg:
        level = spdlog::level::critical;
        break;
    }
    write(*qtLogger, level, text);
    // Qt aborts right after a fatal message.
    if (type == QtFatalMsg)
        qtLogger->flush();
}

} // namespace

QString StackFrame::text() const
{
    QString place;
    if (native)
        place = QStringLiteral("Native Method");
    else if (!fileName)
        place = QStringLiteral("Unknown Source");
    else if (lineNumber < 0)
        place = *fileName;
    else
        place = *fileName + QLatin1Char(':') + QString::number(lineNumber);
    return className + QLatin1Char('.') + methodName + QLatin1Char('(') + place + QLatin1Char(')');
}

void initialize(const Options& options)
{
    setup(options);
    static std::once_flag handlerOnce;
    // Installed after setup(), because the handler itself calls logger(), which would otherwise
    // build the setup with default options.
    std::call_once(handlerOnce, [] { qInstallMessageHandler(routeQtMessage); });
}

Logger logger(const std::string& name)
{
    Setup& shared = setup(Options());
    // Covers both the lookup and the registration: spdlog throws when a name is registered twice,
    // which two threads asking for the same new name could cause.
    std::lock_guard<std::mutex> lock(shared.loggersMutex);
    if (Logger existing = spdlog::get(name))
        return existing;
    Logger created = createLogger(name, name == sqlLoggerName ? shared.consoleOnly : shared.root);
    spdlog::register_logger(created);
    return created;
}

Logger sqlLogger()
{
    return logger(sqlLoggerName);
}

void addStoppableSink(std::shared_ptr<StoppableSink> sink)
{
    Setup& shared = setup(Options());
    {
        // Listed before it is attached, so a sink that can receive events is already among those
        // shutdown() stops. Loggers made earlier share the root and start feeding the new sink
        // too.
        std::lock_guard<std::mutex> lock(shared.stoppableMutex);
        shared.stoppable.push_back(sink);
    }
    shared.root->add(std::move(sink));
}

__attribute__((noinline)) void error(spdlog::logger& logger, const QString& message, const std::exception& failure)
{
    LoggedFailure described = describe(failure);
    // Must be called directly from here, as captureFrames() skips exactly this function. The
    // frames show where the failure was logged, not where it was thrown.
    described.frames = captureFrames();
    writeFailure(logger, message, std::move(described));
}

__attribute__((noinline)) void error(spdlog::logger& logger, const QString& message, const std::exception_ptr& failure)
{
    // A null pointer cannot be thrown again, so only the message is written, without frames.
    if (!failure) {
        write(logger, spdlog::level::err, message);
        return;
    }
    LoggedFailure described = describe(failure);
    described.frames = captureFrames();
    writeFailure(logger, message, std::move(described));
}

void error(spdlog::logger& logger, const QString& message)
{
    write(logger, spdlog::level::err, message);
}

// Null except while error() passes a failure to the sinks on this same thread. The pointer ends
// with that call, so a sink that works later or on another thread has to copy what it needs.
const LoggedFailure* currentFailure()
{
    return t_failure;
}

void addSecret(const QString& secret)
{
    // An empty text would be found in every payload, and replacing it would put the mask between
    // all characters.
    if (secret.isEmpty())
        return;
    SecretRegistry& registry = secretRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const Secret& known : *registry.secrets) {
        if (known.text == secret)
            return;
    }
    auto updated = std::make_shared<QList<Secret>>(*registry.secrets);
    // Longer secrets first, so that one holding another is masked whole.
    updated->append(Secret{secret, secret.toUtf8()});
    // With "abc" ahead of "abcdef", the longer one would come out as "****def".
    std::stable_sort(updated->begin(), updated->end(),
                     [](const Secret& left, const Secret& right) { return left.text.size() > right.text.size(); });
    registry.secrets = std::move(updated);
}

// A secret is held once however often it was added, so a single removal ends its masking. An event
// that already took the old list is still masked with it.
void removeSecret(const QString& secret)
{
    SecretRegistry& registry = secretRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto updated = std::make_shared<QList<Secret>>(*registry.secrets);
    updated->removeIf([&secret](const Secret& known) { return known.text == secret; });
    registry.secrets = std::move(updated);
}

QString scrub(const QString& text)
{
    return scrubWith(text, *currentSecrets());
}

void flush()
{
    if (std::shared_ptr<ProgramSink> root = setup(Options()).root)
        root->flush();
}

void shutdown()
{
    Setup& shared = setup(Options());
    std::vector<std::shared_ptr<StoppableSink>> stoppable;
    {
        std::lock_guard<std::mutex> lock(shared.stoppableMutex);
        // Copied so that stop() runs without the lock; a sink may then take its time or log while
        // it stops.
        stoppable = shared.stoppable;
    }
    // Stopped before the flush, so that what the sinks log while stopping is written out too.
    // Nothing remembers that this has run: after shutdown() a later close() calls stop() on the
    // same sinks again.
    for (const std::shared_ptr<StoppableSink>& sink : stoppable)
        sink->stop();
    if (shared.root)
        shared.root->flush();
}

// The order matters: events raised while the sinks stop still get through, and only then is the
// flag set. Nothing clears it again. A Qt message already on its way to the handler then goes to
// stderr.
void close()
{
    shutdown();
    g_closed.store(true);
    qInstallMessageHandler(nullptr);
}

bool closed()
{
    return g_closed.load();
}

spdlog::sink_ptr createRollingFileSink(const QString& fileName, qint64 maximumFileSize)
{
    return std::make_shared<RollingZipFileSink>(fileName, maximumFileSize);
}

} // namespace Logging
