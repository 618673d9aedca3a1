/*
 * Checks the DAOs for the items recorded during a visit: complaints, diagnoses, treatments and
 * prescriptions. Before each test init creates a fresh Database and stores one patient with one
 * visit, and stamp ties an item to both through the shared keys. Items are then saved through the
 * DAO instances, and the outcome is read back with find, with row counts or from the saved record
 * itself. The validation table holds ready-made save actions, so one test body serves the four
 * record types.
 */
#include "DaoFixture.h"

#include "database/dao/ComplaintDAO.h"
#include "database/dao/DiagnosisDAO.h"
#include "database/dao/PrescriptionDAO.h"
#include "database/dao/TreatmentDAO.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace DaoFixture;

namespace {

// storeVisit inserts rows under these keys and stamp writes them into the items, so both sides
// must keep using the same constants.
constexpr qint64 patientKey = 51;
constexpr qint64 visitKey = 61;

// Inserts the patient before the visit, because the visit row refers to the patient's key.
void storeVisit(Database& database)
{
    database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (?, 'Omar', 'Male')"),
                     {QVariant::fromValue(patientKey)});
    database.execute(QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id) VALUES (?, ?)"),
                     {QVariant::fromValue(visitKey), QVariant::fromValue(patientKey)});
}

// A template, so it accepts any record that has these two members without asking for a common base
// type.
template <class Item>
void stamp(Item& item)
{
    item.patientId = patientKey;
    item.patientVisitId = visitKey;
}

} // namespace

// Lets a QVariant, and so a test data column, hold a callable. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use in
// addColumn.
Q_DECLARE_METATYPE(std::function<void()>)

class TestDaoVisitItems : public QObject {
    Q_OBJECT

private:
    // Replaced for each test function and each data row, which is why the row counts below can be
    // exact numbers.
    std::unique_ptr<Database> m_database;

private slots:
    void initTestCase() { useEnglishTexts(); }
    void init()
    {
        // The database must exist before storeVisit can fill it; each test then starts with one
        // patient, one visit and no items.
        m_database = std::make_unique<Database>();
        storeVisit(*m_database);
    }
    void cleanup() { m_database.reset(); }

    // The DAO names are those of the record types, capitalised and in camel case, while the SQL in
    // this file uses lower-case names such as complaint and diagnosis_preset_id.
    void namesAreTheRecordTypes()
    {
        QCOMPARE(ComplaintDAO::instance()->tableName(), QStringLiteral("Complaint"));
        QCOMPARE(ComplaintDAO::instance()->primaryKeyName(), QStringLiteral("complaintId"));
        QCOMPARE(DiagnosisDAO::instance()->tableName(), QStringLiteral("Diagnosis"));
        QCOMPARE(DiagnosisDAO::instance()->primaryKeyName(), QStringLiteral("diagnosisId"));
        QCOMPARE(TreatmentDAO::instance()->tableName(), QStringLiteral("Treatment"));
        QCOMPARE(TreatmentDAO::instance()->primaryKeyName(), QStringLiteral("treatmentId"));
        QCOMPARE(PrescriptionDAO::instance()->tableName(), QStringLiteral("Prescription"));
        QCOMPARE(PrescriptionDAO::instance()->primaryKeyName(), QStringLiteral("prescriptionId"));
    }

