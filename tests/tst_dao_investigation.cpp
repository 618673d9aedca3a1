/*
 * Exercises the investigation DAO and its dependent file records against a real database, checking
 * both the returned records and the stored rows, and in places the SQL statements issued. A fresh
 * database with two users, two patients and three visits is built before each test run, so row
 * counts start from a known state. Most tests build records with the helpers below, save them
 * through the DAO, then read back with a search object or with direct SQL. Tests with a data
 * function carry their variation as a callable that edits a record or a search. The callable is
 * applied just before the DAO call.
 */
#include "DaoFixture.h"

#include "database/dao/InvestigationDAO.h"
#include "database/dao/InvestigationFileDAO.h"
#include "database/search/PatientVisitSearch.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace DaoFixture;

namespace {

// The INSERT of the visits in storeVisits() spells these two keys out as 51 and 52, so a change
// here has to be made there too.
constexpr qint64 patientKey = 51;
constexpr qint64 otherPatientKey = 52;
// One day apart at the same time of day, so that a search bound can be set exactly equal to a
// stored creation date and show whether the bound is inclusive.
const QDateTime day1(QDate(2016, 5, 1), QTime(10, 0));
const QDateTime day2(QDate(2016, 5, 2), QTime(10, 0));
const QDateTime day3(QDate(2016, 5, 3), QTime(10, 0));

// Leaves the file's own key and its investigation's key unset, which marks it as new. The content
// is present even when the array is empty; a test that needs absent content has to reset the field
// afterwards.
std::shared_ptr<InvestigationFile> makeFile(const QString& name, const QByteArray& content)
{
    auto file = std::make_shared<InvestigationFile>();
    file->fileName = name;
    file->file = content;
    return file;
}

// The result passes validation as it stands, so a test changes just the field it is about. The
// caller must keep visit and patient consistent: visits 61 and 62 belong to the default patient,
// 63 needs otherPatientKey.
std::shared_ptr<Investigation> makeInvestigation(const QString& name, qint64 visit,
                                                 const QDateTime& created = day1, qint64 patient = patientKey)
{
    auto investigation = std::make_shared<Investigation>();
    investigation->name = name;
    investigation->investigationType = QStringLiteral("Laboratory");
    investigation->creationDate = created;
    investigation->patientId = patient;
    investigation->patientVisitId = visit;
    return investigation;
}

// Takes the list by value, so the caller's list keeps its order. It lets key lists be compared
// without fixing the order in which the DAO returns them.
QList<qint64> sorted(QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// QTest keeps the values of data rows by their meta type, so the callable types used with
// addColumn and QFETCH are declared here, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(std::function<void(Investigation&)>)
Q_DECLARE_METATYPE(std::function<void(InvestigationFile&)>)
Q_DECLARE_METATYPE(std::function<void(InvestigationSearch&)>)

class TestDaoInvestigation : public QObject {
    Q_OBJECT

private:
    // Lives for one test run: init() creates it and cleanup() destroys it, so nothing stored by
    // one data row is visible to the next.
    std::unique_ptr<Database> m_database;

    std::shared_ptr<InvestigationDAO> dao() { return InvestigationDAO::instance(); }

    // Visits 61 (user 7), 62 (user 9) of patient 51 and 63 (no user) of patient 52.
    void storeVisits()
    {
        // Users and patients go in before the visits, whose rows refer to their keys.
        for (qint64 user : {7, 9})
            m_database->execute(QStringLiteral("INSERT INTO system_user (system_user_id, username) VALUES (?, ?)"),
                                {QVariant::fromValue(user), QStringLiteral("user%1").arg(user)});
        for (qint64 patient : {patientKey, otherPatientKey})
            m_database->execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (?, ?, 'Male')"),
                                {QVariant::fromValue(patient), QStringLiteral("P%1").arg(patient)});
        m_database->execute(QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, system_user_id) "
                                           "VALUES (61, 51, 7), (62, 51, 9), (63, 52, NULL)"));
    }

    // Counts in the table itself, independent of what the DAO reads back. The investigation must
    // have been saved, since its key is dereferenced without a check.
    qint64 filesOf(const Investigation& investigation)
    {
        return m_database->number(QStringLiteral("SELECT COUNT(*) FROM investigation_file WHERE investigation_id = ?"),
                                  {QVariant::fromValue(*investigation.investigationId)});
    }

