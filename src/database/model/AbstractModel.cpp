/*
 * Implements identity and blank-text handling for all records, relying on id() and the descriptor
 * rather than on concrete types.
 */
#include "database/model/AbstractModel.h"

#include <functional>
#include <typeinfo>

bool AbstractModel::equals(const AbstractModel* other) const
{
    const std::optional<qint64> ownId = id();
    if (!ownId)
        return other == this;
    if (other == this)
        return true;
    // typeid sees the dynamic type, so an allergy and a patient that both have id 5 are not equal.
    if (other == nullptr || typeid(*other) != typeid(*this))
        return false;
    const std::optional<qint64> otherId = other->id();
    return otherId && *otherId == *ownId;
}

int AbstractModel::hashCode() const
{
    // Giving a record its id changes its hash, so do that before it enters a hashed container.
    const std::optional<qint64> ownId = id();
    if (!ownId) {
        // Identity hash: stable for the object's life, unrelated to its fields.
        return static_cast<int>(std::hash<const void*>()(this));
    }
    const quint64 bits = static_cast<quint64>(*ownId);
    // Folds the high half into the low: id 5 hashes to 36, and 4294967297 (high 1, low 1) to 31.
    const quint32 idHash = static_cast<quint32>(bits ^ (bits >> 32));
    return static_cast<int>(31u + idHash);
}

bool AbstractModel::isBlank(const QString& text)
{
    for (const QChar character : text) {
        if (character.unicode() > 0x20)
            return false;
    }
    return true;
}

void AbstractModel::nullEmptyStrings(Reflectable& object)
{
    for (const FieldDescriptor& field : object.descriptor().fields) {
        if (field.kind != FieldKind::Text)
            continue;
        const QVariant current = field.get(object);
        if (current.isValid() && isBlank(current.toString()))
            field.set(object, QVariant());
    }
}