    // Qt Test calls the data function before init, so there is no database yet while this table is
    // built. The rows therefore carry actions that validation runs later, and nothing may be saved
    // here directly.
    void validation_data()
    {
        QTest::addColumn<std::function<void()>>("save");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        using Save = std::function<void()>;
        // Each maker returns an action that owns copies of its arguments, since the parameters are
        // gone by the time it runs. The item is created inside the action, so every run saves a
        // new record without a key.
        const auto complaint = [](std::optional<qint64> preset, std::optional<QString> notes) {
            return Save([=] {
                Complaint item;
                stamp(item);
                item.complaintPresetId = preset;
                item.notes = notes;
                ComplaintDAO::instance()->save(item);
            });
        };
        const auto diagnosis = [](std::optional<qint64> preset) {
            return Save([=] {
                Diagnosis item;
                stamp(item);
                item.diagnosisPresetId = preset;
                DiagnosisDAO::instance()->save(item);
            });
        };
        const auto treatment = [](std::optional<QString> description) {
            return Save([=] {
                Treatment item;
                stamp(item);
                item.treatmentDescription = description;
                TreatmentDAO::instance()->save(item);
            });
        };
        // Both arguments are optional so that a row can leave out either one and show which rule
        // reports first.
        const auto prescription = [](std::optional<qint64> medicine, std::optional<QString> instruction) {
            return Save([=] {
                Prescription item;
                stamp(item);
                item.medicinePresetId = medicine;
                item.instruction = instruction;
                PrescriptionDAO::instance()->save(item);
            });
        };

        // Notes are not required: a preset alone makes a valid complaint.
        QTest::newRow("complaint") << complaint(3, std::nullopt) << "complaint" << "" << "";
        // Notes do not make up for the missing preset.
        QTest::newRow("complaint without preset")
            << complaint(std::nullopt, QStringLiteral("headache")) << "complaint" << "COMPLAINT_NAME_NOT_SUBMITTED"
            << "You need to select the complaint first";
        QTest::newRow("diagnosis") << diagnosis(4) << "diagnosis" << "" << "";
        QTest::newRow("diagnosis without preset")
            << diagnosis(std::nullopt) << "diagnosis" << "DIAGNOSIS_NOT_SELECTED" << "You need to select the diagnosis";
        QTest::newRow("treatment") << treatment(QStringLiteral("rest")) << "treatment" << "" << "";
        QTest::newRow("treatment without description")
            << treatment(std::nullopt) << "treatment" << "TREATMENT_REQUIRED" << "You need to specify the treatment";
        // QString() gives an optional that is set but holds an empty text, unlike the std::nullopt
        // of the row before. Both must be rejected in the same way.
        QTest::newRow("treatment with an empty description")
            << treatment(QString()) << "treatment" << "TREATMENT_REQUIRED" << "You need to specify the treatment";
        // Line breaks count as blank just as spaces do.
        QTest::newRow("treatment with a blank description")
            << treatment(QStringLiteral(" \r\n")) << "treatment" << "TREATMENT_REQUIRED"
            << "You need to specify the treatment";
        QTest::newRow("prescription") << prescription(5, QStringLiteral("after meals")) << "prescription" << "" << "";
        // The medicine comes first.
        QTest::newRow("prescription without medicine nor instruction")
            << prescription(std::nullopt, std::nullopt) << "prescription" << "MEDICINE_REQUIRED"
            << "You need to specify the medicine";
        // The medicine is present here, so the first rule passes and the one for the instruction
        // is reached.
        QTest::newRow("prescription with a blank instruction")
            << prescription(5, QStringLiteral("   ")) << "prescription" << "PRESCRIPTION_INSTRUCTION_REQUIRED"
            << "You need to specify the instruction";
    }

    void validation()
    {
        QFETCH(std::function<void()>, save);
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // A valid row has an empty code and text, so these comparisons also require that a good
        // item raises no failure.
        QCOMPARE(failureOf(save), code);
        QCOMPARE(failureText(save), text);
        // The action has run twice, once in each helper above. A valid item therefore leaves two
        // rows and a rejected one leaves none.
        QCOMPARE(m_database->rows(table), code.isEmpty() ? 2 : 0);
    }

    void blankTextsAreStoredAsNothing()
    {
        Complaint complaint;
        stamp(complaint);
        complaint.complaintPresetId = 3;
        complaint.notes = QStringLiteral("   ");
        ComplaintDAO::instance()->save(complaint);
        // save clears the blank notes in the caller's record too, so the object and its row agree
        // afterwards.
        QVERIFY(!complaint.notes);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM complaint WHERE notes IS NULL")), 1);

        Treatment treatment;
        stamp(treatment);
        treatment.treatmentDescription = QStringLiteral("  rest  ");
        TreatmentDAO::instance()->save(treatment);
        // Only one treatment exists in this test, so the first result is the one just saved. The
        // blanks around its text must survive; only wholly blank texts count as missing.
        QCOMPARE(TreatmentDAO::instance()->find(nullptr).first()->treatmentDescription,
                 std::optional<QString>(QStringLiteral("  rest  ")));
    }

    void prescriptionUnitNeedsAConcentration_data()
    {
        // An invalid QVariant means "not set" in these columns. The last one is the unit expected
        // in the stored row.
        QTest::addColumn<QVariant>("concentration");
        QTest::addColumn<QVariant>("unit");
        QTest::addColumn<QVariant>("storedUnit");
        QTest::newRow("unit without strength") << QVariant() << QVariant(QStringLiteral("Milligram")) << QVariant();
        // The rule works in one direction only: a strength may stand without a unit, but a unit
        // without a strength is dropped.
        QTest::newRow("strength without unit") << QVariant(500.0f) << QVariant() << QVariant();
        QTest::newRow("both") << QVariant(2.5f) << QVariant(QStringLiteral("Milliliter"))
                              << QVariant(QStringLiteral("Milliliter"));
    }

