/*
 * Runs the generic save, copy, change, remove and find operations of AbstractDAO against a real
 * database, through a small DAO for the template table. Each test gets a new folder and container
 * from init(), works through dao(), and checks the result with storedRow() and rowCount(), which
 * read the table by plain SQL and so do not lean on the operations under test. The container and
 * the source of new keys are shared by the whole process; cleanup() puts both back, in an order
 * that matters.
 */
#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/DatabaseTransaction.h"
#include "database/SpringConfiguration.h"
#include "database/dao/AbstractDAO.h"
#include "database/metamodel/QTemplate.h"
#include "database/model/Template.h"
#include "database/search/TemplateSearch.h"
#include "exception/ValidationException.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const QByteArray testKey = QByteArrayLiteral("generic data access test key");

// The generic operations over the template table, with rules that show
// what the base does around them: "refused" as text fails validation, and
// every validation is counted.
class TemplateRecordsDAO : public AbstractDAO<Template, TemplateSearch, Metamodel::QTemplate> {
public:
    // Both names must fit the record type; constructorNamesMustBeTheRecordsOwn() shows that a
    // wrong key name throws here.
    explicit TemplateRecordsDAO(SpringConfiguration& configuration)
        : AbstractDAO(configuration, QStringLiteral("Template"), QStringLiteral("templateId"))
    {
    }

    using AbstractDAO::validateExistence;

    // The base builds and runs the query; this override only supplies the path whose columns
    // addCriteria() compares.
    RecordList find(TemplateSearch* search) override
    {
        return AbstractDAO::find(search, Metamodel::QTemplate(QStringLiteral("template")));
    }

    // Takes the record by non-const reference because it may change it before it is stored. The
    // count goes up before the check, so a refused record is counted as well.
    void validate(Template& model) override
    {
        ++validations;
        nullEmptyStrings(&model);
        if (model.text == QStringLiteral("refused"))
            throw ValidationException(ErrorCode::ERROR);
    }

    // Lives as long as the container's DAO and also counts the saves that prepare a test, so
    // compare differences rather than totals.
    int validations = 0;

protected:
    // An absent type adds no condition and so finds every type. Blank text has already been turned
    // into an absent value when this runs, as blankCriteriaTextCountsAsNone() shows.
    void addCriteria(TemplateSearch& search, const Metamodel::QTemplate& path, Query::SqlQuery& query) override
    {
        if (search.templateType)
            query.where(path.templateType.eq(*search.templateType));
    }
};

// Leaves lastUpdateDate unset, so a test sees whether an operation fills it. No id asks save() for
// a drawn key; an explicit std::nullopt as type stands for a NULL column.
std::shared_ptr<Template> makeTemplate(std::optional<qint64> id, const QString& text,
                                       const std::optional<QString>& type = QStringLiteral("Treatment"))
{
    auto record = std::make_shared<Template>();
    record->templateId = id;
    record->text = text;
    record->templateType = type;
    return record;
}

// Reads the key without a check, so each record must have one; records read from the table do.
QList<qint64> idsOf(const QList<std::shared_ptr<Template>>& records)
{
    QList<qint64> ids;
    for (const std::shared_ptr<Template>& record : records)
        ids.append(*record->templateId);
    return ids;
}

// Used where no order was asked for, since SQL then promises none. It sorts its own copy.
QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Both ends are included: range(1, 10) gives ten keys. A start above the end gives an empty list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 id = from; id <= to; ++id)
        ids.append(id);
    return ids;
}

// The keys of the criteria rows' table.
const QList<qint64> criteriaKeys = {-5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 4000};

} // namespace

class TestDaoGeneric : public QObject {
    Q_OBJECT

private:
    // Declared before the container, so that it is destroyed after it and the database is closed
    // before its folder goes.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<SpringConfiguration> m_container;

    // The shared pointer is a temporary, but the reference stays valid because the container keeps
    // the component.
    TemplateRecordsDAO& dao() { return *DataAccessObject::instanceOf<TemplateRecordsDAO>(); }

    int rowCount()
    {
        DatabaseStatement statement(m_container->connection(), QStringLiteral("SELECT COUNT(*) FROM template"));
        // The result of step() needs no check, as COUNT(*) gives one row even for an empty table.
        statement.step();
        return static_cast<int>(statement.columnInt64(0));
    }

