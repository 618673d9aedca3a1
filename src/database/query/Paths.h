#pragma once

// Typed paths of the query builder: one column of one table occurrence in a
// query (QPatient("patient").name is patient.name), with the operations that
// make conditions and orderings from it. Every value given to an operation
// is bound, never written into the SQL text.
//
//   StringPath          text columns: eq, ne, in, notIn, lt ... between,
//                       like, contains, containsIgnoreCase, startsWith,
//                       startsWithIgnoreCase, equalsIgnoreCase, lower
//   NumberPath<T>       qint64, int and float columns: eq ... between
//   DateTimePath        date-time columns (milliseconds): eq ... between
//   BooleanPath         yes/no columns: eq, ne, isTrue, isFalse
//   ArrayPath           byte columns: isNull, isNotNull
//   SetPath<Q>          a set of child records, for SqlQuery joins
// and on every path: isNull, isNotNull, asc, desc.
//
// like(pattern) takes a LIKE pattern as it is, with "!" as its escape
// character; contains, startsWith and their IgnoreCase forms match the text
// literally (its %, _ and \ escaped, ESCAPE '\'). The IgnoreCase forms
// compare through the connection's unicode_lower() function; plain LIKE is
// case-sensitive on every connection (PRAGMA case_sensitive_like=ON). A
// pattern too long for the engine's LIKE is matched by the connection's
// unbounded_like(), which means the same: every text gets an answer.
//
// in() and notIn() bind one parameter per value, and a statement may carry at
// most SqlCipherDriver::maximumBoundParameters (999): callers with long lists
// split them with Query::chunked() and SqlQuery::parameterRoom() (SqlQuery.h).
//
// Paths are immutable values. Safe to read from any thread.

#include "database/SearchTrigrams.h"
#include "database/model/RecordDescriptor.h"
#include "database/query/ColumnValue.h"
#include "database/query/EntityPathBase.h"
#include "database/query/Predicate.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstddef>

namespace Query {

class ExpressionBase {
public:
    virtual ~ExpressionBase() = default;

    // The expression as SQL ("patient.name", "unicode_lower(patient.name)").
    const QString& sql() const { return m_sql; }
    const EntitySources& sources() const { return m_sources; }

    Predicate isNull() const;
    Predicate isNotNull() const;
    OrderSpecifier asc() const;
    OrderSpecifier desc() const;

protected:
    ExpressionBase(QString sql, EntitySources sources);

    // A condition over this expression's sources; text holds only SQL made
    // here and "?" placeholders.
    Predicate atom(const QString& text, QVariantList values) const;
    // "IN (?, ...)" / "NOT IN (...)"; an empty list is always false for IN
    // and always true for NOT IN.
    Predicate membership(const QVariantList& values, bool negated) const;

private:
    QString m_sql;
    EntitySources m_sources;
};

template <typename T>
class SimpleExpression : public ExpressionBase {
public:
    Predicate eq(const T& value) const { return atom(sql() + QStringLiteral(" = ?"), {columnValue(value)}); }
    Predicate ne(const T& value) const { return atom(sql() + QStringLiteral(" <> ?"), {columnValue(value)}); }
    Predicate in(const QList<T>& values) const { return membership(columnValues(values), false); }
    Predicate notIn(const QList<T>& values) const { return membership(columnValues(values), true); }

protected:
    using ExpressionBase::ExpressionBase;

