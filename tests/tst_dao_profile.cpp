/*
 * Checks how the DAOs for medical problems, medications and allergies validate, store, find,
 * change and remove records. Each test works on a fresh Database made by init, writes through the
 * shared DAO instances and reads the result back through find or by counting rows with SQL. The
 * saving and finding calls take no database argument, so they depend on the Database that init has
 * created. Items belong to a patient, which storePatient inserts before the first save. Rejected
 * items are observed through failureOf and failureText, which give the code and the message of a
 * failure.
 */
#include "DaoFixture.h"

#include "database/dao/AllergyDAO.h"
#include "database/dao/MedicalProblemDAO.h"
#include "database/dao/MedicationDAO.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace DaoFixture;

namespace {

// These two dates are used in reverse by datesAreNotExamined: march9 as the start and march1 as
// the end.
const QDateTime march1 = QDateTime(QDate(2015, 3, 1), QTime(0, 0));
const QDateTime march9 = QDateTime(QDate(2015, 3, 9), QTime(0, 0));

// A stored patient for the items to belong to.
qint64 storePatient(Database& database, qint64 key)
{
    // The key is bound rather than generated, so a test can use fixed patients such as 77 and 78
    // and refer to them by number later.
    database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (?, ?, 'Male')"),
                     {QVariant::fromValue(key), QStringLiteral("Patient %1").arg(key)});
    // Handing the key back lets a caller store the patient and name its key in one statement, as
    // validation does.
    return key;
}

} // namespace

class TestDaoProfile : public QObject {
    Q_OBJECT

private:
    // Holds the database of the running test. Qt Test calls init and cleanup around each test
    // function and each data row, so no row sees what another has stored. The reset in cleanup
    // matters: assigning in init alone would construct the new Database while the old one still
    // existed.
    std::unique_ptr<Database> m_database;

private slots:
    // The validation rows compare whole English messages, so the language has to be fixed before
    // the first of them runs.
    void initTestCase() { useEnglishTexts(); }
    void init() { m_database = std::make_unique<Database>(); }
    void cleanup() { m_database.reset(); }

    // These names follow the record types and their members, not the SQL: the same records live in
    // tables such as medical_problem. The last check expects two calls of instance() to give the
    // same DAO.
    void namesAreTheRecordTypes()
    {
        QCOMPARE(MedicalProblemDAO::instance()->tableName(), QStringLiteral("MedicalProblem"));
        QCOMPARE(MedicalProblemDAO::instance()->primaryKeyName(), QStringLiteral("medicalProblemId"));
        QCOMPARE(MedicationDAO::instance()->tableName(), QStringLiteral("Medication"));
        QCOMPARE(MedicationDAO::instance()->primaryKeyName(), QStringLiteral("medicationId"));
        QCOMPARE(AllergyDAO::instance()->tableName(), QStringLiteral("Allergy"));
        QCOMPARE(AllergyDAO::instance()->primaryKeyName(), QStringLiteral("allergyId"));
        QCOMPARE(AllergyDAO::instance(), AllergyDAO::instance());
    }

