#pragma once

// Conditions and orderings of the query builder (database/query). Both are
// immutable values: SQL text with "?" placeholders, the values for those
// placeholders in order, and the table occurrences (EntitySource) the text
// names, so that a query can add the joins a condition needs. Only the path
// classes (Paths.h) make them; callers combine them with &&, || and !.
//
// No value ever becomes part of the text: values travel in values() and are
// bound by position (SqlValue.h).
//
// Plain values without shared state: safe to pass between threads.

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

struct RecordDescriptor;

namespace Query {

// One occurrence of a record's table in a query. A root stands under its own
// variable, which is its SQL alias ("patientVisit"); a property occurrence
// is a record reached through a field of another occurrence (a visit's
// patient), joined on parent.parentColumn = alias.ownColumn.
struct EntitySource {
    const RecordDescriptor* descriptor = nullptr;
    QString name;  // the variable of a root; the property name otherwise
    QString alias; // the SQL alias: the variable, or the parent's alias, "_" and the property
    std::shared_ptr<const EntitySource> parent;
    QString parentColumn;
    QString ownColumn;

    bool isRoot() const { return parent == nullptr; }
    QString table() const;
};

using EntitySourcePointer = std::shared_ptr<const EntitySource>;
using EntitySources = QList<EntitySourcePointer>;

class ExpressionBase;

class Predicate {
public:
    // No condition: left out of a query, and the neutral element of && and ||.
    Predicate() = default;

    bool isEmpty() const { return m_sql.isEmpty(); }
    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }
    const EntitySources& sources() const { return m_sources; }

    Predicate operator!() const;
    friend Predicate operator&&(const Predicate& left, const Predicate& right);
    friend Predicate operator||(const Predicate& left, const Predicate& right);

    // All (any) of the conditions; empty ones are skipped.
    static Predicate allOf(std::initializer_list<Predicate> predicates);
    static Predicate anyOf(std::initializer_list<Predicate> predicates);

private:
    friend class ExpressionBase;

    enum class Form { Atom, Conjunction, Disjunction, Negation };

    Predicate(QString sql, QVariantList values, EntitySources sources, Form form = Form::Atom);
    static Predicate combine(const Predicate& left, const Predicate& right, Form form);
    // The text as an operand of a combination of the given form.
    QString operand(Form outer) const;

    QString m_sql;
    QVariantList m_values;
    EntitySources m_sources;
    Form m_form = Form::Atom;
};

// One term of ORDER BY: an expression, ascending or descending.
class OrderSpecifier {
public:
    const QString& sql() const { return m_sql; }
    bool isAscending() const { return m_ascending; }
    // False for an ordering made by withoutIndex().
    bool mayUseIndex() const { return m_mayUseIndex; }
    const EntitySources& sources() const { return m_sources; }

    // The same ordering, written so that no index can deliver it
    // ("+patient.creation_date DESC"): the rows come out of the plan that
    // suits the conditions best and are sorted afterwards. Without ANALYZE
    // statistics SQLite otherwise prefers to walk the ordering's index and
    // fetch every row in index order to test a condition no index serves
    // (a LIKE '%...%'), which is many times slower than scanning the table
    // and sorting the matches. Collation and result are unchanged.
    OrderSpecifier withoutIndex() const;

private:
    friend class ExpressionBase;
    OrderSpecifier(QString sql, bool ascending, EntitySources sources);

    QString m_sql;
    bool m_ascending = true;
    bool m_mayUseIndex = true;
    EntitySources m_sources;
};

// Appends the sources not yet in target (compared by identity).
void appendSources(EntitySources& target, const EntitySources& sources);

} // namespace Query
