#pragma once

#include "utility/TextBundle.h"

#include <memory>

// The process-wide plain values that the vocabulary below the application
// state reads: the mode, the stage and the text bundles. ApplicationState
// forwards its accessors of these here, so that enumerations and their
// labels need nothing above the foundation.
//
// Threads: any thread may call any function; each value is replaced whole.
class ProgramEnvironment {
public:
    ProgramEnvironment() = delete;

    static std::shared_ptr<const TextBundle> defaultTextBundle(); // English; read once, never replaced
    static std::shared_ptr<const TextBundle> textBundle();        // none until the first load
    static void textBundle(std::shared_ptr<const TextBundle> bundle);

    static bool standaloneMode(); // true on the main computer
    static void standaloneMode(bool value);
    static bool developmentStage();
};
