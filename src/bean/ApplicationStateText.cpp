/*
 * Keeps the current text bundle in one shared pointer, loaded and stored atomically, so a reader's
 * copy outlives a replacement.
 */
#include "bean/ApplicationState.h"

#include <atomic>

namespace {
std::shared_ptr<const TextBundle> currentTextBundle;
}

std::shared_ptr<const TextBundle> ApplicationState::textBundle()
{
    return std::atomic_load(&currentTextBundle);
}

void ApplicationState::textBundle(std::shared_ptr<const TextBundle> bundle)
{
    std::atomic_store(&currentTextBundle, std::move(bundle));
}
