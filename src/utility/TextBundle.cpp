/*
 * Looks a key up through a chain of immutable bundles.
 */
#include "utility/TextBundle.h"

TextBundle::TextBundle(QHash<QString, QString> texts, QStringList keyOrder,
                       std::shared_ptr<const TextBundle> parent)
    : m_texts(std::move(texts))
    , m_keyOrder(std::move(keyOrder))
    , m_parent(std::move(parent))
{
}

std::optional<QString> TextBundle::find(const QString& key) const
{
    // The nearest bundle wins, even when its text is empty. Raw pointers are enough because each
    // bundle keeps its parent alive.
    for (const TextBundle* bundle = this; bundle != nullptr; bundle = bundle->m_parent.get()) {
        const auto found = bundle->m_texts.constFind(key);
        if (found != bundle->m_texts.constEnd())
            return *found;
    }
    return std::nullopt;
}