    void validation_data()
    {
        // The column names and types here must match the QFETCH lines in validation. The allergy
        // type is a QVariant so that an invalid one can stand for "not set", which a plain string
        // could not tell apart from a blank text.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withPreset");
        QTest::addColumn<QVariant>("allergyType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        // An empty code and text mark a row whose item is valid. The messages are compared
        // exactly, so a change of wording in the texts has to be repeated here.
        QTest::newRow("medical problem without preset")
            << "medicalProblem" << false << QVariant() << "MEDICAL_PROBLEM_REQUIRED"
            << "The medical problem need to be specified";
        QTest::newRow("medical problem") << "medicalProblem" << true << QVariant() << "" << "";
        QTest::newRow("medication without preset")
            << "medication" << false << QVariant() << "MEDICATION_REQUIRED" << "The medication is not specified";
        QTest::newRow("medication") << "medication" << true << QVariant() << "" << "";
        // The preset comes first, whatever the type holds.
        QTest::newRow("allergy without preset nor type")
            << "allergy" << false << QVariant() << "ALLERGY_REQUIRED" << "The allergy need to be chosen";
        QTest::newRow("allergy without preset")
            << "allergy" << false << QVariant(QStringLiteral("Food")) << "ALLERGY_REQUIRED"
            << "The allergy need to be chosen";
        QTest::newRow("allergy with a blank type")
            << "allergy" << true << QVariant(QStringLiteral(" \t ")) << "ALLERGY_TYPE_REQUIRED"
            << "You need to specify the allergy type";
        QTest::newRow("allergy without type")
            << "allergy" << true << QVariant() << "ALLERGY_TYPE_REQUIRED" << "You need to specify the allergy type";
        // Not compared with the allergy types.
        QTest::newRow("allergy of any type")
            << "allergy" << true << QVariant(QStringLiteral("whatever")) << "" << "";
    }

    // Builds a save action from the row, runs it twice through the failure helpers and then counts
    // what reached the table.
    void validation()
    {
        QFETCH(QString, kind);
        QFETCH(bool, withPreset);
        QFETCH(QVariant, allergyType);
        QFETCH(QString, code);
        QFETCH(QString, text);

        const qint64 patient = storePatient(*m_database, 77);
        // Each call saves a new record of the row's content.
        std::function<void()> save;
        QString table;
        // The kind picks both the record type and the SQL table to count. Whatever matches neither
        // of the first two names is treated as an allergy, so a new kind needs its own branch
        // before the last one.
        if (kind == QLatin1String("medicalProblem")) {
            // The row's values are captured by copy and the item is created inside, without a key.
            // A second run therefore inserts another record instead of meeting the first one
            // again.
            save = [=] {
                MedicalProblem item;
                item.patientId = patient;
                if (withPreset)
                    item.medicalProblemPresetId = 5;
                MedicalProblemDAO::instance()->save(item);
            };
            table = QStringLiteral("medical_problem");
        } else if (kind == QLatin1String("medication")) {
            save = [=] {
                Medication item;
                item.patientId = patient;
                if (withPreset)
                    item.medicationPresetId = 5;
                MedicationDAO::instance()->save(item);
            };
            table = QStringLiteral("medication");
        } else {
            save = [=] {
                Allergy item;
                item.patientId = patient;
                if (withPreset)
                    item.allergyPresetId = 5;
                // An invalid QVariant must leave the optional unset. Calling toString() on it
                // regardless would store an empty string in the optional, which is a different
                // input.
                if (allergyType.isValid())
                    item.allergyType = allergyType.toString();
                AllergyDAO::instance()->save(item);
            };
            table = QStringLiteral("allergy");
        }
        QCOMPARE(failureOf(save), code);
        QCOMPARE(failureText(save), text);
        // Only a valid item is stored (once by each call above).
        QCOMPARE(m_database->rows(table), code.isEmpty() ? 2 : 0);
    }

    void blankTextsAreStoredAsNothing()
    {
        storePatient(*m_database, 77);
        MedicalProblem item;
        item.patientId = 77;
        item.medicalProblemPresetId = 5;
        item.notes = QStringLiteral(" \n ");
        item.medicalProblemPresetName = QStringLiteral("  ");
        // The record is passed by reference and save writes back to it: blank texts become unset,
        // and the key and the update date are filled in. The checks below read this same object.
        MedicalProblemDAO::instance()->save(item);
        QVERIFY(!item.notes);
        QVERIFY(!item.medicalProblemPresetName);
        QVERIFY(item.medicalProblemId);
        QVERIFY(item.lastUpdateDate);
        // Looks at the row itself: the blank notes must have become NULL, as an empty string would
        // not be counted.
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM medical_problem WHERE notes IS NULL")), 1);

        // Text with other characters keeps its blanks.
        Allergy allergy;
        allergy.patientId = 77;
        allergy.allergyPresetId = 6;
        allergy.allergyType = QStringLiteral(" Drug ");
        allergy.notes = QStringLiteral("  itches ");
        AllergyDAO::instance()->save(allergy);
        // With no criteria find returns what the table holds, here the single allergy; the medical
        // problem saved above is in another table.
        const QList<std::shared_ptr<Allergy>> found = AllergyDAO::instance()->find(nullptr);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->allergyType, std::optional<QString>(QStringLiteral(" Drug ")));
        QCOMPARE(found.first()->notes, std::optional<QString>(QStringLiteral("  itches ")));
    }

    void datesAreNotExamined()
    {
        storePatient(*m_database, 77);
        Medication backwards;
        backwards.patientId = 77;
        backwards.medicationPresetId = 5;
        // The end lies eight days before the start, and the save must still go through.
        backwards.startDate = march9;
        backwards.endDate = march1;
        MedicationDAO::instance()->save(backwards);
        Medication undated;
        undated.patientId = 77;
        undated.medicationPresetId = 5;
        MedicationDAO::instance()->save(undated);
        QCOMPARE(m_database->rows(QStringLiteral("medication")), 2);

        MedicationSearch search{};
        search.orderById = true;
        const QList<std::shared_ptr<Medication>> found = MedicationDAO::instance()->find(&search);
        QCOMPARE(found.size(), 2);
        for (const std::shared_ptr<Medication>& medication : found) {
            // Records are told apart by the key that save filled in, not by their position in the
            // list. The other one is the undated record, whose start must come back unset.
            if (medication->medicationId == backwards.medicationId) {
                QCOMPARE(medication->startDate, std::optional<QDateTime>(march9));
                QCOMPARE(medication->endDate, std::optional<QDateTime>(march1));
            } else {
                QVERIFY(!medication->startDate);
            }
        }
    }

