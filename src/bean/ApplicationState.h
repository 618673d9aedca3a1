#pragma once

#include "utility/TextBundle.h"

#include <memory>

// The application-wide state. Every piece is replaced whole: readers take a
// snapshot (a shared pointer or a copy) and never hold a lock while they use it.
class ApplicationState {
public:
    ApplicationState() = delete;

    // The English bundle, read once on first use and never replaced.
    static std::shared_ptr<const TextBundle> defaultTextBundle();
    // The bundle of the current language; none until the first load.
    static std::shared_ptr<const TextBundle> textBundle();
    static void textBundle(std::shared_ptr<const TextBundle> bundle);
};
