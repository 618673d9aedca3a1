/*
 * Catches whatever the save throws, calls the undo steps in collection order, then rethrows it.
 */
#include "userinterface/framework/RolledBackKeys.h"

void RolledBackKeys::run(const std::function<void()>& save) const
{
    try {
        save();
    } catch (...) {
        for (const std::function<void()>& undo : m_undo)
            undo();
        throw;
    }
}
