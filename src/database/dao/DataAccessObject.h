#pragma once

#include "database/SpringConfiguration.h"
#include "database/model/RecordDescriptor.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AbstractModel;
class DatabaseConnection;

namespace Query {
class SqlQuery;
template <typename T>
class NumberPath;
} // namespace Query

// What every data-access object shares, whatever its record type: the
// running container and the lookup of the objects it holds, the generator of
// record keys, and the statements that the field tables (RecordDescriptor)
// describe completely: insert, update and delete by key, the list of keys.
// AbstractDAO<T, Y, U> builds the typed operations on it; DatabaseDAO, which
// has no record type of its own, derives from AbstractDAO<AbstractModel, ...>
// and so from this class too.
//
// Threads: the class-level members may be called from any thread. A
// data-access object holds no state of its own between calls and may be
// used by several threads at once; each call runs on the calling thread's
// own connection (SpringConfiguration::connection()) and never keeps it
// after the call.
class DataAccessObject {
public:
    virtual ~DataAccessObject();

    DataAccessObject(const DataAccessObject&) = delete;
    DataAccessObject& operator=(const DataAccessObject&) = delete;

    // ---- the running container ----------------------------------------------

    // The program's container: the database file beside the program (its name
    // by the mode), the configuration's key. Replaces a running one. The
    // container is closed when the application object is destroyed, or by
    // shutdownSpringContainer(). Opens no connection yet.
    static void initializeSpringContainer();
    // Makes the given container the running one (a test's own database, a
    // start-up over another folder). Replaces a running one.
    static void initializeSpringContainer(std::shared_ptr<SpringConfiguration> container);
    // Drops the running container; it closes once nobody else holds it. Call
    // it only while no thread is inside a data-access call.
    static void shutdownSpringContainer();
    // The running container; throws std::logic_error when none was started
    // (as on a client computer).
    static std::shared_ptr<SpringConfiguration> applicationContext();
    static bool containerStarted();

    // The one object of class D that the container holds, made on first
    // request (D is constructed from the container). Every call asks the
    // container anew; nothing is cached elsewhere. The container must outlive
    // the use of what this returns.
    template <class D>
    static std::shared_ptr<D> instanceOf(SpringConfiguration& container)
    {
        std::lock_guard<std::recursive_mutex> lock(componentMutex());
        std::shared_ptr<D> found = container.component<D>();
        if (!found) {
            found = std::make_shared<D>(container);
            container.setComponent<D>(found);
        }
        return found;
    }
    // The same in the running container; throws std::logic_error when none.
    template <class D>
    static std::shared_ptr<D> instanceOf()
    {
        return instanceOf<D>(*applicationContext());
    }

    // ---- record keys ----------------------------------------------------------

    // A new random key over the whole 64-bit range, negative values
    // included; never 0 or -1, which mean "no key" to the records' callers.
    // One generator, seeded from the system's secure source once per
    // process, shared by every data-access object and thread.
    static qint64 newId();
    // Tests only: the raw values newId() draws from (it still redraws 0 and
    // -1). An empty function restores the generator. Returns the previous one.
    using KeySource = std::function<qint64()>;
    static KeySource replaceKeySource(KeySource source);

    // The blank-text clean-up of the records (Utilities::nullEmptyStrings).
    static void nullEmptyStrings(Reflectable* object);

    SpringConfiguration& configuration() const { return m_configuration; }

protected:
    explicit DataAccessObject(SpringConfiguration& configuration);

    // The calling thread's connection of this object's container.
    DatabaseConnection& connection() const;

    // ---- statements from the field tables ---------------------------------
    // Each runs on the calling thread's connection inside the caller's
    // transaction; every value is bound. The table, its key and its columns
    // are the record's descriptor's (the fields that have a column; lists and
    // records never have one). A descriptor without a table or a key field
    // throws std::logic_error.

    // INSERT of every column as the record holds it (none as NULL). When
    // keyWasDrawn, a key that another row already has is drawn anew
    // (newId(), set in the record) and the insert repeated, a few times at
    // most; a key the caller gave is never replaced, its clash fails.
    void insertRecord(AbstractModel& model, bool keyWasDrawn);
    // UPDATE of every column but the key by the record's key (none as NULL),
    // or only of the columns of the fields named in onlyFields when given.
    // A key that no row has updates nothing.
    void updateRecord(const AbstractModel& model, const QSet<QString>* onlyFields = nullptr);
    // DELETE by the record's key; a key that no row has deletes nothing.
    void deleteRecord(const AbstractModel& model);
    // DELETE of every row whose key is in ids, in statements of at most the
    // engine's parameter limit; no ids, no statement.
    void deleteRecords(const RecordDescriptor& descriptor, const QList<qint64>& ids);
    // Every key of the table, in no defined order.
    QList<qint64> recordIds(const RecordDescriptor& descriptor);
    // Whether a row with the record's key exists; std::invalid_argument when
    // the record has no key.
    bool recordExists(const AbstractModel& model);

    // Runs a record query of the query builder with the common criteria
    // that are applied last: at most limit records (none: no limit), and
    // none whose key is in idsNotIn. The exclusion is a NOT IN condition
    // when the list fits the statement's parameter room, else the rows are
    // filtered as they are read (a NOT IN list cannot be split), the limit
    // then counting only the records kept. The order is the query's.
    ReflectableList runRecordQuery(Query::SqlQuery& query, const Query::NumberPath<qint64>& keyPath,
                                   const std::optional<int>& limit, const std::optional<QList<qint64>>& idsNotIn);

    static const RecordDescriptor& storedDescriptor(const RecordDescriptor& descriptor);

private:
    static std::recursive_mutex& componentMutex();

    SpringConfiguration& m_configuration;
};
