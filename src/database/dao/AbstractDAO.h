#pragma once

#include "database/DatabaseTransaction.h"
#include "database/dao/DataAccessObject.h"
#include "database/model/AbstractModel.h"
#include "database/query/Paths.h"
#include "database/query/SqlQuery.h"
#include "enumeration/ErrorCode.h"
#include "enumeration/ErrorType.h"
#include "exception/ValidationException.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>

// The generic data-access object of one record type: T the record (an
// AbstractModel), Y its search criteria (an AbstractSearch), U its query type
// (Metamodel::QPreset ...). It gives every record type, once, the insert with
// a drawn key, the update and delete by key, the delete of a list of keys,
// the list of keys, the insert-or-update of a record that keeps its key, and
// the query over criteria with the criteria that every type shares; the
// subclass adds its own criteria (addCriteria), its rules (validate) and its
// query type (find).
//
// Transactions: every public operation runs in one transaction on the
// calling thread's connection, which joins a transaction already running on
// that thread (DatabaseTransaction). A failure, a ValidationException
// included, rolls the whole transaction back, the outer one included; what
// save() and change() did to the caller's record (key, time, blanked texts)
// stays done.
//
// Threads: as DataAccessObject. Errors for users are ValidationException;
// failures of the engine are DatabaseException.
template <class T, class Y, class U>
class AbstractDAO : public DataAccessObject {
public:
    using Record = T;
    using Search = Y;
    using QueryType = U;
    using RecordList = QList<std::shared_ptr<T>>;

    // Inserts the record. A key that is none, 0 or -1 is replaced by a drawn
    // one (newId()), drawn again should it clash with a stored key; any other
    // key, a negative one too, is kept. A last-update time that is none
    // becomes the current time. Then validate(), then the INSERT of every
    // column.
    virtual void save(T& model)
    {
        DatabaseTransaction transaction(connection());
        const std::optional<qint64> key = model.id();
        const bool drawKey = !key || *key == 0 || *key == -1;
        if (drawKey)
            model.id(newId());
        if (!model.lastUpdateTime())
            model.lastUpdateTime(QDateTime::currentDateTime());
        validate(model);
        insertRecord(model, drawKey);
        transaction.commit();
    }

    // Updates every column but the key by the record's key, none values as
    // NULL; a last-update time that is none becomes the current time first,
    // then validate(). A key that no row has changes nothing.
    virtual void change(T& model)
    {
        DatabaseTransaction transaction(connection());
        if (!model.lastUpdateTime())
            model.lastUpdateTime(QDateTime::currentDateTime());
        validate(model);
        updateRecord(model);
        transaction.commit();
    }

    // A record that arrives with its key (from another computer): change()
    // when a row has the key, else saveCopy(). std::invalid_argument when the
    // record has no key.
    virtual void copy(T& model)
    {
        DatabaseTransaction transaction(connection());
        if (recordExists(model))
            change(model);
        else
            saveCopy(model);
        transaction.commit();
    }

    // Deletes the row of the record's key; its children are not touched here
    // (the schema's own links decide). A key that no row has deletes nothing.
    virtual void remove(T& model)
    {
        DatabaseTransaction transaction(connection());
        deleteRecord(model);
        transaction.commit();
    }

    // Deletes every row of the type whose key is in the list; an empty list
    // sends no statement.
    virtual void remove(const QList<qint64>& ids)
    {
        if (ids.isEmpty())
            return;
        DatabaseTransaction transaction(connection());
        deleteRecords(recordDescriptor(), ids);
        transaction.commit();
    }

    // Every key of the type, in no defined order.
    virtual QList<qint64> ids()
    {
        DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
        QList<qint64> result = recordIds(recordDescriptor());
        transaction.commit();
        return result;
    }

    // The subclass's query: find(search, path) over its query type. No
    // criteria (nullptr): every record of the type.
    virtual RecordList find(Y* search) = 0;

    // The record type's rules; throws ValidationException with an ErrorCode.
    // save() and change() call it before they write.
    virtual void validate(T& model) = 0;

