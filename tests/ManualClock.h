#pragma once

// A clock for the schedules' tests (SchedulerClock), moved on by hand.

#include "operation/SchedulerClock.h"

#include <QList>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Its time starts at the steady clock's epoch and moves only by advance();
// a sleeper wakes when the time has reached its deadline.
class ManualClock final : public SchedulerClock {
public:
    TimePoint now() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }

    bool sleepUntil(TimePoint deadline) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_sleepers;
        m_deadlines.append(deadline);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_interrupted || m_now >= deadline; });
        --m_sleepers;
        m_changed.notify_all();
        return !m_interrupted;
    }

    void interrupt() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted = true;
        m_changed.notify_all();
    }

    void advance(std::chrono::milliseconds duration)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now += duration;
        m_changed.notify_all();
    }

    // Waits (ten seconds at most) until this many sleeps have begun in all
    // and one is going on; false when that did not happen.
    bool waitForSleeps(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_deadlines.size() >= count && m_sleepers > 0; });
    }

    // Since the clock's start: when each sleep was to end.
    QList<std::chrono::milliseconds> deadlines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<std::chrono::milliseconds> list;
        for (const TimePoint& deadline : m_deadlines)
            list.append(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TimePoint()));
        return list;
    }
    int sleepers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleepers;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    TimePoint m_now{};
    QList<TimePoint> m_deadlines;
    int m_sleepers = 0;
    bool m_interrupted = false;
};

