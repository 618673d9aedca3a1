#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Items on their way from a producer, on a thread of its own, to the
// consuming thread that owns the queue, a few at most, so that the producer
// never runs far ahead in memory. The producer's end (or failure, which the
// consumer raises) ends the items; the queue's end, however the consumer
// leaves, stops the producer at its next give() and waits for it.
template<typename Item>
class HandOverQueue {
public:
    explicit HandOverQueue(size_t maximumPending)
        : m_maximumPending(maximumPending)
    {
    }
    ~HandOverQueue()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            m_changed.notify_all();
        }
        if (m_producer.joinable())
            m_producer.join();
    }
    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    // Runs produce on a thread of its own, once. It hands its items over
    // with give(); whatever it throws is the consumer's failure.
    void startProducer(std::function<void()> produce)
    {
        m_producer = std::thread([this, produce = std::move(produce)] {
            try {
                produce();
                finish(nullptr);
            } catch (const Stopped&) {
                finish(nullptr);
            } catch (...) {
                finish(std::current_exception());
            }
        });
    }

    // In the producer: waits for room; once the queue is ending, leaves the
    // producer instead (by an exception that the queue catches).
    void give(Item&& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped || m_items.size() < m_maximumPending; });
        if (m_stopped)
            throw Stopped();
        m_items.push_back(std::move(item));
        m_changed.notify_all();
    }

    // On the consuming thread: the next item, or none once the producer has
    // ended or failed.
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

    // After pop() gave none: the producer's failure, if it failed.
    void raiseFailure() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    struct Stopped {};

    void finish(std::exception_ptr failure)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    const size_t m_maximumPending;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    bool m_finished = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::thread m_producer;
};