    // The entity name ("Preset") and its key field ("presetId").
    const QString& tableName() const { return m_tableName; }
    const QString& primaryKeyName() const { return m_primaryKeyName; }

protected:
    // tableName: the record type's entity name, primaryKeyName: its key
    // field; both must be those of T's field table (std::logic_error). Both
    // empty for a data-access object without a record type of its own.
    AbstractDAO(SpringConfiguration& configuration, QString tableName, QString primaryKeyName)
        : DataAccessObject(configuration)
        , m_tableName(std::move(tableName))
        , m_primaryKeyName(std::move(primaryKeyName))
    {
        if constexpr (hasOwnDescriptor) {
            const RecordDescriptor& descriptor = storedDescriptor(T::staticDescriptor());
            if (descriptor.typeName != m_tableName || descriptor.keyField()->name != m_primaryKeyName)
                throw std::logic_error(QStringLiteral("%1.%2 does not name the record type %3")
                                           .arg(m_tableName, m_primaryKeyName, descriptor.typeName)
                                           .toStdString());
        }
    }

    // The generic query, in its own transaction:
    //  1. no criteria: every record, in no defined order;
    //  2. the criteria's own blank texts become none, in the caller's record;
    //  3. a limit below 1 is refused (ValidationException LIMIT_REQUIRED);
    //  4. the common criteria: key >= fromId; ascending key order when
    //     orderById, ahead of the subclass's orderings; no key of idsNotIn
    //     (an empty list excludes nothing); fromLastUpdateDate restricts
    //     nothing, as no data-access object applies it;
    //  5. addCriteria() of the subclass;
    //  6. at most limit records.
    RecordList find(Y* search, const U& path)
    {
        DatabaseTransaction transaction(connection(), DatabaseTransaction::Mode::Deferred);
        Query::SqlQuery query(path);
        ReflectableList found;
        if (search == nullptr) {
            found = runRecordQuery(query, keyPath(path), std::nullopt, std::nullopt);
        } else {
            nullEmptyStrings(search);
            if (search->limit && *search->limit < 1)
                throw ValidationException(ErrorType::BAD_REQUEST, ErrorCode::LIMIT_REQUIRED);
            addCommonSearchCriteria(query, *search, path);
            addCriteria(*search, path, query);
            found = runRecordQuery(query, keyPath(path), search->limit, search->idsNotIn);
        }
        transaction.commit();
        RecordList records;
        records.reserve(found.size());
        for (const ReflectablePointer& record : found)
            records.append(std::static_pointer_cast<T>(record));
        return records;
    }

    // The subclass's own conditions, orderings and joins, on path.
    virtual void addCriteria(Y& search, const U& path, Query::SqlQuery& query) = 0;

    // After a query for records that would clash with model (the same name
    // ...): model itself no longer counts when it has a key (records are
    // equal by type and key), and anything else left raises
    // ValidationException(code). found is changed in place.
    void validateExistence(const T& model, RecordList& found, ErrorCode code)
    {
        if (model.id()) {
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [&model](const std::shared_ptr<T>& candidate) {
                                           return candidate && model.equals(*candidate);
                                       }),
                        found.end());
        }
        if (!found.isEmpty())
            throw ValidationException(code);
    }

    // The insert of a record that keeps its key and last-update time, as it
    // holds them (a time of none is stored as NULL): validate(), then INSERT.
    void saveCopy(T& model)
    {
        DatabaseTransaction transaction(connection());
        validate(model);
        insertRecord(model, false);
        transaction.commit();
    }

private:
    static constexpr bool hasOwnDescriptor = !std::is_same_v<T, AbstractModel>;

    static const RecordDescriptor& recordDescriptor()
    {
        if constexpr (hasOwnDescriptor)
            return T::staticDescriptor();
        else
            throw std::logic_error("This data-access object has no record type of its own");
    }

    const Query::NumberPath<qint64>& keyPath(const U& path) const
    {
        try {
            const auto* found = path.template pathAs<Query::NumberPath<qint64>>(m_primaryKeyName);
            if (found == nullptr)
                throw std::logic_error(
                    QStringLiteral("The query type has no key path %1").arg(m_primaryKeyName).toStdString());
            return *found;
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Error while trying to add a common criteria"));
        }
    }

    void addCommonSearchCriteria(Query::SqlQuery& query, const Y& search, const U& path)
    {
        const Query::NumberPath<qint64>& key = keyPath(path);
        try {
            if (search.fromId)
                query.where(key.goe(*search.fromId));
            if (search.orderById)
                query.orderBy(key.asc());
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Error while trying to add a common criteria"));
        }
    }

    QString m_tableName;
    QString m_primaryKeyName;
};
