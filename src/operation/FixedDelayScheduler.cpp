/*
 * Runs a task in a loop on a worker thread that the constructor starts and the destructor ends.
 * The loop sleeps on the clock, runs the task and sleeps again, until the stop flag is set or a
 * sleep returns false.
 */
#include "operation/FixedDelayScheduler.h"

#include "utility/Logging.h"

#include <stdexcept>

namespace {

const Logging::Logger& logger()
{
    static const Logging::Logger log = Logging::logger("FixedDelayScheduler");
    return log;
}

} // namespace

FixedDelayScheduler::FixedDelayScheduler(std::shared_ptr<SchedulerClock> clock, std::chrono::milliseconds firstDelay,
                                         std::chrono::milliseconds delayBetweenRuns, std::function<void()> task)
    : m_clock(clock ? std::move(clock) : throw std::invalid_argument("A schedule needs a clock"))
    , m_firstDelay(firstDelay)
    , m_delayBetweenRuns(delayBetweenRuns)
    , m_task(std::move(task))
    , m_thread([this] { run(); })
{
}

FixedDelayScheduler::~FixedDelayScheduler()
{
    // The flag is set before the interrupt, so a worker that wakes or has just left its task finds
    // it at the loop test.
    m_stopRequested = true;
    m_clock->interrupt();
    if (m_thread.joinable())
        m_thread.join();
}

bool FixedDelayScheduler::stopRequested() const
{
    return m_stopRequested;
}

void FixedDelayScheduler::run()
{
    std::chrono::milliseconds delay = m_firstDelay;
    while (!m_stopRequested && m_clock->sleepUntil(m_clock->now() + delay)) {
        try {
            m_task();
        } catch (...) {
            Logging::error(*logger(), QStringLiteral("A scheduled task failed"), std::current_exception());
        }
        delay = m_delayBetweenRuns;
    }
}