    void prescriptionUnitNeedsAConcentration()
    {
        QFETCH(QVariant, concentration);
        QFETCH(QVariant, unit);
        QFETCH(QVariant, storedUnit);
        Prescription prescription;
        stamp(prescription);
        prescription.medicinePresetId = 5;
        prescription.instruction = QStringLiteral("once");
        // Assigning only when the row has a value keeps the optional unset otherwise; converting
        // an invalid QVariant would give a concentration of 0, which counts as set.
        if (concentration.isValid())
            prescription.medicineConcentration = concentration.toFloat();
        if (unit.isValid())
            prescription.medicineConcentrationUnit = unit.toString();
        PrescriptionDAO::instance()->save(prescription);
        const std::shared_ptr<Prescription> stored = PrescriptionDAO::instance()->find(nullptr).first();
        // 2.5 and 500 have exact binary forms, so an exact comparison is not disturbed by
        // rounding.
        QCOMPARE(stored->medicineConcentration, prescription.medicineConcentration);
        // For "unit without strength" the record went in with Milligram, yet the stored unit must
        // be unset. For "both" it must be present, and its text is compared next.
        QCOMPARE(stored->medicineConcentrationUnit.has_value(), storedUnit.isValid());
        if (storedUnit.isValid())
            QCOMPARE(*stored->medicineConcentrationUnit, storedUnit.toString());
    }

    // The unit is cleared only once both rules passed.
    void failedPrescriptionKeepsItsUnit()
    {
        // No medicine, instruction or concentration is set. The missing medicine stops validate
        // before it reaches the unit, which would otherwise be cleared for lack of a
        // concentration. Calling validate directly needs no stored item, so the record is not
        // stamped.
        Prescription prescription;
        prescription.medicineConcentrationUnit = QStringLiteral("Milligram");
        QCOMPARE(failureOf([&] { PrescriptionDAO::instance()->validate(prescription); }),
                 QStringLiteral("MEDICINE_REQUIRED"));
        QCOMPARE(prescription.medicineConcentrationUnit, std::optional<QString>(QStringLiteral("Milligram")));
    }

    // Their own criteria restrict nothing; the stored preset name is never read.
    void searchAppliesOnlyTheCommonCriteria()
    {
        for (qint64 key : {10, 20}) {
            Complaint complaint;
            stamp(complaint);
            complaint.complaintId = key;
            complaint.complaintPresetId = 3;
            complaint.complaintPresetName = QStringLiteral("Cough");
            ComplaintDAO::instance()->save(complaint);
        }
        ComplaintSearch search{};
        // Were this criterion applied, only record 10 would be found. Both come back.
        search.complaintId = 10;
        const QList<std::shared_ptr<Complaint>> found = ComplaintDAO::instance()->find(&search);
        QCOMPARE(found.size(), 2);
        QVERIFY(!found.first()->complaintPresetName);
        // The limit is one of the common criteria, so it does act: two matching records are cut to
        // one.
        search.limit = 1;
        QCOMPARE(ComplaintDAO::instance()->find(&search).size(), 1);
        // No diagnosis is stored in this test, so this call covers a search that finds nothing and
        // returns an empty list.
        DiagnosisSearch diagnoses{};
        diagnoses.nameContains = QStringLiteral("flu");
        QCOMPARE(DiagnosisDAO::instance()->find(&diagnoses).size(), 0);
    }

    void changeAndRemove()
    {
        Diagnosis diagnosis;
        stamp(diagnosis);
        diagnosis.diagnosisPresetId = 4;
        DiagnosisDAO::instance()->save(diagnosis);
        // save has given the record its key, so change updates that row instead of adding one.
        diagnosis.notes = QStringLiteral("mild");
        DiagnosisDAO::instance()->change(diagnosis);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM diagnosis WHERE notes = 'mild'")), 1);
        // The preset is missing only in memory. The change must be refused and the row must keep
        // preset 4, as the count below confirms.
        diagnosis.diagnosisPresetId.reset();
        QCOMPARE(failureOf([&] { DiagnosisDAO::instance()->change(diagnosis); }),
                 QStringLiteral("DIAGNOSIS_NOT_SELECTED"));
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM diagnosis WHERE diagnosis_preset_id = 4")), 1);
        // The record still lacks its preset here, and removal works all the same: the rule for
        // saving and changing does not apply to it.
        DiagnosisDAO::instance()->remove(diagnosis);
        QCOMPARE(m_database->rows(QStringLiteral("diagnosis")), 0);
    }
};

// Provides a main without a GUI application. The moc output is included below because the test
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDaoVisitItems)
#include "tst_dao_visit_items.moc"
