#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

// Items on their way from a producing thread to a consuming one, a few at
// most, so that the producer never runs far ahead in memory. Either side
// may end the hand-over: the producer when it has given everything (or
// failed, with the failure for the consumer to raise), the consumer when it
// stops taking, after which the producer's next push() says so.
template<typename Item>
class HandOverQueue {
public:
    explicit HandOverQueue(size_t maximumPending)
        : m_maximumPending(maximumPending)
    {
    }

    // On the producing thread: false once the consumer has stopped.
    bool push(Item&& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_items.size() < m_maximumPending; });
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    // On the producing thread, last: everything is given, or it failed.
    void finish(std::exception_ptr failure = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    // On the consuming thread: the next item, or none at the end or once
    // the producer failed.
    std::optional<Item> pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_finished || !m_items.empty(); });
        if (m_items.empty() || m_failure)
            return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_changed.notify_all();
        return item;
    }

    // On the consuming thread: it takes nothing more.
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

    // Once the producer has ended: its failure, if it failed.
    void raiseFailure() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    const size_t m_maximumPending;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    bool m_finished = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
};
