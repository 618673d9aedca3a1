/*
 * Provides the monotonic clock as a wait on a condition variable that interrupt() cuts short, with
 * a mutex guarding the flag they share.
 */
#include "operation/SchedulerClock.h"

#include <condition_variable>
#include <mutex>

namespace {

class SteadyClock final : public SchedulerClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    bool sleepUntil(TimePoint deadline) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The flag is checked before any waiting, so an earlier interruption ends the call at
        // once.
        return !m_wake.wait_until(lock, deadline, [this] { return m_interrupted; });
    }

    void interrupt() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_interrupted = true;
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
};

} // namespace

std::shared_ptr<SchedulerClock> SchedulerClock::steady()
{
    return std::make_shared<SteadyClock>();
}
