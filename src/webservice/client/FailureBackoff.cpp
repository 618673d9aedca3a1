/*
 * Counts failures in a row and makes the calling thread sleep for a pause that grows with them.
 * failed() asks nextPause() before it raises the count, so both see the same failure number.
 */
#include "webservice/client/FailureBackoff.h"

#include <algorithm>
#include <thread>

FailureBackoff::FailureBackoff(std::function<bool()> stopped, std::chrono::milliseconds firstPause,
                               std::chrono::milliseconds longestPause, int failuresWithoutPause)
    : m_stopped(std::move(stopped)), m_firstPause(firstPause), m_longestPause(longestPause),
      m_failuresWithoutPause(failuresWithoutPause)
{
}

std::chrono::milliseconds FailureBackoff::nextPause() const
{
    // With the defaults, failures 1 to 3 give no pause, the fourth 1 s, the fifth 2 s, the sixth 4
    // s; the tenth would give 64 s and is cut to 60 s.
    const int beyond = m_failures + 1 - m_failuresWithoutPause;
    if (beyond <= 0)
        return std::chrono::milliseconds(0);
    std::chrono::milliseconds pause = m_firstPause;
    for (int doubling = 1; doubling < beyond && pause < m_longestPause; ++doubling)
        pause *= 2;
    return std::min(pause, m_longestPause);
}

void FailureBackoff::failed()
{
    const std::chrono::milliseconds pause = nextPause();
    ++m_failures;
    const auto end = std::chrono::steady_clock::now() + pause;
    const std::chrono::milliseconds step(50);
    // Sleeps at most 50 ms at a time, so that a stop is noticed soon even within a long pause.
    while (std::chrono::steady_clock::now() < end && !(m_stopped && m_stopped()))
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, end - std::chrono::steady_clock::now()));
}

void FailureBackoff::succeeded()
{
    m_failures = 0;
}
