/*
 * Turns a record's descriptor into SQL text, binds the record's values to its placeholders and
 * runs it on the calling thread's connection. One walk over the descriptor's fields fills the
 * lists of columns and values together, so their positions agree. Around a write, a
 * SearchIndexUpkeep is made first and told the key afterwards; the writing methods must keep that
 * order. The running container and the key generator are shared by the whole process, each behind
 * its own mutex.
 */
#include "database/dao/DataAccessObject.h"

#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SearchIndex.h"
#include "database/model/AbstractModel.h"
#include "database/query/ColumnValue.h"
#include "database/query/QueryExecution.h"
#include "database/query/SqlQuery.h"
#include "database/serialization/UtilitiesReflection.h"
#include "database/SqlCipherDriver.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// How often an insert draws a new key after a clash with a stored one. With
// 2^64 keys a single clash is already most unlikely; several in a row mean
// something else is wrong, and the failure is passed on.
constexpr int maximumKeyDraws = 8;

// The pointer is read and replaced only under the mutex. Callers get a shared pointer of their
// own, so a container fetched just before a shutdown lives until they let it go.
struct ContainerHolder {
    std::mutex mutex;
    std::shared_ptr<SpringConfiguration> container;
};

// Never destroyed: the container must not be closed during the destruction
// of statics, after the threads' own connections are gone. The application
// object's end closes it instead (qAddPostRoutine).
ContainerHolder& holder()
{
    static ContainerHolder* const instance = new ContainerHolder;
    return *instance;
}

// A QRandomGenerator object is not thread-safe by itself, so drawing and the exchange of
// replacement both need the mutex. While replacement is empty, the generator supplies the keys.
struct KeyGenerator {
    std::mutex mutex;
    QRandomGenerator generator = QRandomGenerator::securelySeeded();
    DataAccessObject::KeySource replacement;
};

KeyGenerator& keyGenerator()
{
    static KeyGenerator* const instance = new KeyGenerator;
    return *instance;
}

// Lists and nested records are ruled out by their kind before isColumn() is asked. Insert and
// update share this test and so agree on what is stored.
bool hasColumnValue(const FieldDescriptor& field)
{
    switch (field.kind) {
    case FieldKind::LongList:
    case FieldKind::TextList:
    case FieldKind::Record:
    case FieldKind::RecordList:
        return false;
    default:
        return field.isColumn();
    }
}

// A missing key becomes an invalid QVariant. Bound as NULL, it makes "key = ?" true for no row, so
// such an update or delete changes nothing.
QVariant keyValue(const AbstractModel& model)
{
    const std::optional<qint64> key = model.id();
    return key ? QVariant::fromValue<qint64>(*key) : QVariant();
}

void closeAtApplicationEnd()
{
    DataAccessObject::shutdownSpringContainer();
}

} // namespace

DataAccessObject::DataAccessObject(SpringConfiguration& configuration)
    : m_configuration(configuration)
{
}

DataAccessObject::~DataAccessObject() = default;

void DataAccessObject::initializeSpringContainer()
{
    initializeSpringContainer(std::shared_ptr<SpringConfiguration>(SpringConfiguration::createForApplication()));
}

void DataAccessObject::initializeSpringContainer(std::shared_ptr<SpringConfiguration> container)
{
    if (!container)
        throw std::invalid_argument("No container was given");
    // Declared outside the block so that the old container is let go after the unlock: a
    // destructor that came back to this class would otherwise deadlock on the non-recursive mutex.
    std::shared_ptr<SpringConfiguration> replaced;
    {
        std::lock_guard<std::mutex> lock(holder().mutex);
        replaced = std::move(holder().container);
        holder().container = std::move(container);
    }
    static std::once_flag hookRegistered;
    std::call_once(hookRegistered, [] { qAddPostRoutine(closeAtApplicationEnd); });
}

