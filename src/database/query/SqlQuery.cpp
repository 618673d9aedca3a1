/*
 * Collects the parts of a SELECT and turns them into SQL text with its bound values. The join,
 * where, order and limit methods check their input and store it in lists, without writing any SQL.
 * Each select method then passes a column text and the sources it needs to build(), which works
 * out the joins, writes the clauses in SQL order and gathers the values in the order of their
 * placeholders. Since build() is const and starts afresh, one query can yield several statements,
 * such as a count and a page of records.
 */
#include "database/query/SqlQuery.h"

#include "database/SqlCipherDriver.h"
#include "database/model/RecordDescriptor.h"

#include <QStringList>

#include <stdexcept>

namespace Query {

namespace {

// The message must contain %1, which the alias or type name replaces. The error is returned, not
// thrown, so the throw stays visible at the call.
std::logic_error queryFailure(const QString& message, const QString& alias)
{
    return std::logic_error(message.arg(alias).toStdString());
}

QString occurrence(const EntitySource& source)
{
    return source.table() + QLatin1Char(' ') + source.alias;
}

// The four-argument arg() replaces all markers in one pass, so a percent sign inside an alias or
// column is not taken for a marker.
QString joinCondition(const QString& targetAlias, const QString& targetColumn, const QString& parentAlias,
                      const QString& parentColumn)
{
    return QStringLiteral(" ON %1.%2 = %3.%4").arg(targetAlias, targetColumn, parentAlias, parentColumn);
}

} // namespace

SqlQuery::SqlQuery(const EntityPathBase& from)
    : m_from(from.source())
{
    // A non-root path depends on a parent table for its ON condition, so it cannot stand alone
    // after FROM.
    if (!from.isRoot())
        throw queryFailure(QStringLiteral("A query selects from a root query type, not from %1"), from.alias());
    if (from.recordDescriptor().table.isEmpty())
        throw queryFailure(QStringLiteral("%1 is not stored in a table"), from.recordDescriptor().typeName);
}

SqlQuery& SqlQuery::leftJoin(const EntityPathBase& property, const EntityPathBase& target)
{
    return joinProperty(JoinKind::Left, property, target);
}

SqlQuery& SqlQuery::innerJoin(const EntityPathBase& property, const EntityPathBase& target)
{
    return joinProperty(JoinKind::Inner, property, target);
}

SqlQuery& SqlQuery::leftJoin(const NumberPath<qint64>& reference, const EntityPathBase& target)
{
    return joinReference(JoinKind::Left, reference, target);
}

SqlQuery& SqlQuery::innerJoin(const NumberPath<qint64>& reference, const EntityPathBase& target)
{
    return joinReference(JoinKind::Inner, reference, target);
}

// The reference column is the parent side and the target's key the joined side, giving "ON
// target.key = parent.reference". The target's key must exist, or there would be nothing to
// compare with.
SqlQuery& SqlQuery::joinReference(JoinKind kind, const NumberPath<qint64>& reference, const EntityPathBase& target)
{
    const QString key = target.keyColumn();
    if (key.isEmpty())
        throw queryFailure(QStringLiteral("The join target %1 has no id column"), target.alias());
    addJoin(Join{kind, target.source(), reference.parentSource(), reference.column(), key});
    return *this;
}

SqlQuery& SqlQuery::joinSet(JoinKind kind, const SetPathBase& set, const EntityPathBase& target)
{
    // Descriptors are compared by address, so a type must hand out one and the same descriptor
    // object each time; an equal copy would be refused.
    if (&set.childDescriptor() != &target.recordDescriptor())
        throw queryFailure(QStringLiteral("The join target %1 is not of the set's record type"), target.alias());
    addJoin(Join{kind, target.source(), set.parentSource(), set.parentKeyColumn(), set.childReferenceColumn()});
    return *this;
}

SqlQuery& SqlQuery::joinProperty(JoinKind kind, const EntityPathBase& property, const EntityPathBase& target)
{
    if (property.isRoot())
        throw queryFailure(QStringLiteral("%1 is not a joined record of another query type"), property.alias());
    if (&property.recordDescriptor() != &target.recordDescriptor())
        throw queryFailure(QStringLiteral("The join target %1 is not of the joined record's type"), target.alias());
    // The path already holds both columns of its relation. Only the alias changes: the explicit
    // target takes the place of the path's own source, while parent and columns are reused.
    const EntitySource& joined = *property.source();
    addJoin(Join{kind, target.source(), joined.parent, joined.parentColumn, joined.ownColumn});
    return *this;
}

// All three join forms end here, so the checks on the target hold for each of them. The parent is
// not checked until build(), which knows what has been joined before it.
void SqlQuery::addJoin(Join join)
{
    if (!join.target->isRoot())
        throw queryFailure(QStringLiteral("A join target must be a root query type, not %1"), join.target->alias);
    // The alias of the FROM table counts as taken too, because a column reference could not tell
    // the two apart.
    bool taken = join.target->alias == m_from->alias;
    for (const Join& existing : m_joins)
        taken = taken || existing.target->alias == join.target->alias;
    if (taken)
        throw queryFailure(QStringLiteral("The alias %1 is used twice in one query"), join.target->alias);
    m_joins.append(std::move(join));
}

SqlQuery& SqlQuery::where(const Predicate& predicate)
{
    // Dropping empty predicates lets a caller pass an optional criterion without testing it first.
    if (!predicate.isEmpty())
        m_conditions.append(predicate);
    return *this;
}

SqlQuery& SqlQuery::orderBy(const OrderSpecifier& order)
{
    m_orders.append(order);
    return *this;
}

SqlQuery& SqlQuery::limit(qint64 count)
{
    if (count < 1)
        throw std::invalid_argument("Limit must be greater than 0");
    // A second call replaces the earlier limit; nothing is added up.
    m_limit = count;
    return *this;
}

SqlQuery& SqlQuery::offset(qint64 count)
{
    if (count < 0)
        throw std::invalid_argument("Offset must not be negative");
    m_offset = count;
    return *this;
}

SqlQuery& SqlQuery::distinct()
{
    m_distinct = true;
    return *this;
}

// Must count just what build() binds. With three condition values, a limit and an offset the
// result is 5; an offset without a limit adds one, because the LIMIT -1 written for it binds
// nothing.
int SqlQuery::parameterCount() const
{
    qsizetype count = 0;
    for (const Predicate& condition : m_conditions)
        count += condition.values().size();
    if (m_limit)
        ++count;
    if (m_offset)
        ++count;
    return static_cast<int>(count);
}

// Turns negative once the query already holds more values than the maximum, so callers should not
// assume a positive result.
int SqlQuery::parameterRoom() const
{
    return SqlCipherDriver::maximumBoundParameters - parameterCount();
}

SqlStatement SqlQuery::selectRecords() const
{
    // An empty selection text tells build() to list the record's columns itself and to fill in
    // descriptor and fields.
    SqlStatement statement = build(QString(), {m_from});
    return statement;
}

// The entity goes through the same resolution as other sources: a root that is neither selected
// from nor joined throws, and a path below a known root is joined on its own.
SqlStatement SqlQuery::selectRecords(const EntityPathBase& entity) const
{
    return build(QString(), {entity.source()});
}

SqlStatement SqlQuery::selectIds() const
{
    const FieldDescriptor* key = m_from->descriptor->keyField();
    if (key == nullptr)
        throw queryFailure(QStringLiteral("%1 has no id field"), m_from->descriptor->typeName);
    return build(m_from->alias + QLatin1Char('.') + key->column, {m_from});
}

// The sources of each expression travel with its SQL, so that build() can join the tables the
// columns name.
SqlStatement SqlQuery::select(std::initializer_list<std::reference_wrapper<const ExpressionBase>> expressions) const
{
    QStringList columns;
    EntitySources sources;
    for (const ExpressionBase& expression : expressions) {
        columns.append(expression.sql());
        appendSources(sources, expression.sources());
    }
    // An empty text would otherwise reach build() and be taken for a record selection.
    if (columns.isEmpty())
        throw std::invalid_argument("A selection needs at least one expression");
    return build(columns.join(QStringLiteral(", ")), sources);
}

SqlStatement SqlQuery::selectCount() const
{
    // A count ignores orderings, limit and offset, as the query library of
    // the original design did.
    SqlQuery counting = *this;
    // Works on a copy, so the caller's query keeps its page and order and can still fetch records
    // after the count.
    counting.m_orders.clear();
    counting.m_limit.reset();
    counting.m_offset.reset();
    counting.m_distinct = false;
    QString selection = QStringLiteral("COUNT(*)");
    // The flag is cleared on the copy and moved inside COUNT, as SELECT DISTINCT would act on the
    // single result row. A patient joined to three medications makes three rows but counts once
    // here.
    if (m_distinct) {
        const FieldDescriptor* key = m_from->descriptor->keyField();
        if (key == nullptr)
            throw queryFailure(QStringLiteral("%1 has no id field"), m_from->descriptor->typeName);
        selection = QStringLiteral("COUNT(DISTINCT %1.%2)").arg(m_from->alias, key->column);
    }
    return counting.build(selection, {m_from});
}

// Joins are resolved from explicit joins, selection, conditions and orderings before the FROM
// clause is written, since any of these may still add one. Values follow the placeholders:
// conditions, then limit, then offset.
SqlStatement SqlQuery::build(const QString& selection, const EntitySources& selectionSources) const
{
    SqlStatement statement;

    // The occurrences the statement can name so far, and the joins that
    // bring them in.
    EntitySources known{m_from};
    QString joins;
    const auto findKnown = [&known](const QString& alias) -> const EntitySource* {
        for (const EntitySourcePointer& candidate : known) {
            if (candidate->alias == alias)
                return candidate.get();
        }
        return nullptr;
    };
    // Makes sure a source's alias is available, joining it if needed. It is a std::function
    // because the lambda calls itself for the parent. The INNER JOIN it adds drops rows without a
    // matching record, so even an ordering on such a path can shorten the result.
    std::function<void(const EntitySourcePointer&)> resolve = [&](const EntitySourcePointer& source) {
        if (const EntitySource* existing = findKnown(source->alias)) {
            // The same alias may be met many times, but only for one record type; otherwise its
            // columns would be looked up in the wrong table.
            if (existing->descriptor != source->descriptor)
                throw queryFailure(QStringLiteral("The alias %1 names two tables in one query"), source->alias);
            return;
        }
        if (source->isRoot()) {
            throw queryFailure(QStringLiteral("The query neither selects from nor joins %1"), source->alias);
        }
        // The parent comes first because the ON condition below names its alias. For a path two
        // levels deep, the upper level is therefore joined before the lower one.
        resolve(source->parent);
        joins += QStringLiteral(" INNER JOIN ") + occurrence(*source)
            + joinCondition(source->alias, source->ownColumn, source->parent->alias, source->parentColumn);
        known.append(source);
    };

    for (const Join& join : m_joins) {
        // Explicit joins are written in the order they were added, so a root parent must have been
        // joined earlier; a later one is not known yet and throws.
        resolve(join.parent);
        // addJoin() compares explicit aliases only. An automatic join made for a parent just above
        // may have taken this alias since.
        if (findKnown(join.target->alias))
            throw queryFailure(QStringLiteral("The alias %1 is used twice in one query"), join.target->alias);
        joins += (join.kind == JoinKind::Left ? QStringLiteral(" LEFT JOIN ") : QStringLiteral(" INNER JOIN "))
            + occurrence(*join.target)
            + joinCondition(join.target->alias, join.targetColumn, join.parent->alias, join.parentColumn);
        known.append(join.target);
    }

    for (const EntitySourcePointer& source : selectionSources)
        resolve(source);
    Predicate condition;
    for (const Predicate& part : m_conditions)
        condition = condition && part;
    for (const EntitySourcePointer& source : condition.sources())
        resolve(source);
    QStringList orders;
    for (const OrderSpecifier& order : m_orders) {
        for (const EntitySourcePointer& source : order.sources())
            resolve(source);
        orders.append(order.sql());
    }

    QString columns = selection;
    // Reads the first source without a check, so a caller passing an empty selection must give one
    // source.
    if (columns.isEmpty()) {
        // A record selection: the one source given.
        const EntitySource& selected = *selectionSources.constFirst();
        statement.descriptor = selected.descriptor;
        QStringList names;
        for (const FieldDescriptor& field : selected.descriptor->fields) {
            if (!field.isColumn())
                continue;
            names.append(selected.alias + QLatin1Char('.') + field.column);
            // Grows in step with names, so the n-th field describes the n-th result column. The
            // pointers refer into the descriptor, which must outlive the statement.
            statement.fields.append(&field);
        }
        columns = names.join(QStringLiteral(", "));
    }

    QString sql = QStringLiteral("SELECT ");
    if (m_distinct)
        sql += QStringLiteral("DISTINCT ");
    sql += columns + QStringLiteral(" FROM ") + occurrence(*m_from) + joins;
    if (!condition.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + condition.sql();
        statement.values = condition.values();
    }
    if (!orders.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orders.join(QStringLiteral(", "));
    if (m_limit) {
        sql += QStringLiteral(" LIMIT ?");
        statement.values.append(QVariant::fromValue<qint64>(*m_limit));
    } else if (m_offset) {
        // SQLite accepts OFFSET only after a LIMIT, and a negative limit means no limit. It is
        // written as text and takes up no placeholder.
        sql += QStringLiteral(" LIMIT -1");
    }
    if (m_offset) {
        sql += QStringLiteral(" OFFSET ?");
        statement.values.append(QVariant::fromValue<qint64>(*m_offset));
    }
    // Checked last so that limit and offset count as well: with a maximum of 999, 998 condition
    // values plus both make 1000 and throw.
    if (statement.values.size() > SqlCipherDriver::maximumBoundParameters)
        throw std::length_error("A statement binds more values than the engine allows; split the list");
    statement.sql = sql;
    return statement;
}

} // namespace Query
