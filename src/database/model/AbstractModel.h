#pragma once

#include "database/model/RecordDescriptor.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The base of every persistent record. Records are plain structs with public
// fields; each declares its own id and lastUpdateDate members and describes
// all its fields in its descriptor().
class AbstractModel : public Reflectable {
public:
    ~AbstractModel() override = default;

    // Same concrete type and same id; a record without an id equals only itself.
    bool equals(const AbstractModel* other) const;
    bool equals(const AbstractModel& other) const { return equals(&other); }
    int hashCode() const;
    // The record's display name.
    std::optional<QString> toString() const { return displayName(); }

    virtual std::optional<QString> displayName() const = 0;
    virtual std::optional<qint64> id() const = 0;
    virtual void id(qint64 value) = 0;
    // The record's lastUpdateDate field (named apart because C++ cannot give
    // a member function and the public field the same name).
    virtual std::optional<QDateTime> lastUpdateTime() const = 0;
    virtual void lastUpdateTime(const std::optional<QDateTime>& value) = 0;
    // Throws ValidationException at the first failed test.
    virtual void validate() = 0;

    // Sets every text field that the object's type declares to none when it
    // is empty or holds only characters at or below U+0020. Nothing is trimmed.
    static void nullEmptyStrings(Reflectable& object);
    static bool isBlank(const QString& text);

    // The fields (by name) whose members the JSON text that this record was
    // read from carried. None when the record was not read from JSON, or
    // when its type leaves out its members that are none (an absent member
    // then says none, so every field was carried). The copy of a record
    // received from another computer (DatabaseDAO::copy) changes only these
    // columns of a stored row: what the sender left out is not known to be
    // empty.
    const std::optional<QSet<QString>>& receivedFields() const { return m_receivedFields; }
    void receivedFields(std::optional<QSet<QString>> fields) { m_receivedFields = std::move(fields); }

private:
    std::optional<QSet<QString>> m_receivedFields;
};

// Equality and hashing for containers of records (QSet, QHash, std::unordered_set).
inline bool operator==(const AbstractModel& left, const AbstractModel& right)
{
    return left.equals(right);
}

inline size_t qHash(const AbstractModel& record, size_t seed = 0)
{
    return static_cast<size_t>(static_cast<unsigned>(record.hashCode())) ^ seed;
}

// The accessors every record repeats, over its own id member and its public
// lastUpdateDate field.
#define CLINIVERON_RECORD_ID(idMember)                                                          \
    std::optional<qint64> id() const override { return idMember; }                            \
    void id(qint64 value) override { idMember = value; }                                      \
    std::optional<QDateTime> lastUpdateTime() const override { return lastUpdateDate; }       \
    void lastUpdateTime(const std::optional<QDateTime>& value) override { lastUpdateDate = value; }