void DataAccessObject::shutdownSpringContainer()
{
    // Released after the unlock, as in the start-up. A repeated call moves out an empty pointer
    // and does nothing.
    std::shared_ptr<SpringConfiguration> stopped;
    {
        std::lock_guard<std::mutex> lock(holder().mutex);
        stopped = std::move(holder().container);
    }
}

std::shared_ptr<SpringConfiguration> DataAccessObject::applicationContext()
{
    std::lock_guard<std::mutex> lock(holder().mutex);
    if (!holder().container)
        throw std::logic_error("The container of the data-access objects is not started");
    return holder().container;
}

bool DataAccessObject::containerStarted()
{
    std::lock_guard<std::mutex> lock(holder().mutex);
    return holder().container != nullptr;
}

// Recursive because instanceOf() constructs an object while holding it: a constructor that asks
// for another data-access object locks again on the same thread.
std::recursive_mutex& DataAccessObject::componentMutex()
{
    static std::recursive_mutex* const mutex = new std::recursive_mutex;
    return *mutex;
}

qint64 DataAccessObject::newId()
{
    KeyGenerator& keys = keyGenerator();
    std::lock_guard<std::mutex> lock(keys.mutex);
    for (;;) {
        // The cast keeps the bits, so the upper half of the unsigned range turns negative; 2^64-1
        // becomes -1 and is redrawn. A replacement runs under the lock and must not call newId()
        // itself.
        const qint64 drawn = keys.replacement ? keys.replacement()
                                              : static_cast<qint64>(keys.generator.generate64());
        if (drawn != 0 && drawn != -1)
            return drawn;
    }
}

DataAccessObject::KeySource DataAccessObject::replaceKeySource(KeySource source)
{
    KeyGenerator& keys = keyGenerator();
    std::lock_guard<std::mutex> lock(keys.mutex);
    KeySource previous = std::move(keys.replacement);
    keys.replacement = std::move(source);
    return previous;
}

void DataAccessObject::nullEmptyStrings(Reflectable* object)
{
    Utilities::nullEmptyStrings(object);
}

DatabaseConnection& DataAccessObject::connection() const
{
    return m_configuration.connection();
}

// Callers rely on this check when they dereference keyField() without a test of their own, so it
// must come before they build a statement.
const RecordDescriptor& DataAccessObject::storedDescriptor(const RecordDescriptor& descriptor)
{
    if (descriptor.table.isEmpty())
        throw std::logic_error(QStringLiteral("%1 is not stored in a table").arg(descriptor.typeName).toStdString());
    const FieldDescriptor* key = descriptor.keyField();
    if (key == nullptr || !key->isColumn())
        throw std::logic_error(QStringLiteral("%1 has no key column").arg(descriptor.typeName).toStdString());
    return descriptor;
}

