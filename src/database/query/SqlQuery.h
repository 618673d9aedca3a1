#pragma once

// A SELECT over one record's table with its joins, conditions, orderings and
// limits, built from query types and paths, serialised to SQL text with "?"
// placeholders plus the values to bind, in order (SqlStatement). Table names,
// columns and aliases all come from the query types; values never enter the
// text.
//
//   Metamodel::QPatientVisit visit(QStringLiteral("patientVisit"));
//   Metamodel::QPatient patient(QStringLiteral("patientVisitPatient"));
//   Query::SqlQuery query(visit);
//   query.leftJoin(*visit.patient, patient)
//       .where(visit.visitDate.goe(from) && patient.name.containsIgnoreCase(text))
//       .orderBy(visit.visitDate.desc())
//       .limit(50);
//   Query::SqlStatement statement = query.selectRecords();
//
// Joins: an explicit join names a set path (patient.medications), a joined
// record of a query type (*visit.patient) or a reference column
// (investigation.patientVisitId), and a root query type as its target alias. A condition or ordering on the path of a joined record that was not
// joined explicitly (visit.patient->name) joins that record by itself, with
// an INNER JOIN under the alias "patientVisit_patient". A condition on a root
// alias that the query neither selects from nor joins is refused
// (std::logic_error) rather than sent to the engine.
//
// Parameters: a statement may bind at most
// SqlCipherDriver::maximumBoundParameters (999) values; building a larger one
// throws std::length_error. A caller with a long IN list asks parameterRoom()
// of the query without that list, splits the list with Query::chunked() and
// runs one statement per chunk (a NOT IN list cannot be split that way: it
// must fit whole).
//
// A query is a value owned by its builder; not for concurrent modification.

#include "database/query/EntityPathBase.h"
#include "database/query/Paths.h"
#include "database/query/Predicate.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>

struct FieldDescriptor;
struct RecordDescriptor;

namespace Query {

struct SqlStatement {
    QString sql;
    QVariantList values;
    // selectRecords: the record type and, in column order, the fields read.
    const RecordDescriptor* descriptor = nullptr;
    QList<const FieldDescriptor*> fields;
};

class SqlQuery {
public:
    explicit SqlQuery(const EntityPathBase& from);

    // LEFT JOIN / INNER JOIN of the children of set onto the alias of target.
    template <class Q>
    SqlQuery& leftJoin(const SetPath<Q>& set, const Q& target)
    {
        return joinSet(JoinKind::Left, set, target);
    }
    template <class Q>
    SqlQuery& innerJoin(const SetPath<Q>& set, const Q& target)
    {
        return joinSet(JoinKind::Inner, set, target);
    }
    // The same for a joined record (*visit.patient): target is a root query
    // type of the same record type. Throws std::logic_error otherwise.
    SqlQuery& leftJoin(const EntityPathBase& property, const EntityPathBase& target);
    SqlQuery& innerJoin(const EntityPathBase& property, const EntityPathBase& target);
    // The record whose id a reference column holds, where the record has no
    // field for it (investigation.patientVisitId onto a QPatientVisit):
    // target.id = reference.
    SqlQuery& leftJoin(const NumberPath<qint64>& reference, const EntityPathBase& target);
    SqlQuery& innerJoin(const NumberPath<qint64>& reference, const EntityPathBase& target);

    // Conditions are joined by AND; an empty one adds nothing.
    SqlQuery& where(const Predicate& predicate);
    // Orderings apply in the order they are added.
    SqlQuery& orderBy(const OrderSpecifier& order);
    // At most count rows; a count below 1 throws std::invalid_argument.
    SqlQuery& limit(qint64 count);
    // Skip count rows; a negative count throws std::invalid_argument.
    SqlQuery& offset(qint64 count);
    SqlQuery& distinct();

    // The values the statement binds (conditions, limit and offset).
    int parameterCount() const;
    // How many more values a statement of this query could bind.
    int parameterRoom() const;

    // The columns of the selected record's own table, in descriptor order
    // (fields without a column, such as sets, are not read).
    SqlStatement selectRecords() const;
    // The same for a joined root query type of this query.
    SqlStatement selectRecords(const EntityPathBase& entity) const;
    // The id column of the record selected from.
    SqlStatement selectIds() const;
    SqlStatement select(std::initializer_list<std::reference_wrapper<const ExpressionBase>> expressions) const;
    // COUNT(*) of the rows (COUNT(DISTINCT id) when distinct()).
    SqlStatement selectCount() const;

private:
    enum class JoinKind { Left, Inner };
    struct Join {
        JoinKind kind;
        EntitySourcePointer target;
        EntitySourcePointer parent;
        QString parentColumn;
        QString targetColumn;
    };

    SqlQuery& joinSet(JoinKind kind, const SetPathBase& set, const EntityPathBase& target);
    SqlQuery& joinProperty(JoinKind kind, const EntityPathBase& property, const EntityPathBase& target);
    SqlQuery& joinReference(JoinKind kind, const NumberPath<qint64>& reference, const EntityPathBase& target);
    void addJoin(Join join);

    SqlStatement build(const QString& selection, const EntitySources& selectionSources) const;

    EntitySourcePointer m_from;
    QList<Join> m_joins;
    QList<Predicate> m_conditions;
    QList<OrderSpecifier> m_orders;
    std::optional<qint64> m_limit;
    std::optional<qint64> m_offset;
    bool m_distinct = false;
};

// values in runs of at most room elements (room below 1 counts as 1).
template <typename T>
QList<QList<T>> chunked(const QList<T>& values, int room)
{
    const qsizetype size = room < 1 ? 1 : room;
    QList<QList<T>> chunks;
    for (qsizetype start = 0; start < values.size(); start += size)
        chunks.append(values.mid(start, size));
    return chunks;
}

} // namespace Query
