#pragma once

#include <chrono>
#include <functional>

// The pause of a discovery loop after socket failures: the first few
// failures in a row go straight on, every further one waits twice as long
// as the one before, up to a limit, so that a broken socket does not flood
// the log (and the crash reports that errors send). A success ends the run
// of failures. The wait ends early when `stopped` says so.
//
// One object per loop, used by its own thread only.
class FailureBackoff {
public:
    FailureBackoff(std::function<bool()> stopped, std::chrono::milliseconds firstPause = std::chrono::seconds(1),
                   std::chrono::milliseconds longestPause = std::chrono::minutes(1), int failuresWithoutPause = 3);

    // Counts a failure and waits as the run of failures asks.
    void failed();
    void succeeded();
    // The wait the next failure would cause.
    std::chrono::milliseconds nextPause() const;
    int consecutiveFailures() const { return m_failures; }

private:
    std::function<bool()> m_stopped;
    std::chrono::milliseconds m_firstPause;
    std::chrono::milliseconds m_longestPause;
    int m_failuresWithoutPause;
    int m_failures = 0;
};