    void changeAndRemoveByKey()
    {
        storePatient(*m_database, 77);
        Allergy allergy;
        allergy.patientId = 77;
        allergy.allergyPresetId = 6;
        allergy.allergyType = QStringLiteral("Food");
        AllergyDAO::instance()->save(allergy);
        // Both members change, but the blank type makes the change fail. The stored notes must
        // then still be NULL, which shows that nothing was written before the rule was applied.
        allergy.notes = QStringLiteral("worse in spring");
        allergy.allergyType = QStringLiteral("  ");
        QCOMPARE(failureOf([&] { AllergyDAO::instance()->change(allergy); }), QStringLiteral("ALLERGY_TYPE_REQUIRED"));
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM allergy WHERE notes IS NULL")), 1);
        // Only the type needs repair: the new notes are still in the record, so this second change
        // writes them.
        allergy.allergyType = QStringLiteral("Food");
        AllergyDAO::instance()->change(allergy);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM allergy WHERE notes = ?"),
                                    {QStringLiteral("worse in spring")}),
                 1);
        AllergyDAO::instance()->remove(allergy);
        QCOMPARE(m_database->rows(QStringLiteral("allergy")), 0);
    }

    // The criteria's own fields restrict nothing; the common ones act.
    void searchAppliesOnlyTheCommonCriteria()
    {
        storePatient(*m_database, 77);
        storePatient(*m_database, 78);
        // The keys are set before saving and must be kept, since the searches below rely on them.
        // Records 100 and 200 belong to patient 77, record 300 to patient 78.
        for (qint64 key : {100, 200, 300}) {
            MedicalProblem item;
            item.medicalProblemId = key;
            item.patientId = key == 300 ? 78 : 77;
            item.medicalProblemPresetId = 5;
            MedicalProblemDAO::instance()->save(item);
        }
        MedicalProblemSearch search{};
        // If these two criteria acted, the patient would leave only record 300 and the name would
        // leave none. All three records must come back.
        search.patientId = 78;
        search.nameContains = QStringLiteral("asthma");
        QCOMPARE(MedicalProblemDAO::instance()->find(&search).size(), 3);
        // The lower bound includes its own key: from 100, 200 and 300 it leaves 200 and 300.
        // Ordering by key makes the checks by position below reliable.
        search.fromId = 200;
        search.orderById = true;
        const QList<std::shared_ptr<MedicalProblem>> found = MedicalProblemDAO::instance()->find(&search);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0)->medicalProblemId, std::optional<qint64>(200));
        QCOMPARE(found.at(1)->medicalProblemId, std::optional<qint64>(300));
        QVERIFY(!found.at(0)->medicalProblemPresetName);
        // The exclusion adds to the lower bound still set above: 200 and 300 without 300 leaves
        // one record.
        search.idsNotIn = QList<qint64>{300};
        QCOMPARE(MedicalProblemDAO::instance()->find(&search).size(), 1);
    }

    // The owners' helpers: a stored row's owner, and a removal only by that owner.
    void removalComparesTheStoredOwner()
    {
        storePatient(*m_database, 77);
        storePatient(*m_database, 78);
        Medication medication;
        medication.patientId = 77;
        medication.medicationPresetId = 5;
        MedicationDAO::instance()->save(medication);

        // The key can be dereferenced because save has filled it in. The owner is named by the
        // record's member, patientId, not by the SQL column patient_id.
        const MedicationDAO::StoredOwner stored =
            MedicationDAO::instance()->storedOwner(*medication.medicationId, QStringLiteral("patientId"));
        QVERIFY(stored.stored);
        QCOMPARE(stored.owner, std::optional<qint64>(77));
        // No row has this key, and the stored flag reports that apart from the owner value.
        QVERIFY(!MedicationDAO::instance()->storedOwner(12345, QStringLiteral("patientId")).stored);

        // The record in memory claims the other patient: the stored row decides.
        Medication claimed = medication;
        claimed.patientId = 78;
        // The copy has the same key and claims patient 78, but the row says 77, so removal on
        // behalf of 78 is refused and the row stays.
        QVERIFY(!MedicationDAO::instance()->removeIfOwnedBy(claimed, QStringLiteral("patientId"), 78));
        QCOMPARE(m_database->rows(QStringLiteral("medication")), 1);
        // The same record now goes, although its own patientId is still 78: only the given owner
        // and the stored one are compared.
        QVERIFY(MedicationDAO::instance()->removeIfOwnedBy(claimed, QStringLiteral("patientId"), 77));
        QCOMPARE(m_database->rows(QStringLiteral("medication")), 0);
    }
};

// Supplies a main without a GUI application, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDaoProfile)
#include "tst_dao_profile.moc"
