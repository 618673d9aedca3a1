#pragma once

#include "operation/SchedulerClock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Runs one task again and again on a worker thread of its own: first after
// firstDelay, then each time delayBetweenRuns after the end of the run
// before, so that runs never overlap and a long run pushes the next one
// back. Times are those of the clock.
//
// The task must not throw (nothing may leave the thread; an escaped
// exception is caught here, as a last guard, and the schedule goes on).
// Destroying the scheduler interrupts the clock, so that no further run
// starts, and waits for a run in progress to end: tasks that may run long
// watch stopRequested().
//
// The constructor and destructor belong to one owning thread; stopRequested()
// may be called from any thread.
class FixedDelayScheduler {
public:
    FixedDelayScheduler(std::shared_ptr<SchedulerClock> clock, std::chrono::milliseconds firstDelay,
                        std::chrono::milliseconds delayBetweenRuns, std::function<void()> task);
    ~FixedDelayScheduler();

    FixedDelayScheduler(const FixedDelayScheduler&) = delete;
    FixedDelayScheduler& operator=(const FixedDelayScheduler&) = delete;

    bool stopRequested() const;

private:
    void run();

    std::shared_ptr<SchedulerClock> m_clock;
    std::chrono::milliseconds m_firstDelay;
    std::chrono::milliseconds m_delayBetweenRuns;
    std::function<void()> m_task;
    std::atomic<bool> m_stopRequested{false};
    std::thread m_thread; // last: started once the members above exist
};