    static QVariantList columnValues(const QList<T>& values)
    {
        QVariantList result;
        result.reserve(values.size());
        for (const T& value : values)
            result.append(columnValue(value));
        return result;
    }
};

template <typename T>
class ComparableExpression : public SimpleExpression<T> {
public:
    Predicate lt(const T& value) const { return compare(" < ?", value); }
    Predicate loe(const T& value) const { return compare(" <= ?", value); }
    Predicate gt(const T& value) const { return compare(" > ?", value); }
    Predicate goe(const T& value) const { return compare(" >= ?", value); }
    // Inclusive at both ends.
    Predicate between(const T& from, const T& to) const
    {
        return this->atom(this->sql() + QStringLiteral(" BETWEEN ? AND ?"), {columnValue(from), columnValue(to)});
    }

protected:
    using SimpleExpression<T>::SimpleExpression;

private:
    Predicate compare(const char* operatorText, const T& value) const
    {
        return this->atom(this->sql() + QLatin1String(operatorText), {columnValue(value)});
    }
};

class StringExpression : public ComparableExpression<QString> {
public:
    // A LIKE pattern as given: % and _ are wildcards, "!" escapes.
    Predicate like(const QString& pattern) const;
    // The text anywhere in the value, matched literally.
    Predicate contains(const QString& text) const;
    Predicate containsIgnoreCase(const QString& text) const;
    Predicate startsWith(const QString& text) const;
    Predicate startsWithIgnoreCase(const QString& text) const;
    Predicate equalsIgnoreCase(const QString& text) const;
    // The value in lower case (unicode_lower), for conditions and orderings.
    StringExpression lower() const;

protected:
    using ComparableExpression<QString>::ComparableExpression;

private:
    // value LIKE pattern ESCAPE escape, both sides lowered when ignoringCase;
    // a pattern beyond the engine's limit is matched by unbounded_like().
    Predicate likeCondition(const QString& pattern, QChar escape, bool ignoringCase) const;
};

// A column of a record's table that the record itself does not map
// (patient_visit.system_user_id). Only a character array is accepted, so
// that the column is named in code; it must be a plain identifier.
class UnmappedColumn {
public:
    template <std::size_t N>
    constexpr UnmappedColumn(const char (&column)[N])
        : m_column(column)
    {
    }
    const char* column() const { return m_column; }

private:
    const char* m_column;
};

// What every path has besides its operations: the field it stands for.
class PathBase {
public:
    virtual ~PathBase() = default;

    // The field's name, as the query type's member and in the descriptor.
    const QString& name() const { return m_name; }
    // The column in the table of parentSource(); empty for a set.
    const QString& column() const { return m_column; }
    FieldKind kind() const { return m_kind; }
    // The query type the path belongs to.
    const EntitySourcePointer& parentSource() const { return m_parent; }

protected:
    struct Location {
        EntitySourcePointer parent;
        QString name;
        QString column;
        FieldKind kind = FieldKind::Text;
        QString sql() const { return parent->alias + QLatin1Char('.') + column; }
    };

    explicit PathBase(const Location& location);

    // The field name of parent's record; its column is that of storedField
    // when given (a second name of a stored field), else its own. Throws
    // std::logic_error when the field is missing, has no column or is of
    // another kind.
    static Location locate(const EntityPathBase& parent, const char* name, FieldKind kind,
                           const char* storedField = nullptr);
    static Location locate(const EntityPathBase& parent, const UnmappedColumn& column, FieldKind kind);

private:
    EntitySourcePointer m_parent;
    QString m_name;
    QString m_column;
    FieldKind m_kind;
};

class StringPath : public StringExpression, public PathBase {
public:
    StringPath(const EntityPathBase& parent, const char* name, const char* storedField = nullptr)
        : StringPath(locate(parent, name, FieldKind::Text, storedField))
    {
    }
    StringPath(const EntityPathBase& parent, const UnmappedColumn& column)
        : StringPath(locate(parent, column, FieldKind::Text))
    {
    }

private:
    explicit StringPath(const Location& location)
        : StringExpression(location.sql(), {location.parent})
        , PathBase(location)
    {
    }
};

template <typename T>
struct NumberKind;
template <>
struct NumberKind<qint64> {
    static constexpr FieldKind kind = FieldKind::Long;
};
template <>
struct NumberKind<int> {
    static constexpr FieldKind kind = FieldKind::Integer;
};
// 32-bit floats are carried as double by the descriptors (FloatField).
template <>
struct NumberKind<float> {
    static constexpr FieldKind kind = FieldKind::Double;
};
template <>
struct NumberKind<double> {
    static constexpr FieldKind kind = FieldKind::Double;
};

template <typename T>
class NumberPath : public ComparableExpression<T>, public PathBase {
public:
    NumberPath(const EntityPathBase& parent, const char* name)
        : NumberPath(locate(parent, name, NumberKind<T>::kind))
    {
    }
    NumberPath(const EntityPathBase& parent, const UnmappedColumn& column)
        : NumberPath(locate(parent, column, NumberKind<T>::kind))
    {
    }

