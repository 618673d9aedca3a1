#pragma once

// The base of the query types (database/metamodel: QPatient, QPatientVisit
// ...): one occurrence of a record's table in a query, with one typed path
// per stored field. A query type is made for a variable name, which is its
// SQL alias; the record's table and every column come from the record's
// descriptor, never from the caller.
//
// Query types are immutable values, made for one query and dropped with it
// (the default instances of the query types live for the whole program).
// Safe to read from any thread.

#include "database/query/Predicate.h"

#include <QList>
#include <QString>

#include <memory>

struct FieldDescriptor;
struct RecordDescriptor;

namespace Query {

class PathBase;
class EntityPathBase;

// Where a query type stands: a root under its own variable name, or a
// property of another query type (made only by the query types themselves,
// EntityPathBase::propertyMetadata).
class PathMetadata {
public:
    // A variable name is an SQL alias, so it must be a plain identifier
    // (a letter or "_", then letters, digits and "_"); anything else throws
    // std::invalid_argument.
    static PathMetadata forVariable(const QString& variable);

    bool isRoot() const { return m_parent == nullptr; }
    const QString& name() const { return m_name; }
    const EntitySourcePointer& parent() const { return m_parent; }

private:
    friend class EntityPathBase;
    PathMetadata() = default;

    QString m_name;
    EntitySourcePointer m_parent;
    QString m_parentColumn;
    QString m_ownColumn;
    const RecordDescriptor* m_descriptor = nullptr; // the property's record type
};

class EntityPathBase {
public:
    virtual ~EntityPathBase() = default;

    const RecordDescriptor& recordDescriptor() const { return *m_source->descriptor; }
    // The variable of a root, the property name of a property occurrence.
    const QString& variableName() const { return m_source->name; }
    const QString& alias() const { return m_source->alias; }
    bool isRoot() const { return m_source->isRoot(); }
    // The occurrence this one is a property of; none for a root.
    const EntitySourcePointer& parentSource() const { return m_source->parent; }
    const EntitySourcePointer& source() const { return m_source; }
    // The id column of the record's table.
    QString keyColumn() const;

    // Every path member of the query type (column paths and set paths).
    virtual QList<const PathBase*> paths() const = 0;
    // The path of the field with that name, or none: the generic data access
    // finds the id path by the id field's name.
    const PathBase* path(const QString& fieldName) const;
    template <class P>
    const P* pathAs(const QString& fieldName) const
    {
        return dynamic_cast<const P*>(path(fieldName));
    }

protected:
    EntityPathBase(const RecordDescriptor& descriptor, const PathMetadata& metadata);

    // The metadata of the single record held by the field property, joined
    // on this table's column of referenceField = that record's id column.
    // Throws std::logic_error when the descriptor has no such fields.
    PathMetadata propertyMetadata(const char* property, const char* referenceField) const;

private:
    EntitySourcePointer m_source;
};

// The field of a descriptor, or std::logic_error naming the type: a query
// type that names a field its record lacks fails on construction.
const FieldDescriptor& requireField(const RecordDescriptor& descriptor, const QString& name);

} // namespace Query