void DataAccessObject::insertRecord(AbstractModel& model, bool keyWasDrawn)
{
    const RecordDescriptor& descriptor = storedDescriptor(model.descriptor());
    QStringList columns;
    QStringList placeholders;
    QList<const FieldDescriptor*> fields;
    // Parameter n belongs to fields[n-1]. For a column a, a list b and a column c, the text is
    // "(a,c) VALUES (?,?)", and c is bound as parameter 2 although it is the third field.
    for (const FieldDescriptor& field : descriptor.fields) {
        if (!hasColumnValue(field))
            continue;
        columns.append(field.column);
        placeholders.append(QStringLiteral("?"));
        fields.append(&field);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(descriptor.table, columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    DatabaseStatement statement(connection(), sql);
    // The key stays open here, since the loop may still change it or the engine may assign it.
    SearchIndexUpkeep upkeep(connection(), descriptor.table, std::nullopt);
    for (int attempt = 1;; ++attempt) {
        // SQLite refuses new bindings on a statement that has run until it is reset. All values
        // are bound again because the key among them has changed.
        statement.reset();
        for (qsizetype index = 0; index < fields.size(); ++index) {
            const FieldDescriptor& field = *fields.at(index);
            Query::bindValue(statement, static_cast<int>(index) + 1,
                             Query::columnValue(field.kind, field.get(model)));
        }
        try {
            statement.execute();
            upkeep.written(model.id() ? *model.id() : connection().lastInsertRowId());
            return;
        } catch (const DatabaseException& failure) {
            // Only a clash of the primary key is worth another try; a new key would not cure any
            // other broken constraint. With the limit of 8, failures of attempts 1 to 7 draw a new
            // key and the eighth goes to the caller.
            if (!keyWasDrawn || failure.resultCode() != SQLITE_CONSTRAINT_PRIMARYKEY || attempt >= maximumKeyDraws)
                throw;
        }
        model.id(newId());
    }
}

void DataAccessObject::updateRecord(const AbstractModel& model, const QSet<QString>* onlyFields)
{
    const RecordDescriptor& descriptor = storedDescriptor(model.descriptor());
    const FieldDescriptor& key = *descriptor.keyField();
    QStringList assignments;
    QVariantList values;
    for (const FieldDescriptor& field : descriptor.fields) {
        if (!hasColumnValue(field) || &field == &key)
            continue;
        if (onlyFields != nullptr && !onlyFields->contains(field.name))
            continue;
        assignments.append(field.column + QStringLiteral(" = ?"));
        values.append(Query::columnValue(field.kind, field.get(model)));
    }
    // Without assignments the SET clause would be empty, which is not valid SQL.
    if (assignments.isEmpty())
        return;
    // Appended last because its placeholder follows those of SET: with two assignments the key is
    // parameter 3.
    values.append(keyValue(model));
    DatabaseStatement statement(connection(), QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                                  .arg(descriptor.table, assignments.join(QStringLiteral(", ")),
                                                       key.column));
    Query::bindValues(statement, values);
    const std::optional<qint64> recordKey = model.id();
    // Made while the row still has its old values, and told of the key once the new ones are
    // stored. A record without a key gets none, as it matches no row.
    std::optional<SearchIndexUpkeep> upkeep;
    if (recordKey)
        upkeep.emplace(connection(), descriptor.table, recordKey);
    statement.execute();
    if (upkeep)
        upkeep->written(*recordKey);
}

void DataAccessObject::deleteRecord(const AbstractModel& model)
{
    const RecordDescriptor& descriptor = storedDescriptor(model.descriptor());
    DatabaseStatement statement(connection(), QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                                  .arg(descriptor.table, descriptor.keyField()->column));
    Query::bindValue(statement, 1, keyValue(model));
    const std::optional<qint64> recordKey = model.id();
    std::optional<SearchIndexUpkeep> upkeep;
    if (recordKey)
        upkeep.emplace(connection(), descriptor.table, recordKey);
    statement.execute();
    if (upkeep)
        upkeep->written(*recordKey);
}

void DataAccessObject::deleteRecords(const RecordDescriptor& descriptor, const QList<qint64>& ids)
{
    storedDescriptor(descriptor);
    const QString prefix =
        QStringLiteral("DELETE FROM %1 WHERE %2 IN (").arg(descriptor.table, descriptor.keyField()->column);
    // The index entries go with the rows, in one transaction.
    std::optional<DatabaseTransaction> transaction;
    std::vector<SearchIndexUpkeep> upkeeps;
    // A table without search indexes gets no transaction here, so its chunks are undone together
    // only inside one that the caller holds.
    if (!SearchIndex::ofTable(descriptor.table).isEmpty()) {
        transaction.emplace(connection());
        upkeeps.reserve(static_cast<std::size_t>(ids.size()));
        for (const qint64 id : ids)
            upkeeps.emplace_back(connection(), descriptor.table, id);
    }
    // The placeholders are built anew for each chunk because the last may be shorter: 5 ids at a
    // limit of 2 would give statements of 2, 2 and 1.
    for (const QList<qint64>& chunk : Query::chunked(ids, SqlCipherDriver::maximumBoundParameters)) {
        QStringList placeholders;
        placeholders.reserve(chunk.size());
        for (qsizetype index = 0; index < chunk.size(); ++index)
            placeholders.append(QStringLiteral("?"));
        DatabaseStatement statement(connection(), prefix + placeholders.join(QLatin1Char(',')) + QLatin1Char(')'));
        for (qsizetype index = 0; index < chunk.size(); ++index)
            statement.bindInt64(static_cast<int>(index) + 1, chunk.at(index));
        statement.execute();
    }
    // upkeeps was filled in the order of ids, so equal positions belong together. This must
    // precede the commit, which then covers rows and entries alike.
    for (std::size_t index = 0; index < upkeeps.size(); ++index)
        upkeeps[index].written(ids.at(static_cast<qsizetype>(index)));
    if (transaction)
        transaction->commit();
}

QList<qint64> DataAccessObject::recordIds(const RecordDescriptor& descriptor)
{
    storedDescriptor(descriptor);
    DatabaseStatement statement(connection(),
                                QStringLiteral("SELECT %1 FROM %2").arg(descriptor.keyField()->column, descriptor.table));
    QList<qint64> ids;
    while (statement.step()) {
        // SQLite reads NULL as the integer 0, which would pass for a key.
        if (!statement.isNull(0))
            ids.append(statement.columnInt64(0));
    }
    return ids;
}

bool DataAccessObject::recordExists(const AbstractModel& model)
{
    const RecordDescriptor& descriptor = storedDescriptor(model.descriptor());
    const std::optional<qint64> key = model.id();
    // Bound as NULL, a missing key would look like a row that does not exist.
    if (!key)
        throw std::invalid_argument("A record without a key cannot be looked up");
    DatabaseStatement statement(connection(), QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                                  .arg(descriptor.table, descriptor.keyField()->column));
    statement.bindInt64(1, *key);
    return statement.step();
}

ReflectableList DataAccessObject::runRecordQuery(Query::SqlQuery& query, const Query::NumberPath<qint64>& keyPath,
                                                 const std::optional<int>& limit,
                                                 const std::optional<QList<qint64>>& idsNotIn)
{
    const bool excluding = idsNotIn && !idsNotIn->isEmpty();
    // The limit takes a parameter too: with room for 100, a limited query can exclude 99 keys in
    // SQL, and 100 keys lead to the filtering below.
    const int limitParameters = limit ? 1 : 0;
    if (!excluding || idsNotIn->size() <= query.parameterRoom() - limitParameters) {
        if (excluding)
            query.where(keyPath.notIn(*idsNotIn));
        if (limit)
            query.limit(*limit);
        return Query::fetchRecords(connection(), query.selectRecords());
    }

    // The limit stays out of this SQL, where it would count rows that are dropped afterwards. For
    // keys 5, 7, 9 with 5 excluded and a limit of 2, SQL would leave only 7; the loop gives 7 and
    // 9.
    const Query::SqlStatement selection = query.selectRecords();
    const FieldDescriptor* key = selection.descriptor->keyField();
    qsizetype keyColumn = -1;
    for (qsizetype index = 0; index < selection.fields.size(); ++index) {
        if (selection.fields.at(index) == key)
            keyColumn = index;
    }
    if (keyColumn < 0)
        throw std::logic_error("The record query does not read the key");
    const QSet<qint64> excluded(idsNotIn->cbegin(), idsNotIn->cend());
    DatabaseStatement statement = Query::prepare(connection(), selection);
    ReflectableList records;
    // The size is tested before the step, so no row is read beyond the limit, and a limit of 0
    // reads none.
    while ((!limit || records.size() < *limit) && statement.step()) {
        if (!statement.isNull(static_cast<int>(keyColumn))
            && excluded.contains(statement.columnInt64(static_cast<int>(keyColumn))))
            continue;
        records.append(Query::readRecord(statement, *selection.descriptor, selection.fields));
    }
    return records;
}