    // The stored text, type and time of a row; an invalid list when no row has the key.
    QVariantList storedRow(qint64 id)
    {
        DatabaseStatement statement(
            m_container->connection(),
            QStringLiteral("SELECT text, template_type, last_update_date FROM template WHERE template_id = ?"));
        // Parameters are numbered from 1, the columns read below from 0.
        statement.bindInt64(1, id);
        if (!statement.step())
            return {};
        // NULL becomes an invalid QVariant, which keeps it apart from empty text and from time 0.
        // With no row, value(i) on the empty list is invalid too, so a test that expects NULL
        // should first check that the row exists.
        return {statement.isNull(0) ? QVariant() : QVariant(statement.columnText(0)),
                statement.isNull(1) ? QVariant() : QVariant(statement.columnText(1)),
                statement.isNull(2) ? QVariant() : QVariant(statement.columnInt64(2))};
    }

    // One transaction around all the saves spares a commit for each record, which counts with
    // thousands of keys. The keys must not be 0 or -1, since save() would replace them. Key 42
    // gets the text "text 42".
    void saveWithKeys(const QList<qint64>& ids)
    {
        DatabaseTransaction transaction(m_container->connection());
        for (qint64 id : ids)
            dao().save(*makeTemplate(id, QStringLiteral("text %1").arg(id)));
        transaction.commit();
    }

private Q_SLOTS:
    // A new folder for each test means that row counts and key lists start from an empty table.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_container = std::make_shared<SpringConfiguration>(m_folder->filePath(QStringLiteral("data")), testKey);
        DataAccessObject::initializeSpringContainer(m_container);
    }

    void cleanup()
    {
        // Must happen even after a failed test: the source set by
        // drawnKeyIsRedrawnForNoKeyAndForAClash() refers to a local list that is gone by now.
        DataAccessObject::replaceKeySource({});
        // DataAccessObject and this class both hold the container, so both must let go before the
        // folder is removed; an open database file could not be deleted on some platforms. One
        // test has shut the container down already, so this call may be the second.
        DataAccessObject::shutdownSpringContainer();
        m_container.reset();
        m_folder.reset();
    }

    void instanceIsTheContainersOne()
    {
        const std::shared_ptr<TemplateRecordsDAO> first = DataAccessObject::instanceOf<TemplateRecordsDAO>();
        QVERIFY(first);
        QCOMPARE(DataAccessObject::instanceOf<TemplateRecordsDAO>(), first);
        QCOMPARE(m_container->component<TemplateRecordsDAO>(), first);
        QCOMPARE(&first->configuration(), m_container.get());

        // m_container still keeps the container alive here, so the exception below comes from the
        // shutdown and not from a destroyed object.
        DataAccessObject::shutdownSpringContainer();
        QVERIFY(!DataAccessObject::containerStarted());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, DataAccessObject::instanceOf<TemplateRecordsDAO>());
    }

    void drawnKeysAreNeverNoKeyAndDiffer()
    {
        QSet<qint64> keys;
        bool negativeSeen = false;
        for (int index = 0; index < 300; ++index) {
            const qint64 key = DataAccessObject::newId();
            // 0 and -1 both mean "no key yet", so a drawn key must be neither.
            QVERIFY(key != 0 && key != -1);
            negativeSeen = negativeSeen || key < 0;
            keys.insert(key);
        }
        QCOMPARE(keys.size(), 300);
        // If both signs are equally likely, 300 draws without a negative key have a chance of 1 in
        // 2 to the power of 300.
        QVERIFY(negativeSeen);
    }

    void saveReplacesNoKeyOnly_data()
    {
        QTest::addColumn<QVariant>("givenKey");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("none") << QVariant() << true;
        QTest::newRow("0") << QVariant::fromValue<qint64>(0) << true;
        QTest::newRow("-1") << QVariant::fromValue<qint64>(-1) << true;
        QTest::newRow("negative key kept") << QVariant::fromValue<qint64>(-7) << false;
        // The largest 64-bit key: a detour through a 32-bit integer or a double would change it.
        QTest::newRow("large key kept") << QVariant::fromValue<qint64>(Q_INT64_C(9223372036854775807)) << false;
    }

    void saveReplacesNoKeyOnly()
    {
        QFETCH(QVariant, givenKey);
        QFETCH(bool, drawn);
        const auto record = makeTemplate(givenKey.isValid() ? std::optional<qint64>(givenKey.toLongLong())
                                                            : std::nullopt,
                                         QStringLiteral("text"));
        dao().save(*record);
        QVERIFY(record->templateId);
        if (drawn)
            QVERIFY(*record->templateId != 0 && *record->templateId != -1);
        else
            QCOMPARE(*record->templateId, givenKey.toLongLong());
        // Looks the row up by the key now in the record, which proves that save() wrote the key
        // back and stored the row under it.
        QCOMPARE(storedRow(*record->templateId).value(0).toString(), QStringLiteral("text"));
    }

    void drawnKeyIsRedrawnForNoKeyAndForAClash()
    {
        saveWithKeys({42});
        // The draws in order: 0 and -1 mean no key, 42 is taken by the stored row, 43 is free. The
        // empty list at the end shows that all four were drawn, and a fifth draw would find
        // nothing to take.
        QList<qint64> script = {0, -1, 42, 43};
        DataAccessObject::replaceKeySource([&script] { return script.takeFirst(); });

        const auto record = makeTemplate(std::nullopt, QStringLiteral("new"));
        dao().save(*record);
        QCOMPARE(*record->templateId, qint64(43));
        QVERIFY(script.isEmpty());
        QCOMPARE(storedRow(42).value(0).toString(), QStringLiteral("text 42"));
        QCOMPARE(storedRow(43).value(0).toString(), QStringLiteral("new"));
    }

    // A key chosen by the caller is not redrawn, unlike a drawn one, and the stored row is not
    // overwritten: save() only inserts.
    void givenKeyThatClashesFails()
    {
        saveWithKeys({42});
        QVERIFY_THROWS_EXCEPTION(DatabaseException, dao().save(*makeTemplate(42, QStringLiteral("other"))));
        QCOMPARE(storedRow(42).value(0).toString(), QStringLiteral("text 42"));
        QCOMPARE(rowCount(), 1);
    }

    void saveFillsOnlyAMissingTime()
    {
        const auto fresh = makeTemplate(std::nullopt, QStringLiteral("fresh"));
        const QDateTime before = QDateTime::currentDateTime();
        dao().save(*fresh);
        QVERIFY(fresh->lastUpdateDate);
        QVERIFY(*fresh->lastUpdateDate >= before.addMSecs(-1));
        // The column holds milliseconds since the epoch, and the record must carry the same time
        // as its row.
        QCOMPARE(storedRow(*fresh->templateId).value(2).toLongLong(), fresh->lastUpdateDate->toMSecsSinceEpoch());

        const auto dated = makeTemplate(std::nullopt, QStringLiteral("dated"));
        // The odd last millisecond would be lost if the time were rounded to seconds on the way.
        const QDateTime given = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1457186820001));
        dated->lastUpdateDate = given;
        dao().save(*dated);
        QCOMPARE(*dated->lastUpdateDate, given);
        QCOMPARE(storedRow(*dated->templateId).value(2).toLongLong(), Q_INT64_C(1457186820001));
    }

    // The key and time are set before validation runs, so they stay in the record although no row
    // was written. A caller must not take a key as proof that the record is stored.
    void refusedSaveStoresNothingButKeepsKeyAndTime()
    {
        const auto record = makeTemplate(std::nullopt, QStringLiteral("refused"));
        try {
            dao().save(*record);
            QFAIL("the save was not refused");
        } catch (const ValidationException& failure) {
            QCOMPARE(failure.errorCode(), std::optional<ErrorCode>(ErrorCode::ERROR));
        }
        QVERIFY(record->templateId);
        QVERIFY(record->lastUpdateDate);
        QCOMPARE(rowCount(), 0);
    }

    void saveCopyTakesTheRecordAsItIs()
    {
        // copy() of an unknown key inserts it with its own key and time; none stays NULL.
        const auto record = makeTemplate(-77, QStringLiteral("copied"));
        // Unlike save(), copy() does not fill a missing time, neither in the row nor in the
        // record.
        dao().copy(*record);
        QCOMPARE(storedRow(-77).value(0).toString(), QStringLiteral("copied"));
        QVERIFY(!storedRow(-77).value(2).isValid());
        QVERIFY(!record->lastUpdateDate);

        // A known key is updated; its given time is kept.
        const auto changed = makeTemplate(-77, QStringLiteral("changed"));
        changed->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1000);
        dao().copy(*changed);
        QCOMPARE(storedRow(-77).value(0).toString(), QStringLiteral("changed"));
        QCOMPARE(storedRow(-77).value(2).toLongLong(), qint64(1000));
        QCOMPARE(rowCount(), 1);

        // Without a key there is nothing to look up, and copy() does not draw one.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dao().copy(*makeTemplate(std::nullopt, QStringLiteral("x"))));
    }

    void changeWritesEveryColumnButTheKey()
    {
        saveWithKeys({5, 6});
        const auto record = makeTemplate(5, QStringLiteral("new text"), std::nullopt);
        const QDateTime given = QDateTime::fromMSecsSinceEpoch(2000);
        record->lastUpdateDate = given;
        dao().change(*record);
        const QVariantList row = storedRow(5);
        QCOMPARE(row.value(0).toString(), QStringLiteral("new text"));
        QVERIFY(!row.value(1).isValid()); // an absent field clears its column
        QCOMPARE(row.value(2).toLongLong(), qint64(2000));
        QCOMPARE(*record->lastUpdateDate, given);
        // The neighbouring row shows that the update is limited to the record's key.
        QCOMPARE(storedRow(6).value(0).toString(), QStringLiteral("text 6"));

        const auto undated = makeTemplate(6, QStringLiteral("undated"));
        // Here change() differs from copy(): a missing time is filled in, and written back to the
        // record.
        dao().change(*undated);
        QVERIFY(undated->lastUpdateDate);
        QCOMPARE(storedRow(6).value(2).toLongLong(), undated->lastUpdateDate->toMSecsSinceEpoch());
    }

    void changeAndRemoveOfAnUnknownKeyDoNothing()
    {
        saveWithKeys({5});
        dao().change(*makeTemplate(99, QStringLiteral("nobody")));
        dao().remove(*makeTemplate(99, QStringLiteral("nobody")));
        // Neither an id without a row nor an empty list is an error, and the empty list removes
        // nothing rather than everything.
        dao().remove(QList<qint64>{98, 99});
        dao().remove(QList<qint64>());
        QCOMPARE(rowCount(), 1);
        QCOMPARE(storedRow(5).value(0).toString(), QStringLiteral("text 5"));
    }

    void changeValidatesAndRefusedChangeKeepsTheRow()
    {
        saveWithKeys({5});
        // Taken after the setup, whose save was validated too; the check below then demands
        // exactly one validation for the change.
        const int before = dao().validations;
        QVERIFY_THROWS_EXCEPTION(ValidationException, dao().change(*makeTemplate(5, QStringLiteral("refused"))));
        QCOMPARE(dao().validations, before + 1);
        QCOMPARE(storedRow(5).value(0).toString(), QStringLiteral("text 5"));
    }

    void removeByRecordAndIdsAndTheKeyList()
    {
        saveWithKeys({1, 2, 3});
        // Only the key of the record counts: its text is empty while the stored one is "text 2".
        dao().remove(*makeTemplate(2, QString()));
        QCOMPARE(sorted(dao().ids()), (QList<qint64>{1, 3}));
    }

    void removeOfManyIdsIsSplit()
    {
        // The first range has 1,299 keys and the second 1,302. They leave out -1 and 0, for which
        // save() would draw other keys.
        const QList<qint64> all = range(-1300, -2) + range(1, 1302); // 2,601 keys
        saveWithKeys(all);
        QCOMPARE(rowCount(), 2601);
        // Leaves the first 50 and the last 51 keys. SQLite limits the bound values of one
        // statement, so the 2,500 ids go out in portions; an id lost where two portions meet would
        // still be in the key list.
        const QList<qint64> removed = all.mid(50, 2500);
        dao().remove(removed);
        QCOMPARE(sorted(dao().ids()), sorted(all.mid(0, 50) + all.mid(2550)));
    }

    void commonCriteria_data()
    {
        QTest::addColumn<bool>("noCriteria");
        QTest::addColumn<QVariant>("fromId");
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<bool>("orderById");
        QTest::addColumn<QVariant>("idsNotIn");
        QTest::addColumn<bool>("fromLastUpdateDate");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::addColumn<bool>("ordered");

        // An invalid QVariant means that the criterion stays unset in the search, which differs
        // from a set but empty list.
        const QVariant none;
        const auto ids = [](const QList<qint64>& list) { return QVariant::fromValue(list); };
        const auto number = [](qint64 value) { return QVariant::fromValue<qint64>(value); };
        // 10 plus 2,490 ids. Only 1 to 10 are stored; the rest just make the list too long for one
        // statement. Of the 14 stored keys four remain: -5, 100, 101 and 4000.
        const QList<qint64> longExclusion = range(1, 10) + range(5000, 7489);
        QCOMPARE(longExclusion.size(), 2500);

        QTest::newRow("no criteria") << true << none << none << false << none << false << criteriaKeys << false;
        QTest::newRow("new criteria") << false << none << none << false << none << false << criteriaKeys << false;
        QTest::newRow("fromId includes its own key")
            << false << number(100) << none << false << none << false << QList<qint64>{100, 101, 4000} << false;
        QTest::newRow("fromId negative") << false << number(-5) << none << false << none << false << criteriaKeys
                                         << false;
        QTest::newRow("orderById") << false << none << none << true << none << false << criteriaKeys << true;
        QTest::newRow("idsNotIn empty excludes nothing")
            << false << none << none << false << ids({}) << false << criteriaKeys << false;
        // 77 is not stored, so excluding it changes nothing: 14 keys less three leave 11.
        QTest::newRow("idsNotIn some") << false << none << none << true << ids({1, 2, 100, 77}) << false
                                       << QList<qint64>{-5, 3, 4, 5, 6, 7, 8, 9, 10, 101, 4000} << true;
        QTest::newRow("idsNotIn longer than one statement")
            << false << none << none << false << ids(longExclusion) << false << QList<qint64>{-5, 100, 101, 4000}
            << false;
        // The limit must be applied after the exclusion. Taking two rows first would read -5 and
        // 1, drop 1 and return a single record.
        QTest::newRow("idsNotIn long, ordered, limit counts kept records")
            << false << none << QVariant(2) << true << ids(longExclusion) << false << QList<qint64>{-5, 100} << true;
        QTest::newRow("limit 5 in key order")
            << false << none << QVariant(5) << true << none << false << QList<qint64>{-5, 1, 2, 3, 4} << true;
        QTest::newRow("limit 1") << false << none << QVariant(1) << true << none << false << QList<qint64>{-5}
                                 << true;
        QTest::newRow("limit above the row count")
            << false << none << QVariant(1000) << false << none << false << criteriaKeys << false;
        // The date searched for lies ten years ahead, so if find() used it, no row would be left.
        QTest::newRow("fromLastUpdateDate restricts nothing")
            << false << none << none << false << none << true << criteriaKeys << false;
        // From 2 upwards the keys are 2, 3, 4, 5 and so on; without 3 the first three are 2, 4 and
        // 5.
        QTest::newRow("all together") << false << number(2) << QVariant(3) << true << ids({3}) << true
                                      << QList<qint64>{2, 4, 5} << true;
    }

    void commonCriteria()
    {
        QFETCH(bool, noCriteria);
        QFETCH(QVariant, fromId);
        QFETCH(QVariant, limit);
        QFETCH(bool, orderById);
        QFETCH(QVariant, idsNotIn);
        QFETCH(bool, fromLastUpdateDate);
        QFETCH(QList<qint64>, expected);
        QFETCH(bool, ordered);

        // Stored in an order unlike the key order, with times in the past.
        QList<qint64> insertion = criteriaKeys;
        std::reverse(insertion.begin(), insertion.end());
        // After the reversal and this rotation the keys go in as 8, 7, ... 1, -5, 4000, 101, 100,
        // 10, 9, so insertion order cannot pass for key order.
        std::rotate(insertion.begin(), insertion.begin() + 5, insertion.end());
        {
            DatabaseTransaction transaction(m_container->connection());
            for (qint64 id : insertion) {
                const auto record = makeTemplate(id, QStringLiteral("text"));
                // Gives each row its own time, from 995 to 5000 milliseconds after the epoch.
                record->lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1000 + id);
                dao().save(*record);
            }
            transaction.commit();
        }

        TemplateSearch search;
        if (fromId.isValid())
            search.fromId = fromId.toLongLong();
        if (limit.isValid())
            search.limit = limit.toInt();
        search.orderById = orderById;
        if (idsNotIn.isValid())
            search.idsNotIn = idsNotIn.value<QList<qint64>>();
        if (fromLastUpdateDate)
            search.fromLastUpdateDate = QDateTime::currentDateTime().addYears(10);

        // A null search is allowed and means no criteria, the same result as a newly made search.
        const QList<qint64> found = idsOf(dao().find(noCriteria ? nullptr : &search));
        if (ordered)
            QCOMPARE(found, expected);
        else
            QCOMPARE(sorted(found), sorted(expected));
    }

    // A negative limit must not reach the engine: SQLite takes it as no limit and would return
    // every row.
    void limitBelowOneIsRefused_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("0") << 0;
        QTest::newRow("-3") << -3;
    }

    void limitBelowOneIsRefused()
    {
        QFETCH(int, limit);
        saveWithKeys({1});
        TemplateSearch search;
        search.limit = limit;
        try {
            dao().find(&search);
            QFAIL("the limit was accepted");
        } catch (const ValidationException& failure) {
            QCOMPARE(failure.errorCode(), std::optional<ErrorCode>(ErrorCode::LIMIT_REQUIRED));
            QCOMPARE(failure.errorType(), std::optional<ErrorType>(ErrorType::BAD_REQUEST));
        }
    }

    void blankCriteriaTextCountsAsNone()
    {
        saveWithKeys({1, 2});
        dao().save(*makeTemplate(3, QStringLiteral("visit"), QStringLiteral("Patient Visit")));
        TemplateSearch search;
        search.templateType = QStringLiteral(" \t ");
        QCOMPARE(sorted(idsOf(dao().find(&search))), (QList<qint64>{1, 2, 3}));
        // find() tidies the caller's own search object, so the blank text is gone from it
        // afterwards.
        QVERIFY(!search.templateType);

        search.templateType = QStringLiteral("Patient Visit");
        QCOMPARE(idsOf(dao().find(&search)), (QList<qint64>{3}));
        // Only wholly blank text is dropped. A leading space beside other text is kept, compared
        // as it stands, and so matches nothing.
        search.templateType = QStringLiteral(" Patient Visit");
        QVERIFY(dao().find(&search).isEmpty());
        QCOMPARE(*search.templateType, QStringLiteral(" Patient Visit"));
    }

    void failingPartRollsBackTheOuterTransaction()
    {
        saveWithKeys({1});
        {
            // The failure is caught inside: the outer transaction cannot commit.
            DatabaseTransaction outer(m_container->connection());
            dao().save(*makeTemplate(2, QStringLiteral("first")));
            dao().change(*makeTemplate(1, QStringLiteral("changed")));
            // The refused save takes part in the outer transaction and spoils it for good, though
            // its exception is caught here. Without that, the commit would store half of the work.
            QVERIFY_THROWS_EXCEPTION(ValidationException, dao().save(*makeTemplate(3, QStringLiteral("refused"))));
            QVERIFY_THROWS_EXCEPTION(DatabaseException, outer.commit());
        }
        QCOMPARE(sorted(dao().ids()), (QList<qint64>{1}));
        QCOMPARE(storedRow(1).value(0).toString(), QStringLiteral("text 1"));

        // The failure passes through the outer scope.
        const auto work = [this] {
            DatabaseTransaction outer(m_container->connection());
            dao().save(*makeTemplate(2, QStringLiteral("first")));
            dao().remove(*makeTemplate(1, QString()));
            dao().save(*makeTemplate(1, QStringLiteral("clashes"))); // fine: 1 is gone
            // Throws, so the commit below is not reached; leaving the scope then rolls back the
            // removal and the saves before it.
            dao().save(*makeTemplate(2, QStringLiteral("clashes"))); // a stored key
            outer.commit();
        };
        // The work sits in a lambda so that the exception crosses the outer transaction's scope
        // before it is caught here.
        QVERIFY_THROWS_EXCEPTION(DatabaseException, work());
        QCOMPARE(sorted(dao().ids()), (QList<qint64>{1}));
        QCOMPARE(storedRow(1).value(0).toString(), QStringLiteral("text 1"));
    }

    // Texts that would change the statement if they were pasted into it: quotes, a second
    // statement, wildcards and the placeholder forms that SQLite knows.
    void valuesStayBound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("O'Brien's \"notes\"");
        QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE template; --");
        QTest::newRow("wildcards") << QStringLiteral("100%_\\!");
        QTest::newRow("placeholders") << QStringLiteral("?1 ? :name @p $q");
        QTest::newRow("arabic") << QStringLiteral("\u0635\u062f\u0627\u0639 \u0646\u0635\u0641\u064a");
    }

    void valuesStayBound()
    {
        QFETCH(QString, text);
        // The text goes into two columns here, serves as a criterion below and is written again by
        // change(), so inserting, searching and updating are all covered.
        dao().save(*makeTemplate(1, text, text));
        dao().save(*makeTemplate(2, QStringLiteral("plain"), QStringLiteral("100%")));

        TemplateSearch search;
        search.templateType = text;
        const QList<std::shared_ptr<Template>> found = dao().find(&search);
        QCOMPARE(idsOf(found), (QList<qint64>{1}));
        QCOMPARE(*found.constFirst()->text, text);
        QCOMPARE(*found.constFirst()->templateType, text);
        // Two rows also prove that the table still exists after the text with DROP TABLE.
        QCOMPARE(rowCount(), 2);

        dao().change(*makeTemplate(2, text, text));
        QCOMPARE(storedRow(2).value(0).toString(), text);
        QCOMPARE(rowCount(), 2);
    }

    void validateExistence_data()
    {
        QTest::addColumn<QVariant>("modelKey");
        QTest::addColumn<QList<qint64>>("foundKeys");
        QTest::addColumn<bool>("refused");
        const QVariant key = QVariant::fromValue<qint64>(7);
        QTest::newRow("nothing found") << key << QList<qint64>{} << false;
        QTest::newRow("only itself") << key << QList<qint64>{7} << false;
        QTest::newRow("itself and another") << key << QList<qint64>{7, 8} << true;
        QTest::newRow("another") << key << QList<qint64>{8} << true;
        QTest::newRow("no key: anything found counts") << QVariant() << QList<qint64>{7} << true;
    }

    // validateExistence() takes the model's own record out of the found list and refuses if any
    // other is left. With model key 7, found {7, 8} shrinks to {8} and is refused, while {7}
    // becomes empty and passes. A model without a key can match no record as itself.
    void validateExistence()
    {
        QFETCH(QVariant, modelKey);
        QFETCH(QList<qint64>, foundKeys);
        QFETCH(bool, refused);
        const auto model = makeTemplate(modelKey.isValid() ? std::optional<qint64>(modelKey.toLongLong())
                                                           : std::nullopt,
                                        QStringLiteral("model"));
        QList<std::shared_ptr<Template>> found;
        for (qint64 id : foundKeys)
            found.append(makeTemplate(id, QStringLiteral("found")));
        try {
            dao().validateExistence(*model, found, ErrorCode::NAME_ALREADY_EXIST);
            QVERIFY(!refused);
        } catch (const ValidationException& failure) {
            QVERIFY(refused);
            QCOMPARE(failure.errorCode(), std::optional<ErrorCode>(ErrorCode::NAME_ALREADY_EXIST));
        }
        // Holds for refused models as well: the caller's list is changed before the exception is
        // thrown.
        if (modelKey.isValid())
            QVERIFY(!idsOf(found).contains(modelKey.toLongLong()));
    }

    void constructorNamesMustBeTheRecordsOwn()
    {
        struct WrongNames : AbstractDAO<Template, TemplateSearch, Metamodel::QTemplate> {
            // "presetId" is not the key of Template. The overrides below exist only because the
            // class could not be instantiated without them.
            explicit WrongNames(SpringConfiguration& configuration)
                : AbstractDAO(configuration, QStringLiteral("Template"), QStringLiteral("presetId"))
            {
            }
            RecordList find(TemplateSearch*) override { return {}; }
            void validate(Template&) override {}
            void addCriteria(TemplateSearch&, const Metamodel::QTemplate&, Query::SqlQuery&) override {}
        };
        // The braces matter: with parentheses the statement could be read as the declaration of a
        // pointer named m_container, and nothing would be constructed from the container.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, WrongNames{*m_container});
    }
};

QTEST_GUILESS_MAIN(TestDaoGeneric)
#include "tst_dao_generic.moc"