    // The key is one of a search's candidates (SearchIndex.h), bound as one
    // value (SearchTrigrams::blobOf()).
    Predicate inCandidates(const QList<qint64>& keys) const
    {
        return this->atom(this->sql() + QStringLiteral(" IN (SELECT record_id FROM search_candidate(?))"),
                          {QVariant(SearchTrigrams::blobOf(keys))});
    }

private:
    explicit NumberPath(const Location& location)
        : ComparableExpression<T>(location.sql(), {location.parent})
        , PathBase(location)
    {
    }
};

class DateTimePath : public ComparableExpression<QDateTime>, public PathBase {
public:
    DateTimePath(const EntityPathBase& parent, const char* name)
        : DateTimePath(locate(parent, name, FieldKind::DateTime))
    {
    }

private:
    explicit DateTimePath(const Location& location)
        : ComparableExpression<QDateTime>(location.sql(), {location.parent})
        , PathBase(location)
    {
    }
};

class BooleanPath : public SimpleExpression<bool>, public PathBase {
public:
    BooleanPath(const EntityPathBase& parent, const char* name)
        : BooleanPath(locate(parent, name, FieldKind::Boolean))
    {
    }

    Predicate isTrue() const { return eq(true); }
    Predicate isFalse() const { return eq(false); }

private:
    explicit BooleanPath(const Location& location)
        : SimpleExpression<bool>(location.sql(), {location.parent})
        , PathBase(location)
    {
    }
};

// A column of bytes (a file's content).
class ArrayPath : public ExpressionBase, public PathBase {
public:
    ArrayPath(const EntityPathBase& parent, const char* name, const char* storedField = nullptr)
        : ArrayPath(locate(parent, name, FieldKind::Bytes, storedField))
    {
    }

private:
    explicit ArrayPath(const Location& location)
        : ExpressionBase(location.sql(), {location.parent})
        , PathBase(location)
    {
    }
};

// A set of child records of the parent's record: the child table's rows
// whose reference column holds the parent's id. Used to join the children
// (SqlQuery::leftJoin).
class SetPathBase : public PathBase {
public:
    const RecordDescriptor& childDescriptor() const { return *m_child; }
    // child.childReferenceColumn() = parent.parentKeyColumn()
    const QString& childReferenceColumn() const { return m_childReferenceColumn; }
    const QString& parentKeyColumn() const { return m_parentKeyColumn; }

protected:
    // Throws std::logic_error when parent's record has no set field of that
    // name holding child records, or a column is missing.
    SetPathBase(const EntityPathBase& parent, const char* name, const RecordDescriptor& child,
                const QString& childReferenceColumn);
    static QString referenceColumn(const RecordDescriptor& child, const char* childReferenceField);
    static QString referenceColumn(const UnmappedColumn& column);

private:
    static Location locateSet(const EntityPathBase& parent, const char* name, const RecordDescriptor& child);

    const RecordDescriptor* m_child;
    QString m_childReferenceColumn;
    QString m_parentKeyColumn;
};

// Q is the child's query type (QComplaint for a visit's complaints).
template <class Q>
class SetPath : public SetPathBase {
public:
    using QueryType = Q;

    // The child's field that refers to the parent ("patientVisitId").
    SetPath(const EntityPathBase& parent, const char* name, const char* childReferenceField)
        : SetPathBase(parent, name, Q::Record::staticDescriptor(),
                      referenceColumn(Q::Record::staticDescriptor(), childReferenceField))
    {
    }
    // A reference column the child record does not map (template.system_user_id).
    SetPath(const EntityPathBase& parent, const char* name, const UnmappedColumn& childReferenceColumn)
        : SetPathBase(parent, name, Q::Record::staticDescriptor(), referenceColumn(childReferenceColumn))
    {
    }
};

} // namespace Query
