#pragma once

#include "database/model/RecordDescriptor.h"

#include <QDateTime>
#include <QList>

#include <optional>

// The criteria common to every search-criteria type. A field left absent (or
// false, for a flag) restricts nothing. Criteria records are plain values
// with public fields, owned by whoever made them; the generic query clears
// their blank texts in place before it runs. Their JSON form (inside the
// request envelope) names every field, the common ones included; nested
// criteria are nested objects.
class AbstractSearch : public Reflectable {
public:
    ~AbstractSearch() override = default;

    // Records changed at or after this time; set by the synchronisation.
    std::optional<QDateTime> fromLastUpdateDate;
    // Only records whose key is this value or greater.
    std::optional<qint64> fromId;
    // At most this many records; a value below 1 makes the query fail.
    std::optional<int> limit;
    // Ascending key order, ahead of any order the record type adds.
    bool orderById = false;
    // Only records whose key is not in the list; an empty list excludes nothing.
    std::optional<QList<qint64>> idsNotIn;

protected:
    // The common fields' descriptors, which every criteria type's own
    // descriptor lists first. Criteria are not stored: no columns.
    static QList<FieldDescriptor> commonFields();
};