private slots:
    // Runs once ahead of the tests. validation() compares message texts literally, so the language
    // has to be fixed first.
    void initTestCase() { useEnglishTexts(); }
    // QTest calls this before each test function and again for each data row, which is why the
    // tests can compare absolute row counts.
    void init()
    {
        m_database = std::make_unique<Database>();
        storeVisits();
    }
    // QTest also runs this after a failed comparison, which leaves the test function early, so the
    // database is released either way.
    void cleanup() { m_database.reset(); }

    void names()
    {
        QCOMPARE(dao()->tableName(), QStringLiteral("Investigation"));
        QCOMPARE(dao()->primaryKeyName(), QStringLiteral("investigationId"));
        QCOMPARE(InvestigationFileDAO::instance()->tableName(), QStringLiteral("InvestigationFile"));
        QCOMPARE(InvestigationFileDAO::instance()->primaryKeyName(), QStringLiteral("investigationFileId"));
    }

    // An empty code and text mean that the save must succeed. Rows that break two fields at once
    // pin the order of the checks: name, then type, then date; the first failure is the one
    // reported.
    void validation_data()
    {
        QTest::addColumn<std::function<void(Investigation&)>>("change");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        using Edit = std::function<void(Investigation&)>;
        QTest::newRow("valid") << Edit([](Investigation&) {}) << "" << "";
        QTest::newRow("blank name") << Edit([](Investigation& i) { i.name = QStringLiteral("   "); })
                                    << "INVESTIGATION_NAME_REQUIRED" << "You need to specify the investigation name";
        QTest::newRow("name before type") << Edit([](Investigation& i) {
            i.name.reset();
            i.investigationType.reset();
        }) << "INVESTIGATION_NAME_REQUIRED"
                                          << "You need to specify the investigation name";
        QTest::newRow("no type") << Edit([](Investigation& i) { i.investigationType.reset(); })
                                 << "INVESTIGATION_TYPE_REQUIRED" << "You need to specify the investigation type";
        // Any non-blank type is accepted: validation asks for its presence and does not match it
        // against a list of known types.
        QTest::newRow("type is not compared") << Edit([](Investigation& i) { i.investigationType = QStringLiteral("X"); })
                                              << "" << "";
        QTest::newRow("type before date") << Edit([](Investigation& i) {
            i.investigationType = QStringLiteral(" ");
            i.creationDate.reset();
        }) << "INVESTIGATION_TYPE_REQUIRED"
                                          << "You need to specify the investigation type";
        QTest::newRow("no date") << Edit([](Investigation& i) { i.creationDate.reset(); })
                                 << "INVESTIGATION_DATE_REQUIRED" << "You need to specify the investigation date";
        // makeFile() yields present but empty content, which is valid, so the field is reset to
        // make it absent. The last row of this table is the counterpart, where empty content is
        // accepted.
        QTest::newRow("file without content") << Edit([](Investigation& i) {
            i.investigationFiles = QList<std::shared_ptr<InvestigationFile>>{makeFile(QStringLiteral("a.png"), {})};
            i.investigationFiles->first()->file.reset();
        }) << "INVESTIGATION_FILE_REQUIRED"
                                              << "You need to specify the investigation file";
        // A null pointer in the list must be reported like a file without content and not be
        // dereferenced.
        QTest::newRow("empty element of the files") << Edit([](Investigation& i) {
            i.investigationFiles = QList<std::shared_ptr<InvestigationFile>>{nullptr};
        }) << "INVESTIGATION_FILE_REQUIRED"
                                                    << "You need to specify the investigation file";
        QTest::newRow("file without name") << Edit([](Investigation& i) {
            i.investigationFiles =
                QList<std::shared_ptr<InvestigationFile>>{makeFile(QStringLiteral("  "), QByteArray("x"))};
        }) << "INVESTIGATION_FILE_NAME_REQUIRED"
                                           << "You need to specify the investigation file name";
        QTest::newRow("file with empty content") << Edit([](Investigation& i) {
            i.investigationFiles =
                QList<std::shared_ptr<InvestigationFile>>{makeFile(QStringLiteral("empty.txt"), QByteArray("", 0))};
        }) << ""
                                                 << "";
    }

    // A file that fails leaves neither itself nor its investigation stored.
    void validation()
    {
        QFETCH(std::function<void(Investigation&)>, change);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Two equal records are needed because a save alters the one it is given: a blank name is
        // cleared and a new key is filled in. Each record goes through the DAO once, first for the
        // code and then for the text.
        std::shared_ptr<Investigation> first = makeInvestigation(QStringLiteral("Blood count"), 61);
        change(*first);
        std::shared_ptr<Investigation> second = makeInvestigation(QStringLiteral("Blood count"), 61);
        change(*second);
        QCOMPARE(failureOf([&] { dao()->save(*first); }), code);
        QCOMPARE(failureText([&] { dao()->save(*second); }), text);
        // In the valid case both saves store a row, hence 2; a failing case must leave the table
        // empty after both attempts.
        QCOMPARE(m_database->rows(QStringLiteral("investigation")), code.isEmpty() ? 2 : 0);
        if (!code.isEmpty())
            QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 0);
    }

    // Validation writes to the record it checks: a name of blanks becomes an absent one, and the
    // caller sees that even though the call fails.
    void blankNameIsClearedInTheCallersRecord()
    {
        std::shared_ptr<Investigation> investigation = makeInvestigation(QStringLiteral("   "), 61);
        QCOMPARE(failureOf([&] { dao()->validate(*investigation); }), QStringLiteral("INVESTIGATION_NAME_REQUIRED"));
        QVERIFY(!investigation->name);
    }

    void saveStoresTheFilesUnderTheNewKey()
    {
        std::shared_ptr<Investigation> investigation = makeInvestigation(QStringLiteral("X-ray"), 61);
        // The first content holds a zero byte and a byte outside ASCII, so it would be cut or
        // altered if it were handled as text. Its length of 6 is passed explicitly because the
        // zero would otherwise end the literal. The second is a larger content of 70000 bytes.
        investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{
            makeFile(QStringLiteral("front.png"), QByteArray("\x89PNG\x00\x01", 6)),
            makeFile(QStringLiteral("side.png"), QByteArray(70000, 'z'))};
        dao()->save(*investigation);
        QVERIFY(investigation->investigationId);
        QCOMPARE(filesOf(*investigation), 2);
        // The key generated for the investigation must also be written into the caller's file
        // records, not just into the table.
        for (const std::shared_ptr<InvestigationFile>& file : *investigation->investigationFiles)
            QCOMPARE(file->investigationId, investigation->investigationId);

        InvestigationSearch search{};
        search.investigationId = investigation->investigationId;
        // An empty file search sets no criteria but asks for the files to be loaded; without it
        // the list would be absent and the access below invalid.
        search.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
        const std::shared_ptr<Investigation> found = dao()->find(&search).first();
        QCOMPARE(found->investigationFiles->size(), 2);
        QByteArrayList contents;
        for (const std::shared_ptr<InvestigationFile>& file : *found->investigationFiles)
            contents.append(*file->file);
        QByteArrayList expected{QByteArray("\x89PNG\x00\x01", 6), QByteArray(70000, 'z')};
        // Both lists are sorted because the order in which the files come back is not part of what
        // is tested.
        std::sort(contents.begin(), contents.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(contents, expected);
    }

    // An empty content is a present value, however the byte array was made:
    // it is stored as an empty blob, not NULL, and reads back present.
    void emptyContentIsStoredAsEmptyBlob()
    {
        std::shared_ptr<Investigation> investigation = makeInvestigation(QStringLiteral("X-ray"), 61);
        // The two arrays differ in Qt: the first is null, the second is empty but not null. Both
        // have to end up the same in the table.
        investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{
            makeFile(QStringLiteral("null.txt"), QByteArray()), makeFile(QStringLiteral("empty.txt"), QByteArray("", 0))};
        dao()->save(*investigation);
        // In SQLite typeof() gives 'null' for NULL and 'text' for a string, so a count of 2 shows
        // that both contents were stored as real blobs of length zero.
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM investigation_file "
                                                   "WHERE typeof(file) = 'blob' AND length(file) = 0")),
                 2);

        InvestigationSearch search{};
        search.investigationId = investigation->investigationId;
        search.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
        const std::shared_ptr<Investigation> found = dao()->find(&search).first();
        QCOMPARE(found->investigationFiles->size(), 2);
        for (const std::shared_ptr<InvestigationFile>& file : *found->investigationFiles) {
            // Presence is checked before emptiness, because an absent value must not be
            // dereferenced and would mean that the empty content was lost.
            QVERIFY(file->file);
            QVERIFY(file->file->isEmpty());
        }
    }

    void changeUpdatesAndInsertsFiles()
    {
        // After the first save both files carry keys, which is what lets the later change tell an
        // update from an insert.
        std::shared_ptr<Investigation> investigation = makeInvestigation(QStringLiteral("X-ray"), 61);
        std::shared_ptr<InvestigationFile> kept = makeFile(QStringLiteral("front.png"), QByteArray("old"));
        std::shared_ptr<InvestigationFile> dropped = makeFile(QStringLiteral("side.png"), QByteArray("side"));
        investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{kept, dropped};
        dao()->save(*investigation);

        std::shared_ptr<Investigation> other = makeInvestigation(QStringLiteral("Scan"), 62);
        std::shared_ptr<InvestigationFile> othersFile = makeFile(QStringLiteral("scan.pdf"), QByteArray("scan"));
        other->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{othersFile};
        dao()->save(*other);

        // The record still has its key from the save, so the change must rewrite the stored row
        // instead of adding another.
        kept->file = QByteArray("new");
        // A copy of the other investigation's file does not move it here.
        auto claimed = std::make_shared<InvestigationFile>(*othersFile);
        // The copy keeps the key of the other investigation's file. The new name makes it visible
        // if the change were to write through that key: no scan.pdf would then be left.
        claimed->fileName = QStringLiteral("mine.pdf");
        investigation->notes = QStringLiteral("read");
        investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{
            kept, makeFile(QStringLiteral("top.png"), QByteArray("top")), claimed};
        dao()->change(*investigation);

        // The dropped file stays: removing it is the caller's business.
        QCOMPARE(filesOf(*investigation), 3);
        QCOMPARE(filesOf(*other), 1);
        // Exactly one row with the new content: updated once, not inserted a second time.
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM investigation_file WHERE file = ?"),
                                    {QByteArray("new")}),
                 1);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM investigation_file WHERE file_name = ?"),
                                    {QStringLiteral("scan.pdf")}),
                 1);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM investigation WHERE notes = 'read'")), 1);
    }

    // The files go by the investigation's key, whether or not the record
    // carries them: none is left without its investigation.
    void removeDeletesEveryStoredFile_data()
    {
        QTest::addColumn<bool>("carriesFiles");
        QTest::newRow("record without its files") << false;
        QTest::newRow("record with its files") << true;
    }

    void removeDeletesEveryStoredFile()
    {
        QFETCH(bool, carriesFiles);
        std::shared_ptr<Investigation> investigation = makeInvestigation(QStringLiteral("X-ray"), 61);
        investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{
            makeFile(QStringLiteral("a"), QByteArray("a")), makeFile(QStringLiteral("b"), QByteArray("b"))};
        dao()->save(*investigation);
        // A second investigation on the same visit, with a file of its own, shows that the removal
        // goes by the investigation and does not reach its neighbours.
        std::shared_ptr<Investigation> kept = makeInvestigation(QStringLiteral("Kept"), 61);
        kept->investigationFiles =
            QList<std::shared_ptr<InvestigationFile>>{makeFile(QStringLiteral("c"), QByteArray("c"))};
        dao()->save(*kept);

        InvestigationSearch search{};
        search.investigationId = investigation->investigationId;
        // Without the file search the loaded record has no file list at all, so remove() cannot
        // rely on the record to know which files exist.
        if (carriesFiles)
            search.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
        const std::shared_ptr<Investigation> loaded = dao()->find(&search).first();
        QCOMPARE(loaded->investigationFiles.has_value(), carriesFiles);
        // Created after the saves and the find, so it records the statements of the removal alone.
        StatementCounter counter(m_database->connection());
        dao()->remove(*loaded);
        // Two files but a single DELETE: they go together by the investigation's key, not one
        // statement per file.
        QCOMPARE(counter.statements().filter(QStringLiteral("DELETE FROM investigation_file")).size(), 1);
        QCOMPARE(m_database->rows(QStringLiteral("investigation")), 1);
        QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 1);
        QCOMPARE(filesOf(*kept), 1);
    }

    void filesAreReadOnlyWhenAskedFor()
    {
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            std::shared_ptr<Investigation> investigation = makeInvestigation(name, 61);
            investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{
                makeFile(name + QStringLiteral("1"), QByteArray("1")),
                makeFile(name + QStringLiteral("2"), QByteArray("2"))};
            dao()->save(*investigation);
        }
        // An investigation without files, to show that asking for files does not drop it from the
        // result.
        dao()->save(*makeInvestigation(QStringLiteral("C"), 62));

        StatementCounter counter(m_database->connection());
        InvestigationSearch plain{};
        const QList<std::shared_ptr<Investigation>> withoutFiles = dao()->find(&plain);
        QCOMPARE(withoutFiles.size(), 3);
        for (const std::shared_ptr<Investigation>& investigation : withoutFiles)
            QVERIFY(!investigation->investigationFiles);
        QCOMPARE(counter.selectsFrom(QStringLiteral("investigation_file")), 0);
        // Wider than the check before it: no statement may mention the table in any way, be it in
        // a join or a subquery.
        QVERIFY(counter.statements().filter(QStringLiteral("investigation_file")).isEmpty());

        // Discards the statements of the plain search, so the counts below belong to the search
        // with files.
        counter.clear();
        InvestigationSearch withFiles{};
        withFiles.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
        const QList<std::shared_ptr<Investigation>> found = dao()->find(&withFiles);
        // Each investigation once, however many files it has.
        QCOMPARE(found.size(), 3);
        // One SELECT per table for three investigations: the files are fetched together, so the
        // number of statements must not grow with the number of records found.
        QCOMPARE(counter.selectsFrom(QStringLiteral("investigation")), 1);
        QCOMPARE(counter.selectsFrom(QStringLiteral("investigation_file")), 1);
        for (const std::shared_ptr<Investigation>& investigation : found)
            QCOMPARE(investigation->investigationFiles->size(), investigation->name == QStringLiteral("C") ? 0 : 2);

        // The download's search: one investigation by its key, with an empty
        // file search; also one without files comes back.
        for (const std::shared_ptr<Investigation>& wanted : found) {
            InvestigationSearch download{};
            download.investigationId = wanted->investigationId;
            download.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
            const QList<std::shared_ptr<Investigation>> one = dao()->find(&download);
            QCOMPARE(one.size(), 1);
            QCOMPARE(one.first()->investigationFiles->size(), wanted->investigationFiles->size());
        }

        // The file criteria restrict the investigations to those with such files.
        const auto withTwoFiles = std::find_if(found.cbegin(), found.cend(), [](const auto& investigation) {
            return investigation->investigationFiles->size() == 2;
        });
        // The key is set on the file search this time and not on the investigation search, so it
        // acts through the files. The result is still the whole investigation with both of its
        // files.
        InvestigationSearch byFile{};
        byFile.investigationFileSearch = std::make_shared<InvestigationFileSearch>();
        byFile.investigationFileSearch->investigationId = (*withTwoFiles)->investigationId;
        const QList<std::shared_ptr<Investigation>> owner = dao()->find(&byFile);
        QCOMPARE(owner.size(), 1);
        QCOMPARE(owner.first()->investigationId, (*withTwoFiles)->investigationId);
        QCOMPARE(owner.first()->investigationFiles->size(), 2);
    }

    // The records stored by search() are A (visit 61, day1), B (visit 61, day2, Radiology) and C
    // (visit 63, day3, the other patient). The expected names must be listed alphabetically,
    // because the result is sorted before the comparison.
    void search_data()
    {
        QTest::addColumn<std::function<void(InvestigationSearch&)>>("criteria");
        QTest::addColumn<QStringList>("expected");
        using Criteria = std::function<void(InvestigationSearch&)>;
        QTest::newRow("none") << Criteria([](InvestigationSearch&) {}) << QStringList{"A", "B", "C"};
        QTest::newRow("patient") << Criteria([](InvestigationSearch& s) { s.patientId = otherPatientKey; })
                                 << QStringList{"C"};
        QTest::newRow("visit") << Criteria([](InvestigationSearch& s) { s.patientVisitId = 61; })
                               << QStringList{"A", "B"};
        QTest::newRow("type") << Criteria([](InvestigationSearch& s) { s.investigationType = QStringLiteral("Radiology"); })
                              << QStringList{"B"};
        // Both bounds equal stored dates: B lies exactly on the lower and C exactly on the upper
        // one, so an exclusive comparison would lose a record.
        QTest::newRow("dates, inclusive") << Criteria([](InvestigationSearch& s) {
            s.fromCreationDate = day2;
            s.toCreationDate = day3;
        }) << QStringList{"B", "C"};
        QTest::newRow("up to a date") << Criteria([](InvestigationSearch& s) { s.toCreationDate = day2; })
                                      << QStringList{"A", "B"};
        // User 7 has visit 61, so applying the criterion would leave A and B. find() must return C
        // as well; ids() is where the visit's user counts.
        QTest::newRow("the visit's user is not applied here") << Criteria([](InvestigationSearch& s) {
            s.patientVisitSearch = std::make_shared<PatientVisitSearch>();
            s.patientVisitSearch->systemUserId = 7;
        }) << QStringList{"A", "B", "C"};
    }

    void search()
    {
        QFETCH(std::function<void(InvestigationSearch&)>, criteria);
        QFETCH(QStringList, expected);
        dao()->save(*makeInvestigation(QStringLiteral("A"), 61, day1));
        std::shared_ptr<Investigation> radiology = makeInvestigation(QStringLiteral("B"), 61, day2);
        radiology->investigationType = QStringLiteral("Radiology");
        dao()->save(*radiology);
        dao()->save(*makeInvestigation(QStringLiteral("C"), 63, day3, otherPatientKey));
        InvestigationSearch search{};
        criteria(search);
        QStringList names;
        for (const std::shared_ptr<Investigation>& investigation : dao()->find(&search))
            names.append(*investigation->name);
        names.sort();
        QCOMPARE(names, expected);
    }

    // Here the records are A (visit 61, user 7, day1), B (visit 62, user 9, day2) and C (visit 63,
    // no user, day3), all of type Laboratory.
    void ids_data()
    {
        QTest::addColumn<std::function<void(InvestigationSearch&)>>("criteria");
        QTest::addColumn<QStringList>("expected");
        using Criteria = std::function<void(InvestigationSearch&)>;
        // Builds an edit that sets both user criteria. The values are captured by copy because the
        // edit runs later, in ids(), when this function's locals are gone.
        const auto users = [](std::optional<QList<qint64>> in, std::optional<qint64> user) {
            return [=](InvestigationSearch& s) {
                s.patientVisitSearch = std::make_shared<PatientVisitSearch>();
                s.patientVisitSearch->systemUserIdsIn = in;
                s.patientVisitSearch->systemUserId = user;
            };
        };
        // An empty callable stands for no search object: ids() then passes a null pointer instead
        // of an empty search.
        QTest::newRow("no search") << Criteria() << QStringList{"A", "B", "C"};
        QTest::newRow("empty search") << Criteria([](InvestigationSearch&) {}) << QStringList{"A", "B", "C"};
        // C has a visit without a user, so it would be missing if the mere presence of a visit
        // search restricted the result to visits with one.
        QTest::newRow("visit search without users") << Criteria(users(std::nullopt, std::nullopt))
                                                    << QStringList{"A", "B", "C"};
        QTest::newRow("one user") << Criteria(users(std::nullopt, 7)) << QStringList{"A"};
        QTest::newRow("users") << Criteria(users(QList<qint64>{7, 9}, std::nullopt)) << QStringList{"A", "B"};
        // Both criteria apply together: users 7 and 9 would give A and B, and the single user 9
        // leaves B.
        QTest::newRow("users and a user") << Criteria(users(QList<qint64>{7, 9}, 9)) << QStringList{"B"};
        // An empty list is not the same as an absent one: it permits no user and so matches
        // nothing, while an absent list does not restrict.
        QTest::newRow("no users") << Criteria(users(QList<qint64>{}, std::nullopt)) << QStringList{};
        // 2500 keys that own no visit, 1000 to 3499, followed by user 9. The one match stands at
        // the very end, so B is found only if the whole list is used.
        QList<qint64> many;
        for (qint64 user = 1000; user < 3500; ++user)
            many.append(user);
        many.append(9);
        QTest::newRow("more users than a statement binds") << Criteria(users(many, std::nullopt)) << QStringList{"B"};
        // The users and the patient both allow A and B; the date then drops A, created on day1.
        QTest::newRow("users, patient and date") << Criteria([users](InvestigationSearch& s) {
            users(QList<qint64>{7, 9}, std::nullopt)(s);
            s.patientId = patientKey;
            s.fromCreationDate = day2;
        }) << QStringList{"B"};
        QTest::newRow("visit") << Criteria([](InvestigationSearch& s) { s.patientVisitId = 63; }) << QStringList{"C"};
        QTest::newRow("type and date") << Criteria([](InvestigationSearch& s) {
            s.investigationType = QStringLiteral("Laboratory");
            s.toCreationDate = day2;
        }) << QStringList{"A", "B"};
        // The common criteria take no part.
        QTest::newRow("common criteria") << Criteria([](InvestigationSearch& s) {
            // Each of these would shorten the result if it were applied: the limit alone would
            // leave one key out of three.
            s.limit = 1;
            s.fromId = 999;
            s.idsNotIn = QList<qint64>{1};
        }) << QStringList{"A", "B", "C"};
    }

    void ids()
    {
        QFETCH(std::function<void(InvestigationSearch&)>, criteria);
        QFETCH(QStringList, expected);
        // The keys are generated by the database, so the data rows name the investigations and
        // this map turns the names into keys after saving.
        QHash<QString, qint64> keys;
        for (const auto& [name, visit, created] : {std::make_tuple("A", 61, day1), std::make_tuple("B", 62, day2),
                                                   std::make_tuple("C", 63, day3)}) {
            std::shared_ptr<Investigation> investigation =
                makeInvestigation(QString::fromLatin1(name), visit, created, visit == 63 ? otherPatientKey : patientKey);
            dao()->save(*investigation);
            keys.insert(QString::fromLatin1(name), *investigation->investigationId);
        }
        QList<qint64> wanted;
        for (const QString& name : expected)
            wanted.append(keys.value(name));

        // Starts after the saves, so the inserts are not among the statements examined below.
        StatementCounter counter(m_database->connection());
        if (criteria) {
            InvestigationSearch search{};
            criteria(search);
            QCOMPARE(sorted(dao()->ids(&search)), sorted(wanted));
        } else {
            QCOMPARE(sorted(dao()->ids(nullptr)), sorted(wanted));
        }
        // Every value is bound: no key or user appears in the statements.
        for (const QString& statement : counter.statements()) {
            QVERIFY2(!statement.contains(QStringLiteral("61")) && !statement.contains(QStringLiteral("1000")),
                     qPrintable(statement));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDaoInvestigation)
#include "tst_dao_investigation.moc"
