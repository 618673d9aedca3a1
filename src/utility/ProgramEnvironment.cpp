#include "utility/ProgramEnvironment.h"

#include "utility/UTF8Control.h"

#include <QLocale>

#include <atomic>

namespace {
std::shared_ptr<const TextBundle> currentTextBundle;

std::atomic<bool>& standaloneModeMember()
{
    static std::atomic<bool> held{true};
    return held;
}
} // namespace

std::shared_ptr<const TextBundle> ProgramEnvironment::defaultTextBundle()
{
    // Read on first use; a local static is initialised exactly once even when
    // several threads ask at the same time (a failed read is retried on the
    // next call).
    static const std::shared_ptr<const TextBundle> english
        = UTF8Control::bundle(QStringLiteral("text"), QLocale(QLocale::English));
    return english;
}

std::shared_ptr<const TextBundle> ProgramEnvironment::textBundle()
{
    return std::atomic_load(&currentTextBundle);
}

void ProgramEnvironment::textBundle(std::shared_ptr<const TextBundle> bundle)
{
    std::atomic_store(&currentTextBundle, std::move(bundle));
}

bool ProgramEnvironment::standaloneMode()
{
    return standaloneModeMember().load();
}

void ProgramEnvironment::standaloneMode(bool value)
{
    standaloneModeMember().store(value);
}

bool ProgramEnvironment::developmentStage()
{
    return false;
}
