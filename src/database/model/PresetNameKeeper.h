#pragma once

#include "bean/ApplicationState.h"
#include "database/model/RecordDescriptor.h"

#include <QString>

#include <memory>
#include <optional>

// Keeps a record's not-stored preset name (the name of the preset the record
// names by id) tied to the id it was filled for, so that a record whose
// preset id has changed never shows its former preset's name: the kept name
// is dropped and looked up again. A name that came from elsewhere (a JSON
// body, a caller) is taken to belong to the id the record holds when the
// name is first used. Window thread only: lookups write into the record.
class PresetNameKeeper {
public:
    // "" when presetId is none. Otherwise the name kept for presetId, or the
    // name of the last preset in `presets` whose id equals presetId, kept in
    // `name` once found; none while no such preset is cached (every call
    // looks again). A name once found is not refreshed from the cache.
    std::optional<QString> resolve(const std::optional<qint64>& presetId, std::optional<QString>& name,
                                   const std::shared_ptr<PresetList>& presets) const;
    // The name as it may be shown or sent now: none when it was kept for
    // another id than presetId.
    std::optional<QString> current(const std::optional<qint64>& presetId,
                                   const std::optional<QString>& name) const;
    // Records that the name was just written from outside while the record
    // held presetId.
    void assigned(const std::optional<qint64>& presetId) const { m_owner = presetId; }

private:
    void dropWhenStale(const std::optional<qint64>& presetId, std::optional<QString>& name) const;

    mutable std::optional<qint64> m_owner;
};

// The descriptor entry of a record's preset name (no column): it reads the
// name only while it belongs to the record's preset id, and a name written
// through it belongs to the id the record holds at that moment (the id
// precedes the name in every record, so a JSON body sets it first).
template <typename R>
FieldDescriptor makePresetNameField(const char* fieldName, std::optional<QString> R::*nameMember,
                                    std::optional<qint64> R::*presetIdMember, PresetNameKeeper R::*keeperMember)
{
    FieldDescriptor field = makeField(fieldName, nullptr, nameMember);
    field.get = [nameMember, presetIdMember, keeperMember](const Reflectable& record) {
        const R& item = static_cast<const R&>(record);
        const std::optional<QString> name = (item.*keeperMember).current(item.*presetIdMember, item.*nameMember);
        return name ? QVariant(*name) : QVariant();
    };
    field.set = [assign = field.set, presetIdMember, keeperMember](Reflectable& record, const QVariant& value) {
        assign(record, value);
        const R& item = static_cast<const R&>(record);
        (item.*keeperMember).assigned(item.*presetIdMember);
    };
    return field;
}
