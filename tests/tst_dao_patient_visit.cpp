/*
 * Checks how a patient visit is validated, stored, changed, searched and removed together with its
 * complaints, investigations and their files, diagnoses, treatments and prescriptions. Builder
 * functions produce valid records in memory, a test spoils or extends them, hands them to the DAO
 * and then compares both the records and the stored rows, which it reads with plain SQL.
 * Table-driven tests carry their edits as functions in the data rows. Each run starts from a new
 * database holding two patients, so counts are absolute, and tests about the number of queries put
 * a statement counter on the same connection.
 */
#include "DaoFixture.h"

#include "database/dao/ComplaintDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/serialization/UtilitiesProperty.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace DaoFixture;

namespace {

// These keys have to match the patients that init() inserts, since a visit for a patient that is
// not stored is refused.
constexpr qint64 aliKey = 51;
constexpr qint64 monaKey = 52;
// The three days share the same time of day, so a search bound set to one of them equals a visit
// date exactly and shows whether the bound is inclusive.
const QDateTime day1(QDate(2016, 5, 1), QTime(10, 0));
const QDateTime day2(QDate(2016, 5, 2), QTime(10, 0));
const QDateTime day3(QDate(2016, 5, 3), QTime(10, 0));

// Only the patient and the date are set. All readings, units, notes and item lists stay unset,
// which a test can rely on when it looks for NULL columns or lists that were not loaded.
std::shared_ptr<PatientVisit> makeVisit(qint64 patient = aliKey, const QDateTime& date = day1)
{
    auto visit = std::make_shared<PatientVisit>();
    visit->patientId = patient;
    visit->visitDate = date;
    return visit;
}

std::shared_ptr<Complaint> makeComplaint(qint64 preset = 3)
{
    auto item = std::make_shared<Complaint>();
    item->complaintPresetId = preset;
    return item;
}

std::shared_ptr<Diagnosis> makeDiagnosis()
{
    auto item = std::make_shared<Diagnosis>();
    item->diagnosisPresetId = 4;
    return item;
}

std::shared_ptr<Treatment> makeTreatment(const QString& description = QStringLiteral("rest"))
{
    auto item = std::make_shared<Treatment>();
    item->treatmentDescription = description;
    return item;
}

// The instruction is a parameter because a blank one makes the prescription invalid, which the
// rollback test uses to fail late in a list.
std::shared_ptr<Prescription> makePrescription(const QString& instruction = QStringLiteral("once"))
{
    auto item = std::make_shared<Prescription>();
    item->medicinePresetId = 5;
    item->instruction = instruction;
    return item;
}

// The content is exactly the given number of bytes, so tests can hit the total size limit to the
// byte. With 0 the content is present but empty; a test that needs a file with no content at all
// resets the member afterwards.
std::shared_ptr<InvestigationFile> makeFile(qint64 bytes)
{
    auto file = std::make_shared<InvestigationFile>();
    file->fileName = QStringLiteral("scan.png");
    file->file = QByteArray(static_cast<qsizetype>(bytes), 'x');
    return file;
}

// Without an argument the investigation gets an empty file list, not an unset one. The two are
// different states, and a test that needs the unset state resets the member itself.
std::shared_ptr<Investigation> makeInvestigation(const QList<std::shared_ptr<InvestigationFile>>& files = {})
{
    auto investigation = std::make_shared<Investigation>();
    investigation->name = QStringLiteral("Blood count");
    investigation->investigationType = QStringLiteral("Laboratory");
    investigation->creationDate = day1;
    investigation->investigationFiles = files;
    return investigation;
}

// A visit with every kind of item, two files in its investigation.
std::shared_ptr<PatientVisit> makeFullVisit(qint64 patient, const QDateTime& date)
{
    std::shared_ptr<PatientVisit> visit = makeVisit(patient, date);
    // The tests count on these numbers: two complaints and one of every other item, with two files
    // below the single investigation. Notes stay unset, so a test can use them to mark a visit or
    // to detect a change.
    visit->complaints = QList<std::shared_ptr<Complaint>>{makeComplaint(), makeComplaint(7)};
    visit->investigations = QList<std::shared_ptr<Investigation>>{makeInvestigation({makeFile(3), makeFile(4)})};
    visit->diagnoses = QList<std::shared_ptr<Diagnosis>>{makeDiagnosis()};
    visit->treatments = QList<std::shared_ptr<Treatment>>{makeTreatment()};
    visit->prescriptions = QList<std::shared_ptr<Prescription>>{makePrescription()};
    return visit;
}

// A list is loaded with the visits only if its search object is set, so empty search objects are
// enough here. The file search hangs below the investigation search, which therefore has to be
// created first.
void askForEveryList(PatientVisitSearch& search, bool withFiles)
{
    search.complaintSearch = std::make_shared<ComplaintSearch>();
    search.diagnosisSearch = std::make_shared<DiagnosisSearch>();
    search.investigationSearch = std::make_shared<InvestigationSearch>();
    if (withFiles)
        search.investigationSearch->investigationFileSearch = std::make_shared<InvestigationFileSearch>();
    search.treatmentSearch = std::make_shared<TreatmentSearch>();
    search.prescriptionSearch = std::make_shared<PrescriptionSearch>();
}

// These tables all have patient_id and patient_visit_id columns, so one query text serves for each
// of them. The investigation_file table is left out because a file refers to its investigation,
// and the tests count it separately.
const QStringList itemTables{"complaint", "investigation", "diagnosis", "treatment", "prescription"};

} // namespace

