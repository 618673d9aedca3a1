/*
 * Maps the stored reason to a string literal, so what() neither allocates nor throws.
 */
#include "operation/SynchronizationException.h"

const char* SynchronizationException::what() const noexcept
{
    switch (m_reason) {
    case Reason::LimitNotSpecified:
        return "Limit has not been specified";
    case Reason::MaximumFailedAttemptsReached:
        return "Maxiumum number of failed synchronization attempts reached";
    case Reason::Stopped:
        return "Synchronization stopped";
    }
    // Reached only by a value outside the enumerators above.
    return "Synchronization failed";
}
