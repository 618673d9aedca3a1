/*
 * Turns text keys into display text from the current bundle, marking a key visibly when no text is
 * found.
 */
#include "utility/ApplicationUtilities.h"

#include "bean/ApplicationState.h"

namespace ApplicationUtilities {

QString text(TextKey key)
{
    const QString name = value(key);
    // The shared pointer keeps this bundle alive until the lookup ends.
    const std::shared_ptr<const TextBundle> bundle = ApplicationState::textBundle();
    if (bundle) {
        if (std::optional<QString> found = bundle->find(name))
            return *found;
    }
    return QStringLiteral("!?") + name + QStringLiteral("!?");
}

std::optional<QString> text(std::optional<TextKey> key)
{
    if (!key)
        return std::nullopt;
    return text(*key);
}

} // namespace ApplicationUtilities
