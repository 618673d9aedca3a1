#pragma once

#include "utility/Logging.h"
#include "utility/StoppableSink.h"
#include "webservice/CrashReport.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// The sink that turns every error event carrying a failure into a
// CrashReport and posts it as JSON to "program/crash-report" under the
// maker's service address. Nothing is sent while no address is configured.
//
// log() runs on the thread that logged and only queues the report; the post
// happens on a thread of the sink's own (one at a time), with a time-out of
// 16 seconds without progress while connecting and while reading. The answer
// is ignored and nothing is retried. A failed post is logged as an error
// without a failure, and events logged on the sending thread are never
// reported, so a report cannot lead to another one. Reports queue up to a
// small bound; beyond it they are dropped.
class SendingToServerAppender final : public StoppableSink {
public:
    using AddressSource = std::function<std::optional<QString>()>;

    static constexpr int timeoutInMilliseconds = 16000;
    static constexpr int maximumQueuedReports = 16;
    // The configuration key of the maker's service address (no default).
    static const QString addressKey;

    SendingToServerAppender();
    ~SendingToServerAppender() override;

    void log(const spdlog::details::log_msg& message) override;
    void flush() override {}
    void set_pattern(const std::string&) override {}
    void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

    // The report for a failure, filled as it is sent.
    static CrashReport crashReport(const Logging::LoggedFailure& failure);
    // The report's address under a service base address ("https://host/base"
    // or ".../base/"); an invalid address when the base is not http or https.
    static QUrl reportUrl(const QString& baseAddress);

    // Where the service address is read from, once per report, on the
    // sending thread: by default the configuration (addressKey); a blank or
    // missing value means no address.
    static void addressSource(AddressSource source);
    static std::optional<QString> configuredAddress();

    // Reports queued or in flight.
    int pendingReports() const;
    // Abandons queued reports and aborts the one in flight; returns once the
    // sending thread is idle. Later reports are sent again.
    void stop() override;

    // The queue and sending thread, shared with the posts in flight.
    struct State;

private:
    void queue(QByteArray body);
    std::shared_ptr<State> m_state;
};

namespace Logging {
// The program's crash-report sink: created on the first call and added to
// the shared sinks (Logging::addStoppableSink); start-up makes that call
// right after Logging::initialize(). Any thread.
std::shared_ptr<SendingToServerAppender> sendingToServerAppender();
} // namespace Logging
