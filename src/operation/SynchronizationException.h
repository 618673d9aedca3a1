#pragma once

#include <exception>

// Why the offline synchronisation ended a run of its own accord. It is
// written to the log and never shown: the synchronisation has no user.
class SynchronizationException : public std::exception {
public:
    enum class Reason {
        LimitNotSpecified,             // a download search without a page size
        MaximumFailedAttemptsReached,  // the tenth failed attempt in a row
        Stopped,                       // the process is ending
    };

    explicit SynchronizationException(Reason reason) : m_reason(reason) {}

    Reason reason() const { return m_reason; }
    // "Limit has not been specified", "Maxiumum number of failed
    // synchronization attempts reached", "Synchronization stopped".
    const char* what() const noexcept override;

private:
    Reason m_reason;
};
