#pragma once

#include <chrono>
#include <memory>

// The time that a schedule waits by, apart so that tests can run an hourly
// schedule in an instant: they hand in a clock of their own whose time they
// move on.
//
// A clock serves one schedule: sleepUntil() runs on the schedule's thread,
// interrupt() on any thread.
class SchedulerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~SchedulerClock() = default;

    virtual TimePoint now() const = 0;
    // Blocks until now() has reached the deadline (true) or until
    // interrupt() has been called (false); once interrupted, every later
    // call returns false at once.
    virtual bool sleepUntil(TimePoint deadline) = 0;
    virtual void interrupt() = 0;

    // The system's monotonic clock, unaffected by changes of the wall time.
    static std::shared_ptr<SchedulerClock> steady();
};