// QTest keeps column values as QVariant, which needs these function types declared as metatypes.
// The macro has to stand outside any namespace and before the first addColumn() or QFETCH that
// uses the type.
Q_DECLARE_METATYPE(std::function<void(PatientVisit&)>)
Q_DECLARE_METATYPE(std::function<void(PatientVisitSearch&)>)

class TestDaoPatientVisit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Database> m_database;

    std::shared_ptr<PatientVisitDAO> dao() { return PatientVisitDAO::instance(); }

    // Counts the stored rows of one visit, whatever the lists in memory say. The table name is put
    // into the text because SQL cannot bind identifiers, while the key is bound. The visit must
    // already have its key, as the optional is dereferenced unchecked.
    qint64 itemsOf(const QString& table, const PatientVisit& visit)
    {
        return m_database->number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE patient_visit_id = ?").arg(table),
                                  {QVariant::fromValue(*visit.patientVisitId)});
    }

private slots:
    // The validation rows compare the displayed messages word for word, so the language has to be
    // fixed before any of them runs.
    void initTestCase() { useEnglishTexts(); }
    // QTest calls this before every data row too, not just once per test function, so a row never
    // sees what the previous one stored.
    void init()
    {
        m_database = std::make_unique<Database>();
        m_database->execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender, creation_date) "
                                           "VALUES (51, 'Ali Hassan', 'Male', 1), (52, 'Mona', 'Female', 2)"));
    }
    // Releasing the database here also matters for the next init(): the assignment there
    // constructs the new object before it would destroy an old one, so without this reset two
    // would exist for a moment.
    void cleanup() { m_database.reset(); }

    void names()
    {
        QCOMPARE(dao()->tableName(), QStringLiteral("PatientVisit"));
        QCOMPARE(dao()->primaryKeyName(), QStringLiteral("patientVisitId"));
    }

    // Each row edits an otherwise valid visit and names the expected failure code and message; two
    // empty strings mean that the visit is accepted. Limits are tested in pairs, the last accepted
    // value and the first refused one, such as 220 and 221 for the pulse.
    void validation_data()
    {
        QTest::addColumn<std::function<void(PatientVisit&)>>("change");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");

        using Edit = std::function<void(PatientVisit&)>;
        const QString temperature = QStringLiteral("The temperature is not valid");
        const QString pulse = QStringLiteral("The pulse rate is not valid");
        const QString incomplete = QStringLiteral("You need to complete the other reading of the blood pressure");
        const QString pressure = QStringLiteral("The blood pressure is not valid");
        const QString tooBig = QStringLiteral("The total size of the investigation files cannot exceed 30 Megabytes");
        // 30 * 1024 * 1024 bytes, the 30 megabytes that the message speaks of.
        constexpr qint64 limit = 31457280;

        QTest::newRow("nothing measured") << Edit([](PatientVisit&) {}) << "" << "";
        QTest::newRow("no patient nor date") << Edit([](PatientVisit& v) {
            v.patientId.reset();
            v.visitDate.reset();
        }) << "" << "";
        QTest::newRow("temperature 0 and 200") << Edit([](PatientVisit& v) { v.temperature = 200; }) << "" << "";
        QTest::newRow("temperature 201") << Edit([](PatientVisit& v) { v.temperature = 201; })
                                         << "TEMPERATURE_NOT_VALID" << temperature;
        QTest::newRow("temperature -1") << Edit([](PatientVisit& v) { v.temperature = -1; })
                                        << "TEMPERATURE_NOT_VALID" << temperature;
        // Both readings are out of range but only one failure is reported, so rows like this one
        // pin the order of the checks: temperature, pulse, blood pressure, then weight, and blood
        // glucose before the file sizes.
        QTest::newRow("temperature before pulse") << Edit([](PatientVisit& v) {
            v.temperature = 500;
            v.pulseRate = 500;
        }) << "TEMPERATURE_NOT_VALID" << temperature;
        QTest::newRow("pulse 220") << Edit([](PatientVisit& v) { v.pulseRate = 220; }) << "" << "";
        QTest::newRow("pulse 221") << Edit([](PatientVisit& v) { v.pulseRate = 221; }) << "PULSE_RATE_NOT_VALID"
                                   << pulse;
        QTest::newRow("systolic alone") << Edit([](PatientVisit& v) { v.systolicBloodPressure = 120; })
                                        << "BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE" << incomplete;
        QTest::newRow("diastolic alone") << Edit([](PatientVisit& v) { v.diastolicBloodPressure = 80; })
                                         << "BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE" << incomplete;
        // Two faults at once: a negative pulse and a systolic value without its diastolic one. The
        // pulse has to be reported.
        QTest::newRow("pulse before blood pressure") << Edit([](PatientVisit& v) {
            v.pulseRate = -3;
            v.systolicBloodPressure = 120;
        }) << "PULSE_RATE_NOT_VALID" << pulse;
        // Both upper limits are inclusive and belong to their own reading: 400 for systolic and
        // 200 for diastolic. The next two rows exceed one limit each while the other value stays
        // in range.
        QTest::newRow("400 over 200") << Edit([](PatientVisit& v) {
            v.systolicBloodPressure = 400;
            v.diastolicBloodPressure = 200;
        }) << "" << "";
        QTest::newRow("401 over 80") << Edit([](PatientVisit& v) {
            v.systolicBloodPressure = 401;
            v.diastolicBloodPressure = 80;
        }) << "BLOOD_PRESSURE_NOT_VALID" << pressure;
        QTest::newRow("120 over 201") << Edit([](PatientVisit& v) {
            v.systolicBloodPressure = 120;
            v.diastolicBloodPressure = 201;
        }) << "BLOOD_PRESSURE_NOT_VALID" << pressure;
        QTest::newRow("weight 3000") << Edit([](PatientVisit& v) { v.weight = 3000; }) << "" << "";
        QTest::newRow("weight -1") << Edit([](PatientVisit& v) { v.weight = -1; }) << "WEIGHT_NOT_VALID"
                                   << "The weight is not valid";
        QTest::newRow("blood pressure before weight") << Edit([](PatientVisit& v) {
            v.weight = -1;
            v.diastolicBloodPressure = 70;
        }) << "BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE" << incomplete;
        QTest::newRow("height 400.0") << Edit([](PatientVisit& v) { v.height = 400.0f; }) << "" << "";
        // 400.5 has an exact float representation, so rounding cannot bring it back to the limit.
        // The same holds for 700.5 below.
        QTest::newRow("height 400.5") << Edit([](PatientVisit& v) { v.height = 400.5f; }) << "HEIGHT_NOT_VALID"
                                      << "The height is not valid";
        // Comparisons such as "less than 0" and "greater than 400" are both false for NaN, so a
        // range check written only as those two refusals would accept it. This row requires that
        // it is refused.
        QTest::newRow("height not a number")
            << Edit([](PatientVisit& v) { v.height = std::numeric_limits<float>::quiet_NaN(); }) << "HEIGHT_NOT_VALID"
            << "The height is not valid";
        QTest::newRow("blood glucose 700.0") << Edit([](PatientVisit& v) { v.bloodGlucoseLevel = 700.0f; }) << ""
                                             << "";
        QTest::newRow("blood glucose 700.5") << Edit([](PatientVisit& v) { v.bloodGlucoseLevel = 700.5f; })
                                             << "BLOOD_GLUCOSE_LEVEL_NOT_VALID" << "The blood glucose level is not valid";
        // These three readings have no range check in the visit's validation, so even a saturation
        // of -5 is accepted.
        QTest::newRow("respiratory rate is not examined") << Edit([](PatientVisit& v) {
            v.respiratoryRate = 999;
            v.oxygenSaturation = -5;
            v.painLevel = 77;
        }) << "" << "";
        // The limit applies to the sum over all investigations of the visit, not to a single file:
        // (31457280 - 10) + 4 + 6 is exactly 31457280 and still accepted.
        QTest::newRow("files of exactly 30 megabytes") << Edit([=](PatientVisit& v) {
            v.investigations = QList<std::shared_ptr<Investigation>>{
                makeInvestigation({makeFile(limit - 10)}), makeInvestigation({makeFile(4), makeFile(6)})};
        }) << "" << "";
        // One of the small files grows from 4 to 5 bytes, which makes the sum 31457281, the first
        // size that is refused.
        QTest::newRow("one byte more") << Edit([=](PatientVisit& v) {
            v.investigations = QList<std::shared_ptr<Investigation>>{
                makeInvestigation({makeFile(limit - 10)}), makeInvestigation({makeFile(5), makeFile(6)})};
        }) << "key:investigationFilesSizeTooBig" << tooBig;
        QTest::newRow("glucose before the files") << Edit([=](PatientVisit& v) {
            v.bloodGlucoseLevel = -1.0f;
            v.investigations = QList<std::shared_ptr<Investigation>>{makeInvestigation({makeFile(limit + 1)})};
        }) << "BLOOD_GLUCOSE_LEVEL_NOT_VALID" << "The blood glucose level is not valid";
        QTest::newRow("files being removed do not count") << Edit([=](PatientVisit& v) {
            v.investigationsToDelete = QList<std::shared_ptr<Investigation>>{makeInvestigation({makeFile(limit + 1)})};
        }) << "" << "";
        // One file already fills the whole limit, so anything counted for the others would fail
        // the row. It covers a file with unset content, a null pointer in the list and an
        // investigation whose file list is unset, none of which may be dereferenced.
        QTest::newRow("files without content count nothing") << Edit([=](PatientVisit& v) {
            std::shared_ptr<InvestigationFile> empty = makeFile(0);
            empty->file.reset();
            v.investigations = QList<std::shared_ptr<Investigation>>{
                makeInvestigation({makeFile(limit), empty, nullptr}), makeInvestigation()};
            v.investigations->last()->investigationFiles.reset();
        }) << "" << "";
    }

    void validation()
    {
        QFETCH(std::function<void(PatientVisit&)>, change);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // The same visit is validated twice, once for the code and once for the text. The second
        // call sees whatever the first one normalised and must still reach the same result.
        std::shared_ptr<PatientVisit> visit = makeVisit();
        change(*visit);
        QCOMPARE(failureOf([&] { dao()->validate(*visit); }), code);
        QCOMPARE(failureText([&] { dao()->validate(*visit); }), text);
    }

    void unitsGoWithTheirReadings_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::newRow("no readings") << false;
        QTest::newRow("every reading") << true;
    }

    // The editor always hands over its selected units; only a reading that
    // was taken keeps one, so a stored unit never describes nothing.
    void unitsGoWithTheirReadings()
    {
        QFETCH(bool, measured);
        std::shared_ptr<PatientVisit> visit = makeVisit();
        visit->temperatureUnit = QStringLiteral("Celsius");
        visit->pulseRateType = QStringLiteral("Regular");
        visit->weightUnit = QStringLiteral("Kilogram");
        visit->heightUnit = QStringLiteral("Meter");
        visit->bloodGlucoseLevelUnit = QStringLiteral("mg/dL");
        // Blank notes are dropped whether or not there are readings, so this expectation does not
        // depend on the data row.
        visit->notes = QStringLiteral("  ");
        if (measured) {
            visit->temperature = 37;
            visit->pulseRate = 70;
            visit->weight = 80;
            visit->height = 1.8f;
            visit->bloodGlucoseLevel = 5.5f;
        }
        dao()->save(*visit);
        // The expected unit for the current row: the given text if its reading was taken,
        // otherwise an empty optional.
        const auto kept = [measured](const char* unit) {
            return measured ? std::optional<QString>(QString::fromLatin1(unit)) : std::nullopt;
        };
        QCOMPARE(visit->temperatureUnit, kept("Celsius"));
        QCOMPARE(visit->pulseRateType, kept("Regular"));
        QCOMPARE(visit->weightUnit, kept("Kilogram"));
        QCOMPARE(visit->heightUnit, kept("Meter"));
        QCOMPARE(visit->bloodGlucoseLevelUnit, kept("mg/dL"));
        QVERIFY(!visit->notes);
        // The checks above look at the record that save() edited; this condition looks at the
        // stored row, so a unit cleared only in memory, or only in the database, is noticed.
        const QString storedUnits = measured
            ? QStringLiteral("temperature_unit = 'Celsius' AND pulse_rate_type = 'Regular' AND weight_unit = 'Kilogram' "
                             "AND height_unit = 'Meter' AND blood_glucose_level_unit = 'mg/dL'")
            : QStringLiteral("temperature_unit IS NULL AND pulse_rate_type IS NULL AND weight_unit IS NULL "
                             "AND height_unit IS NULL AND blood_glucose_level_unit IS NULL");
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient_visit WHERE ") + storedUnits), 1);
    }

    // A file without content is reported by the file's own rule, and the
    // visit is not stored.
    void fileWithoutContentIsReportedByItsOwnRule()
    {
        std::shared_ptr<PatientVisit> visit = makeVisit();
        std::shared_ptr<InvestigationFile> empty = makeFile(0);
        // Resetting leaves no content at all, as opposed to zero bytes. The visit's size check
        // counts such a file as nothing, so the failure has to come from the check of the file
        // itself.
        empty->file.reset();
        visit->investigations = QList<std::shared_ptr<Investigation>>{makeInvestigation({makeFile(10), empty})};
        QCOMPARE(failureOf([&] { dao()->save(*visit); }), QStringLiteral("INVESTIGATION_FILE_REQUIRED"));
        QCOMPARE(m_database->rows(QStringLiteral("patient_visit")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("investigation")), 0);
        QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 0);
    }

    void saveStampsEveryItem()
    {
        std::shared_ptr<PatientVisit> visit = makeFullVisit(aliKey, day1);
        // A creation date set by the caller is not kept. save() replaces the year 2000 with the
        // current time, which the comparison with the time taken just before the call shows.
        const QDateTime given(QDate(2000, 1, 1), QTime(0, 0));
        visit->visitCreationDate = given;
        // A visit being saved for the first time has nothing to remove. This complaint must not be
        // stored either, so the count below stays at the two in the regular list.
        visit->complaintsToDelete = QList<std::shared_ptr<Complaint>>{makeComplaint()};
        // One second of slack, so the comparison also holds if the stamp is cut to a coarser
        // resolution than the clock.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        dao()->save(*visit);

        QVERIFY(visit->patientVisitId);
        QVERIFY(*visit->visitCreationDate >= before);
        for (const QString& table : itemTables) {
            QCOMPARE(itemsOf(table, *visit), table == QLatin1String("complaint") ? 2 : 1);
            // The builders give the items no patient, so these rows can only match if save()
            // copied the visit's patient key into every item.
            QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE patient_id = 51").arg(table)),
                     table == QLatin1String("complaint") ? 2 : 1);
        }
        QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 2);
        const std::shared_ptr<Complaint>& first = visit->complaints->at(0);
        const std::shared_ptr<Complaint>& second = visit->complaints->at(1);
        // The keys are also written back into the records in memory, down to the files'
        // investigation key. A caller can therefore pass the same visit to change() without
        // reading it again.
        QCOMPARE(first->patientVisitId, visit->patientVisitId);
        QCOMPARE(first->patientId, std::optional<qint64>(aliKey));
        QVERIFY(first->complaintId && second->complaintId && first->complaintId != second->complaintId);
        QCOMPARE(visit->investigations->first()->investigationFiles->first()->investigationId,
                 visit->investigations->first()->investigationId);
    }

    void failingItemLeavesNothingStored_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<std::function<void(PatientVisit&)>>("spoil");
        QTest::addColumn<QString>("code");
        using Edit = std::function<void(PatientVisit&)>;
        // The first two prescriptions are valid and only the third has a blank instruction, so a
        // failure at the end of the last list must also leave nothing of the visit and its other
        // items.
        QTest::newRow("save: third prescription") << false << Edit([](PatientVisit& v) {
            v.prescriptions = QList<std::shared_ptr<Prescription>>{makePrescription(), makePrescription(),
                                                                    makePrescription(QStringLiteral(" "))};
        }) << "PRESCRIPTION_INSTRUCTION_REQUIRED";
        // The failing record sits two levels down, a file within an investigation. It has content
        // but no name, so it is the name rule that refuses it.
        QTest::newRow("save: a file") << false << Edit([](PatientVisit& v) {
            v.investigations->first()->investigationFiles->append(makeFile(1));
            v.investigations->first()->investigationFiles->last()->fileName.reset();
        }) << "INVESTIGATION_FILE_NAME_REQUIRED";
        // A tab counts as blank here just as spaces do.
        QTest::newRow("change: a new treatment") << true << Edit([](PatientVisit& v) {
            v.treatments->append(makeTreatment(QStringLiteral("\t")));
        }) << "TREATMENT_REQUIRED";
        QTest::newRow("change: a changed complaint") << true << Edit([](PatientVisit& v) {
            v.complaints->first()->complaintPresetId.reset();
        }) << "COMPLAINT_NAME_NOT_SUBMITTED";
        QTest::newRow("change: a visit reading") << true << Edit([](PatientVisit& v) { v.weight = -1; })
                                                 << "WEIGHT_NOT_VALID";
    }

    void failingItemLeavesNothingStored()
    {
        QFETCH(bool, change);
        QFETCH(std::function<void(PatientVisit&)>, spoil);
        QFETCH(QString, code);
        std::shared_ptr<PatientVisit> visit = makeFullVisit(aliKey, day1);
        // For save() the visit is spoiled before it is ever stored, so every table has to be empty
        // afterwards.
        if (!change) {
            spoil(*visit);
            QCOMPARE(failureOf([&] { dao()->save(*visit); }), code);
            QCOMPARE(m_database->rows(QStringLiteral("patient_visit")), 0);
            for (const QString& table : itemTables)
                QCOMPARE(m_database->rows(table), 0);
            QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 0);
            return;
        }
        // For change() a good visit is stored first. The edits that follow, new notes, a third
        // complaint and a removed diagnosis, are all valid on their own, so if one of them shows
        // up in the database the failed change was applied in part.
        dao()->save(*visit);
        visit->notes = QStringLiteral("changed");
        visit->complaints->append(makeComplaint(9));
        visit->diagnosesToDelete = visit->diagnoses;
        spoil(*visit);
        QCOMPARE(failureOf([&] { dao()->change(*visit); }), code);
        // The visit was saved without notes, so NULL means that the stored row still has its first
        // state. Likewise two complaints, not three, and one diagnosis remain.
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient_visit WHERE notes IS NULL")), 1);
        QCOMPARE(itemsOf(QStringLiteral("complaint"), *visit), 2);
        QCOMPARE(itemsOf(QStringLiteral("diagnosis"), *visit), 1);
        QCOMPARE(itemsOf(QStringLiteral("treatment"), *visit), 1);
    }

    void changeUpdatesInsertsAndRemoves()
    {
        std::shared_ptr<PatientVisit> visit = makeFullVisit(aliKey, day1);
        dao()->save(*visit);
        // Both records are held here because the lists are replaced or changed below, while the
        // removal still needs the records.
        const std::shared_ptr<Treatment> treatment = visit->treatments->first();
        const std::shared_ptr<Investigation> investigation = visit->investigations->first();

        visit->complaints->first()->notes = QStringLiteral("worse");
        // This complaint has no key yet, which is what makes change() insert it, while the saved
        // one before it is updated.
        visit->complaints->append(makeComplaint(8));
        // In the list and in the removal list: changed first, then deleted.
        treatment->treatmentDescription = QStringLiteral("changed");
        visit->treatmentsToDelete = QList<std::shared_ptr<Treatment>>{treatment};
        // The investigation is removed through a record that does not carry its files.
        auto bare = std::make_shared<Investigation>(*investigation);
        // The copy keeps the investigation's key but no longer names its two files. They have to
        // disappear from the database all the same, so the removal cannot depend on the list in
        // memory.
        bare->investigationFiles.reset();
        visit->investigations = QList<std::shared_ptr<Investigation>>{};
        visit->investigationsToDelete = QList<std::shared_ptr<Investigation>>{bare};
        // Created after save(), so the statements examined below are those of change() alone.
        StatementCounter counter(m_database->connection());
        dao()->change(*visit);

        // Two complaints from the first save plus the appended one.
        QCOMPARE(itemsOf(QStringLiteral("complaint"), *visit), 3);
        QCOMPARE(visit->complaints->last()->patientVisitId, visit->patientVisitId);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM complaint WHERE notes = 'worse'")), 1);
        QCOMPARE(itemsOf(QStringLiteral("treatment"), *visit), 0);
        // The treatment ends up deleted, so the row count alone cannot show that it was updated
        // first. The recorded statements show exactly one update.
        QCOMPARE(counter.statements().filter(QRegularExpression(QStringLiteral("^UPDATE treatment"))).size(), 1);
        QCOMPARE(itemsOf(QStringLiteral("investigation"), *visit), 0);
        QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 0);
        // Items in neither list stay.
        QCOMPARE(itemsOf(QStringLiteral("diagnosis"), *visit), 1);
        QCOMPARE(itemsOf(QStringLiteral("prescription"), *visit), 1);
    }

    // Another visit's items are neither changed, moved nor removed, also
    // when the records in memory claim this visit.
    void changeTouchesOnlyTheVisitsOwnItems()
    {
        std::shared_ptr<PatientVisit> other = makeFullVisit(monaKey, day2);
        dao()->save(*other);
        std::shared_ptr<PatientVisit> visit = makeVisit(aliKey, day1);
        dao()->save(*visit);

        // These are copies, not the other visit's own objects, so the edits below do not reach the
        // records in memory that the checks use. This one keeps its key and its reference to the
        // other visit.
        auto claimedComplaint = std::make_shared<Complaint>(*other->complaints->first());
        claimedComplaint->notes = QStringLiteral("taken over");
        // Removal copies as the other visit stores them (the record's own visit
        // key agrees with its stored row), and one claiming this visit.
        auto removedComplaint = std::make_shared<Complaint>(*other->complaints->last());
        auto removedInvestigation = std::make_shared<Investigation>(*other->investigations->first());
        auto removedPrescription = std::make_shared<Prescription>(*other->prescriptions->first());
        // The record now claims to belong to the visit being changed, but its stored row still
        // belongs to the other one. The stored row has to decide, so the prescription must
        // survive.
        removedPrescription->patientVisitId = visit->patientVisitId;
        visit->complaints = QList<std::shared_ptr<Complaint>>{claimedComplaint};
        visit->complaintsToDelete = QList<std::shared_ptr<Complaint>>{removedComplaint};
        visit->investigationsToDelete = QList<std::shared_ptr<Investigation>>{removedInvestigation};
        visit->prescriptionsToDelete = QList<std::shared_ptr<Prescription>>{removedPrescription};
        dao()->change(*visit);

        // The other visit still has both complaints: the claimed one was not moved and the one in
        // the removal list was not deleted. The next check shows that the new notes were not
        // written to it either.
        QCOMPARE(itemsOf(QStringLiteral("complaint"), *other), 2);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM complaint WHERE notes IS NOT NULL")), 0);
        QCOMPARE(itemsOf(QStringLiteral("investigation"), *other), 1);
        QCOMPARE(itemsOf(QStringLiteral("prescription"), *other), 1);
        QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 2);
        QCOMPARE(itemsOf(QStringLiteral("complaint"), *visit), 0);
    }

    // An item whose key no stored item has is not stored under the visit,
    // and the rest of the change goes through.
    void changeLeavesAnItemWithAnUnknownKeyAlone()
    {
        std::shared_ptr<PatientVisit> visit = makeFullVisit(aliKey, day1);
        dao()->save(*visit);
        visit->notes = QStringLiteral("changed");
        // The record is valid and its key is set, so it is treated as an existing complaint and
        // not as a new one. Since no row has that key, nothing is written for it, and the visit
        // keeps its two complaints.
        std::shared_ptr<Complaint> lost = makeComplaint();
        lost->complaintId = 424242;
        visit->complaints->append(lost);
        dao()->change(*visit);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient_visit WHERE notes = 'changed'")), 1);
        QCOMPARE(itemsOf(QStringLiteral("complaint"), *visit), 2);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM complaint WHERE complaint_id = 424242")), 0);
    }

    // A visit moved to, or recorded for, a patient that is not stored is
    // refused as a validation failure before anything is written.
    void aVisitOfNoStoredPatientIsRefused()
    {
        std::shared_ptr<PatientVisit> visit = makeFullVisit(aliKey, day1);
        dao()->save(*visit);
        // init() stores only patients 51 and 52. The visit itself exists, so the refusal is due to
        // the new patient alone, and neither the patient nor the notes may be written.
        visit->patientId = 777;
        visit->notes = QStringLiteral("moved");
        QCOMPARE(failureOf([&] { dao()->change(*visit); }), QStringLiteral("PATIENT_NOT_SUBMITTED"));
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient_visit WHERE patient_id = 777")), 0);
        QCOMPARE(m_database->number(QStringLiteral("SELECT COUNT(*) FROM patient_visit WHERE notes = 'moved'")), 0);

        // The same rule for a visit that was never stored. The one row counted below is the visit
        // saved at the start.
        std::shared_ptr<PatientVisit> fresh = makeFullVisit(777, day2);
        QCOMPARE(failureOf([&] { dao()->save(*fresh); }), QStringLiteral("PATIENT_NOT_SUBMITTED"));
        QCOMPARE(m_database->rows(QStringLiteral("patient_visit")), 1);
    }

    void search_data()
    {
        QTest::addColumn<std::function<void(PatientVisitSearch&)>>("criteria");
        QTest::addColumn<QStringList>("expected");
        using Criteria = std::function<void(PatientVisitSearch&)>;
        // Each entry is the patient's name followed by the visit's notes, the number that search()
        // gives to the visit.
        const QStringList all{"Ali Hassan 1", "Ali Hassan 2", "Mona 3"};
        QTest::newRow("none") << Criteria([](PatientVisitSearch&) {}) << all;
        QTest::newRow("patient") << Criteria([](PatientVisitSearch& s) { s.patientId = monaKey; })
                                 << QStringList{"Mona 3"};
        QTest::newRow("from a date, inclusive") << Criteria([](PatientVisitSearch& s) { s.fromVisitDate = day2; })
                                                << QStringList{"Ali Hassan 2", "Mona 3"};
        QTest::newRow("up to a date, inclusive") << Criteria([](PatientVisitSearch& s) { s.toVisitDate = day2; })
                                                 << QStringList{"Ali Hassan 1", "Ali Hassan 2"};
        // Both bounds are the same moment, not the start and end of a day. The visit is found
        // because its date equals that moment and both bounds are inclusive.
        QTest::newRow("one day") << Criteria([](PatientVisitSearch& s) {
            s.fromVisitDate = day2;
            s.toVisitDate = day2;
        }) << QStringList{"Ali Hassan 2"};
        // This criterion compares the time that save() stamped on the record, not the visit date.
        // The visits are dated 2016 but were recorded moments ago, so all of them match.
        QTest::newRow("recorded since") << Criteria([](PatientVisitSearch& s) {
            s.visitCreationDateGreaterOrEqual = QDateTime::currentDateTime().addDays(-1);
        }) << all;
        QTest::newRow("recorded in the future")
            << Criteria([](PatientVisitSearch& s) { s.visitCreationDateGreaterOrEqual = QDateTime::currentDateTime().addDays(1); })
            << QStringList{};
        QTest::newRow("the patient's name, any case") << Criteria([](PatientVisitSearch& s) {
            s.patientSearch = std::make_shared<PatientSearch>();
            s.patientSearch->nameContains = QStringLiteral("ALI");
        }) << QStringList{"Ali Hassan 1", "Ali Hassan 2"};
        // A blank name counts as no criterion and does not search for names containing two spaces.
        QTest::newRow("a blank patient name") << Criteria([](PatientVisitSearch& s) {
            s.patientSearch = std::make_shared<PatientSearch>();
            s.patientSearch->nameContains = QStringLiteral("  ");
        }) << all;
        // The item searches decide which lists come with the visits and never which visits are
        // found. The saved visits have no items, so these criteria would leave nothing if they
        // restricted the result.
        QTest::newRow("item searches restrict nothing") << Criteria([](PatientVisitSearch& s) {
            askForEveryList(s, true);
            s.complaintSearch->complaintId = 1;
            s.investigationSearch->investigationType = QStringLiteral("Radiology");
        }) << all;
        QTest::newRow("users are not applied here") << Criteria([](PatientVisitSearch& s) {
            s.systemUserId = 3;
            // An empty list of allowed users would match no visit if it were applied, so getting
            // all three back shows that it is ignored.
            s.systemUserIdsIn = QList<qint64>{};
        }) << all;
    }

    void search()
    {
        QFETCH(std::function<void(PatientVisitSearch&)>, criteria);
        QFETCH(QStringList, expected);
        // The visits are built here: Ali on the first and second day, Mona on the third, numbered
        // 1 to 3 in their notes.
        for (const auto& [patient, date, note] : {std::make_tuple(aliKey, day1, 1), std::make_tuple(aliKey, day2, 2),
                                                  std::make_tuple(monaKey, day3, 3)}) {
            std::shared_ptr<PatientVisit> visit = makeVisit(patient, date);
            visit->notes = QString::number(note);
            dao()->save(*visit);
        }
        PatientVisitSearch search{};
        criteria(search);
        QStringList found;
        for (const std::shared_ptr<PatientVisit>& visit : dao()->find(&search)) {
            // The visit's patient comes with it, for "patient.name" columns.
            QVERIFY(visit->patient);
            found.append(Utilities::value(*visit, QStringLiteral("patient.name")).toString() + QLatin1Char(' ')
                         + *visit->notes);
        }
        // The search asks for no order, so the result is sorted before the comparison. The
        // expected lists have to be written in alphabetical order for the same reason.
        found.sort();
        QCOMPARE(found, expected);
    }

    void orderedByThePatient()
    {
        // Saved as Mona, Ali, Mona on the same date, so neither the order of saving nor the visit
        // date can produce the expected result.
        for (qint64 patient : {monaKey, aliKey, monaKey})
            dao()->save(*makeVisit(patient));
        PatientVisitSearch search{};
        search.patientSearch = std::make_shared<PatientSearch>();
        search.patientSearch->orderByNameAscending = true;
        QStringList found;
        for (const std::shared_ptr<PatientVisit>& visit : dao()->find(&search))
            found.append(*visit->patient->name);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE(found, (QStringList{"Ali Hassan", "Mona", "Mona"}));
    }

    // Every list asked for comes with one query per list, whatever the number
    // of visits; the files only when asked for.
    void listsAreReadOneQueryPerList_data()
    {
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("without files") << false;
        QTest::newRow("with files") << true;
    }

    void listsAreReadOneQueryPerList()
    {
        QFETCH(bool, withFiles);
        // Index 0, 3, 6 and 9 go to Mona and the other eight to Ali. With the bare visit below,
        // Ali has the nine visits expected later.
        for (int index = 0; index < 12; ++index)
            dao()->save(*makeFullVisit(index % 3 == 0 ? monaKey : aliKey, day1.addDays(index)));
        std::shared_ptr<PatientVisit> bare = makeVisit(aliKey, day3);
        // The full visits have no notes, so notes being set is how the loop at the end recognises
        // the visit without items.
        bare->notes = QStringLiteral("without items");
        dao()->save(*bare);

        // Without item searches the lists stay unset, which tells a caller that they were not
        // loaded, as opposed to loaded and empty.
        PatientVisitSearch plain{};
        plain.patientId = aliKey;
        for (const std::shared_ptr<PatientVisit>& visit : dao()->find(&plain)) {
            QVERIFY(!visit->complaints && !visit->investigations && !visit->diagnoses && !visit->treatments
                    && !visit->prescriptions);
        }

        PatientVisitSearch search{};
        search.patientId = aliKey;
        askForEveryList(search, withFiles);
        // Created after all the saving and the plain search, so only the statements of the next
        // find() are counted.
        StatementCounter counter(m_database->connection());
        const QList<std::shared_ptr<PatientVisit>> visits = dao()->find(&search);
        QCOMPARE(visits.size(), 9);
        QCOMPARE(counter.selectsFrom(QStringLiteral("patient_visit")), 1);
        QCOMPARE(counter.selectsFrom(QStringLiteral("patient")), 1);
        for (const QString& table : itemTables)
            QCOMPARE(counter.selectsFrom(table), 1);
        QCOMPARE(counter.selectsFrom(QStringLiteral("investigation_file")), withFiles ? 1 : 0);
        // One query each for the visits and the patient plus one for each of the five item tables
        // makes 7, and the files add an eighth. The total also rules out queries on any other
        // table.
        QCOMPARE(counter.selects(), withFiles ? 8 : 7);

        for (const std::shared_ptr<PatientVisit>& visit : visits) {
            QCOMPARE(visit->patient->name, std::optional<QString>(QStringLiteral("Ali Hassan")));
            if (visit->notes) {
                // A list that was asked for is present but empty when the visit has no such items,
                // so a caller can use it without checking the optional.
                QVERIFY(visit->complaints->isEmpty() && visit->investigations->isEmpty());
                continue;
            }
            QCOMPARE(visit->complaints->size(), 2);
            QCOMPARE(visit->diagnoses->size(), 1);
            QCOMPARE(visit->treatments->size(), 1);
            QCOMPARE(visit->prescriptions->size(), 1);
            QCOMPARE(visit->investigations->size(), 1);
            const std::shared_ptr<Investigation>& investigation = visit->investigations->first();
            QCOMPARE(investigation->patientVisitId, visit->patientVisitId);
            // Investigations loaded without their files leave the file list unset, so it cannot be
            // mistaken for an investigation that has none.
            QCOMPARE(investigation->investigationFiles.has_value(), withFiles);
            if (withFiles)
                QCOMPARE(investigation->investigationFiles->size(), 2);
        }
        // One patient object for all of a patient's visits.
        QCOMPARE(visits.first()->patient, visits.last()->patient);
    }

    void listsOfManyVisitsAreReadInChunks()
    {
        {
            // A single transaction covers the 3000 inserts, which saves a commit per statement.
            // The enclosing block ends it before the search starts.
            DatabaseTransaction transaction(m_database->connection());
            for (qint64 key = 1; key <= 1500; ++key) {
                m_database->execute(QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id, visit_date) "
                                                   "VALUES (?, 51, ?)"),
                                    {QVariant::fromValue(key), QVariant::fromValue(key * 1000)});
                // Complaint and visit share the same number, so every visit has exactly one
                // complaint and a wrong assignment would be noticed.
                m_database->execute(QStringLiteral("INSERT INTO complaint (complaint_id, patient_id, patient_visit_id, "
                                                   "complaint_preset_id) VALUES (?, 51, ?, 3)"),
                                    {QVariant::fromValue(key), QVariant::fromValue(key)});
            }
            transaction.commit();
        }
        PatientVisitSearch search{};
        search.complaintSearch = std::make_shared<ComplaintSearch>();
        StatementCounter counter(m_database->connection());
        const QList<std::shared_ptr<PatientVisit>> visits = dao()->find(&search);
        QCOMPARE(visits.size(), 1500);
        // The 1500 visit keys are spread over two queries, so the expected count depends on how
        // many keys the DAO puts into one. It has to be adapted if that number changes enough to
        // need more or fewer queries.
        QCOMPARE(counter.selectsFrom(QStringLiteral("complaint")), 2);
        QCOMPARE(counter.selectsFrom(QStringLiteral("patient")), 1);
        for (const std::shared_ptr<PatientVisit>& visit : visits) {
            QCOMPARE(visit->complaints->size(), 1);
            // Checked for every visit, so complaints read by the second query must also reach the
            // right visits.
            QCOMPARE(visit->complaints->first()->patientVisitId, visit->patientVisitId);
        }
    }

    // The generic delete only; the schema's cascade takes the items.
    void removeDeletesTheVisit()
    {
        std::shared_ptr<PatientVisit> visit = makeFullVisit(aliKey, day1);
        dao()->save(*visit);
        dao()->remove(*visit);
        QCOMPARE(m_database->rows(QStringLiteral("patient_visit")), 0);
        for (const QString& table : itemTables)
            QCOMPARE(m_database->rows(table), 0);
        // The files do not refer to the visit but to its investigation, so they go only if
        // removing the investigation rows takes them along as well.
        QCOMPARE(m_database->rows(QStringLiteral("investigation_file")), 0);
    }
};

QTEST_GUILESS_MAIN(TestDaoPatientVisit)
#include "tst_dao_patient_visit.moc"
