/*
 * Builds conditions and orderings as plain values that carry their SQL text, bound values and
 * sources together. The && and || operators go through combine(), which asks operand() for each
 * side's text, and allOf() and anyOf() fold a list with those operators. Values are bound by
 * position, so text and values must grow in the same left-to-right order.
 */
#include "database/query/Predicate.h"

#include "database/model/RecordDescriptor.h"

namespace Query {

QString EntitySource::table() const
{
    return descriptor ? descriptor->table : QString();
}

void appendSources(EntitySources& target, const EntitySources& sources)
{
    for (const EntitySourcePointer& source : sources) {
        if (!target.contains(source))
            target.append(source);
    }
}

Predicate::Predicate(QString sql, QVariantList values, EntitySources sources, Form form)
    : m_sql(std::move(sql))
    , m_values(std::move(values))
    , m_sources(std::move(sources))
    , m_form(form)
{
}

// For example, (a OR b) && c becomes "(a OR b) AND c", while (a AND b) || c stays "a AND b OR c".
QString Predicate::operand(Form outer) const
{
    // AND binds tighter than OR, so only an OR inside an AND needs brackets;
    // NOT brackets everything (see operator!).
    if (outer == Form::Conjunction && m_form == Form::Disjunction)
        return QLatin1Char('(') + m_sql + QLatin1Char(')');
    return m_sql;
}

Predicate Predicate::combine(const Predicate& left, const Predicate& right, Form form)
{
    // The other side comes back with its own form, so a disjunction that passes through here is
    // still bracketed in a later AND.
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    const QString connective = form == Form::Conjunction ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    // Left before right, as in the text: "x = ?" with 1 and "y IN (?, ?)" with 2, 3 give 1, 2, 3.
    QVariantList values = left.m_values;
    values.append(right.m_values);
    EntitySources sources = left.m_sources;
    appendSources(sources, right.m_sources);
    return Predicate(left.operand(form) + connective + right.operand(form), std::move(values), std::move(sources),
                     form);
}

Predicate operator&&(const Predicate& left, const Predicate& right)
{
    return Predicate::combine(left, right, Predicate::Form::Conjunction);
}

Predicate operator||(const Predicate& left, const Predicate& right)
{
    return Predicate::combine(left, right, Predicate::Form::Disjunction);
}

Predicate Predicate::operator!() const
{
    // Negating no condition still gives no condition, not one that is always false.
    if (isEmpty())
        return *this;
    // Without the brackets, NOT over "a AND b" would negate only a.
    return Predicate(QStringLiteral("NOT (") + m_sql + QLatin1Char(')'), m_values, m_sources, Form::Negation);
}

Predicate Predicate::allOf(std::initializer_list<Predicate> predicates)
{
    Predicate result;
    for (const Predicate& predicate : predicates)
        result = result && predicate;
    return result;
}

Predicate Predicate::anyOf(std::initializer_list<Predicate> predicates)
{
    // Starts from the neutral element, so a list that is empty or holds only empty conditions
    // yields no condition rather than a false one.
    Predicate result;
    for (const Predicate& predicate : predicates)
        result = result || predicate;
    return result;
}

OrderSpecifier::OrderSpecifier(QString sql, bool ascending, EntitySources sources)
    : m_sql(std::move(sql))
    , m_ascending(ascending)
    , m_sources(std::move(sources))
{
}

OrderSpecifier OrderSpecifier::withoutIndex() const
{
    OrderSpecifier result(*this);
    // The flag keeps a second call from adding another "+".
    if (result.m_mayUseIndex) {
        // Unary "+" is a no-op on the value that stops the column from
        // matching an index; a column under it keeps its collation.
        result.m_sql.prepend(QLatin1Char('+'));
        result.m_mayUseIndex = false;
    }
    return result;
}

} // namespace Query
