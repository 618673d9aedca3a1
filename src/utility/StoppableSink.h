#pragma once

#include <spdlog/sinks/sink.h>

// A sink with work of its own in flight (a report being posted) that
// Logging::shutdown() stops before the last flush. Logging owns this
// interface so that such a sink is added by the code that starts the
// program (Logging::addStoppableSink) and Logging needs to know nothing of it.
class StoppableSink : public spdlog::sinks::sink {
public:
    // Abandons queued work and returns once none is in flight; work handed
    // over later is done again. Any thread.
    virtual void stop() = 0;
};
