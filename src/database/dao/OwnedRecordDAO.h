#pragma once

#include "database/dao/AbstractDAO.h"
#include "database/query/QueryExecution.h"
#include "database/query/SqlQuery.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// 0 and -1 mean "no key" to the generic insert as well: a record holding one
// is inserted with a drawn key, never sent to an update that finds no row.
inline bool hasRecordKey(const AbstractModel& model)
{
    const std::optional<qint64> key = model.id();
    return key && *key != 0 && *key != -1;
}

// An element of a child list that holds no record at all (a JSON "null"):
// refused before anything of it is written.
template <class R>
R& requireElement(const std::shared_ptr<R>& element)
{
    if (!element)
        throw std::invalid_argument("A list of records holds an empty element");
    return *element;
}

// The data access of records that belong to an owner: a patient's profile
// items and files, a visit's items, an investigation's files. Besides the
// generic operations it gives the owner's data access what it needs to write
// and read the owner's lists:
//  - the owner that a stored row names (checked in SQL before a row is
//    changed or removed on behalf of an owner, so that an owner never
//    touches another owner's rows);
//  - the records of many owners at once, one query per chunk of owner keys
//    (never one query per owner), and their distribution over the owners'
//    lists.
//
// The record types' own criteria and rules come from the subclasses; a
// subclass without criteria of its own keeps the empty addCriteria().
//
// Threads and transactions: as AbstractDAO.
template <class T, class Y, class U>
class OwnedRecordDAO : public AbstractDAO<T, Y, U> {
    using Base = AbstractDAO<T, Y, U>;

public:
    using typename Base::RecordList;

    // What the row stored under a key says of its owner.
    struct StoredOwner {
        bool stored = false;          // a row has the key
        std::optional<qint64> owner; // the row's owner column; none for NULL
    };

    // The generic query over a query type of this record named as the
    // subclass's variable ("complaint", "medication" ...).
    RecordList find(Y* search) override { return Base::find(search, U(m_variable)); }

    // The record type's own conditions on path; the owners' data access calls
    // it on their join aliases too. Adds nothing unless the subclass does.
    void addCriteria(Y& search, const U& path, Query::SqlQuery& query) override
    {
        Q_UNUSED(search);
        Q_UNUSED(path);
        Q_UNUSED(query);
    }

    // The owner named by the stored row of key in ownerField's column
    // ("patientVisitId"), read in one statement.
    StoredOwner storedOwner(qint64 key, const QString& ownerField)
    {
        const U path(m_variable);
        const Query::NumberPath<qint64>& owner = numberPath(path, ownerField);
        Query::SqlQuery query(path);
        query.where(numberPath(path, this->primaryKeyName()).eq(key));
        DatabaseTransaction transaction(this->connection(), DatabaseTransaction::Mode::Deferred);
        DatabaseStatement statement = Query::prepare(this->connection(), query.select({std::cref(owner)}));
        StoredOwner result;
        if (statement.step()) {
            result.stored = true;
            if (!statement.isNull(0))
                result.owner = statement.columnInt64(0);
        }
        transaction.commit();
        return result;
    }

    // Removes the record (remove(), with whatever the subclass removes with
    // it) only when the stored row of its key names owner in ownerField's
    // column, compared in SQL; a record of another owner, or one that no
    // row has, is left alone. True when it was removed.
    bool removeIfOwnedBy(T& model, const QString& ownerField, qint64 owner)
    {
        const std::optional<qint64> key = model.id();
        if (!key)
            return false;
        DatabaseTransaction transaction(this->connection());
        const U path(m_variable);
        Query::SqlQuery query(path);
        query.where(numberPath(path, this->primaryKeyName()).eq(*key) && numberPath(path, ownerField).eq(owner));
        const bool owned = Query::fetchCount(this->connection(), query.selectCount()) > 0;
        if (owned)
            this->remove(model);
        transaction.commit();
        return owned;
    }

    // Every record whose ownerField holds one of owners, in one query per
    // chunk of owner keys that fits a statement.
    RecordList findOwnedBy(const QString& ownerField, const QList<qint64>& owners)
    {
        RecordList records;
        if (owners.isEmpty())
            return records;
        const U path(m_variable);
        const Query::NumberPath<qint64>& owner = numberPath(path, ownerField);
        const int room = Query::SqlQuery(path).parameterRoom();
        DatabaseTransaction transaction(this->connection(), DatabaseTransaction::Mode::Deferred);
        for (const QList<qint64>& chunk : Query::chunked(owners, room)) {
            Query::SqlQuery query(path);
            query.where(owner.in(chunk));
            records += Query::fetch<T>(this->connection(), query.selectRecords());
        }
        transaction.commit();
        return records;
    }

    // Reads the records of every owner in owners (those with a key) and sets
    // each owner's list to its own records: an empty list when it has none.
    // Owners without a key get an empty list too.
    template <class Owner>
    void loadInto(const QList<std::shared_ptr<Owner>>& owners,
                  std::optional<QList<std::shared_ptr<T>>> Owner::*list, const QString& ownerField)
    {
        QList<qint64> keys;
        QSet<qint64> seen;
        for (const std::shared_ptr<Owner>& owner : owners) {
            if (!owner)
                continue;
            (*owner).*list = QList<std::shared_ptr<T>>();
            const std::optional<qint64> key = owner->id();
            if (key && !seen.contains(*key)) {
                seen.insert(*key);
                keys.append(*key);
            }
        }
        if (keys.isEmpty())
            return;
        QHash<qint64, QList<std::shared_ptr<T>>> byOwner;
        const FieldDescriptor& ownerDescriptor = Query::requireField(T::staticDescriptor(), ownerField);
        for (const std::shared_ptr<T>& record : findOwnedBy(ownerField, keys)) {
            const QVariant value = ownerDescriptor.get(*record);
            if (value.isValid())
                byOwner[value.toLongLong()].append(record);
        }
        for (const std::shared_ptr<Owner>& owner : owners) {
            if (!owner)
                continue;
            const std::optional<qint64> key = owner->id();
            if (key)
                (*owner).*list = byOwner.value(*key);
        }
    }

protected:
    // tableName and primaryKeyName as AbstractDAO; variable: the name of the
    // query type that find() makes.
    OwnedRecordDAO(SpringConfiguration& configuration, QString tableName, QString primaryKeyName, QString variable)
        : Base(configuration, std::move(tableName), std::move(primaryKeyName))
        , m_variable(std::move(variable))
    {
    }

    const QString& variable() const { return m_variable; }

    // The 64-bit column path of a field of this record; std::logic_error
    // when the query type has none of that name.
    static const Query::NumberPath<qint64>& numberPath(const U& path, const QString& field)
    {
        const auto* found = path.template pathAs<Query::NumberPath<qint64>>(field);
        if (found == nullptr)
            throw std::logic_error(QStringLiteral("The query type has no path %1").arg(field).toStdString());
        return *found;
    }

private:
    QString m_variable;
};
