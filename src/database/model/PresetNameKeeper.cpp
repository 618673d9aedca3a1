/*
 * Decides whether a record's kept preset name still fits its preset id. m_owner holds the id the
 * name belongs to; none means it is not yet tied to an id. resolve() may clear or fill the name,
 * while current() changes nothing.
 */
#include "database/model/PresetNameKeeper.h"

#include "database/model/Preset.h"

void PresetNameKeeper::dropWhenStale(const std::optional<qint64>& presetId, std::optional<QString>& name) const
{
    if (!name) {
        m_owner.reset();
        return;
    }
    if (!m_owner) {
        m_owner = presetId;
        return;
    }
    // With a name kept for 3 and an id that is now 5, both are cleared, so resolve() goes on to
    // search the presets for 5.
    if (m_owner != presetId) {
        name.reset();
        m_owner.reset();
    }
}

std::optional<QString> PresetNameKeeper::resolve(const std::optional<qint64>& presetId, std::optional<QString>& name,
                                                 const std::shared_ptr<PresetList>& presets) const
{
    if (!presetId) {
        name.reset();
        m_owner.reset();
        return QString();
    }
    dropWhenStale(presetId, name);
    if (name)
        return name;
    if (presets) {
        // The walk goes to the end: with several matches the last one wins.
        for (const std::shared_ptr<Preset>& preset : *presets) {
            if (preset && preset->presetId == presetId)
                name = preset->name;
        }
    }
    if (name)
        m_owner = presetId;
    return name;
}

std::optional<QString> PresetNameKeeper::current(const std::optional<qint64>& presetId,
                                                 const std::optional<QString>& name) const
{
    // A name without an owner passes, since no id contradicts it.
    if (name && m_owner && m_owner != presetId)
        return std::nullopt;
    return name;
}
