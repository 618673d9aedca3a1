/*
 * Tests the PatientVisit record: the limits and order of its validation, the total size of its
 * investigation files, its date text in two languages, and its descriptor. Validation rows carry a
 * function instead of a finished record; the test builds a visit with a patient and a date,
 * applies the function, and compares the failure key. The date text depends on the settings held
 * in ApplicationState, which is shared by the tests, so init returns the language to English
 * before each of them. The default locale is fixed once, before the first test.
 */
#include "RecordChecks.h"

#include "bean/ApplicationState.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Settings.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Change = std::function<void(PatientVisit&)>;

// Builds an investigation with one zero-filled file per size given. The file list is set even when
// there are no sizes, which differs from a plain Investigation, whose list is unset.
std::shared_ptr<Investigation> investigationWithFiles(QList<qint64> sizes)
{
    auto result = std::make_shared<Investigation>();
    result->investigationFiles = QList<std::shared_ptr<InvestigationFile>>();
    for (qint64 size : sizes) {
        auto file = std::make_shared<InvestigationFile>();
        file->file = QByteArray(static_cast<qsizetype>(size), '\0');
        file->fileName = QStringLiteral("scan");
        result->investigationFiles->append(file);
    }
    return result;
}

// Replaces the shared settings with a record in which only the language is set. The change lasts
// until the next call, so a test that switches to Arabic relies on init to switch back.
void useLanguage(const QString& language)
{
    auto settings = std::make_shared<Settings>();
    settings->language = language;
    ApplicationState::settings(settings);
}

// Two files of this size reach the limit exactly: 2 * 15728640 = 31457280 bytes.
constexpr qint64 halfOfTheLimit = 15728640;

} // namespace

// Lets QTest store a Change in a data column. The macro specialises a template of the global
// namespace, so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(Change)

class TestRecordPatientVisit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. With the C locale as default, text that is formatted
    // through a default QLocale does not vary with the machine's regional settings.
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
    }

    // Runs before each test function and each data row, which undoes the Arabic setting that some
    // display tests leave behind.
    void init()
    {
        useLanguage(QStringLiteral("English"));
    }

    // Each row changes a visit that has a patient and a date and nothing else.
    void validation_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("failure");

        // Taking the lambda as a Change converts it before it is stored; streaming the bare lambda
        // would give a type that does not match the column. The key is converted to QString for
        // the same reason.
        const auto row = [](const char* name, Change change, const char* failure) {
            QTest::newRow(name) << change << QString::fromLatin1(failure);
        };
        // A patient and a date are enough: all measurements and lists may stay unset.
        row("patient and date only", [](PatientVisit&) {}, "");
        // From here the rows also pin the order of the checks: patient, date, temperature, pulse,
        // blood pressure, weight, height, blood glucose, file size. A row with two faults expects
        // the key of the earlier check.
        row("neither patient nor date", [](PatientVisit& visit) { visit.patientId.reset(); visit.visitDate.reset(); },
            "patientNotSelected");
        row("no patient, vitals out of range too", [](PatientVisit& visit) { visit.patientId.reset(); visit.temperature = 500; },
            "patientNotSelected");
        row("no date", [](PatientVisit& visit) { visit.visitDate.reset(); }, "dateNotSpecified");
        row("no date, bad temperature", [](PatientVisit& visit) { visit.visitDate.reset(); visit.temperature = -1; },
            "dateNotSpecified");

        // Both ends of the range are allowed: 0 and 200 pass, -1 and 201 fail. The other
        // measurements are tested in the same way, at each limit and just beyond it.
        row("temperature 0", [](PatientVisit& visit) { visit.temperature = 0; }, "");
        row("temperature 200", [](PatientVisit& visit) { visit.temperature = 200; }, "");
        row("temperature -1", [](PatientVisit& visit) { visit.temperature = -1; }, "temperatureNotValid");
        row("temperature 201", [](PatientVisit& visit) { visit.temperature = 201; }, "temperatureNotValid");
        row("temperature before pulse", [](PatientVisit& visit) { visit.temperature = 201; visit.pulseRate = 221; },
            "temperatureNotValid");
        row("pulse 0", [](PatientVisit& visit) { visit.pulseRate = 0; }, "");
        row("pulse 220", [](PatientVisit& visit) { visit.pulseRate = 220; }, "");
        row("pulse -1", [](PatientVisit& visit) { visit.pulseRate = -1; }, "pulseRateNotValid");
        row("pulse 221", [](PatientVisit& visit) { visit.pulseRate = 221; }, "pulseRateNotValid");
        // This visit has two faults, a pulse of 221 and a systolic value without a diastolic one;
        // the pulse is reported.
        row("pulse before blood pressure", [](PatientVisit& visit) { visit.pulseRate = 221; visit.systolicBloodPressure = 120; },
            "pulseRateNotValid");

        row("systolic without diastolic", [](PatientVisit& visit) { visit.systolicBloodPressure = 120; },
            "bloodPressureMeasurementIncomplete");
        // Completeness is checked before range: 500 is above the systolic limit of 400, but with
        // the diastolic value missing the visit counts as incomplete.
        row("systolic 500 without diastolic", [](PatientVisit& visit) { visit.systolicBloodPressure = 500; },
            "bloodPressureMeasurementIncomplete");
        row("diastolic without systolic", [](PatientVisit& visit) { visit.diastolicBloodPressure = 80; },
            "bloodPressureMeasurementIncomplete");
        row("diastolic 500 without systolic", [](PatientVisit& visit) { visit.diastolicBloodPressure = 500; },
            "bloodPressureMeasurementIncomplete");
        row("pressure 0 over 0",
            [](PatientVisit& visit) { visit.systolicBloodPressure = 0; visit.diastolicBloodPressure = 0; }, "");
        // Each value has its own upper limit, 400 for systolic and 200 for diastolic, and both
        // limits are allowed.
        row("pressure 400 over 200",
            [](PatientVisit& visit) { visit.systolicBloodPressure = 400; visit.diastolicBloodPressure = 200; }, "");
        row("systolic 401",
            [](PatientVisit& visit) { visit.systolicBloodPressure = 401; visit.diastolicBloodPressure = 80; },
            "bloodPressureNotValid");
        row("systolic -1",
            [](PatientVisit& visit) { visit.systolicBloodPressure = -1; visit.diastolicBloodPressure = 80; },
            "bloodPressureNotValid");
        // 201 would be accepted as a systolic value, so this row fails if the two limits are
        // swapped or shared.
        row("diastolic 201",
            [](PatientVisit& visit) { visit.systolicBloodPressure = 120; visit.diastolicBloodPressure = 201; },
            "bloodPressureNotValid");
        row("diastolic -1",
            [](PatientVisit& visit) { visit.systolicBloodPressure = 120; visit.diastolicBloodPressure = -1; },
            "bloodPressureNotValid");
        // The lone systolic value is reported although the weight of 3001 is out of range as well.
        row("blood pressure before weight",
            [](PatientVisit& visit) { visit.systolicBloodPressure = 120; visit.weight = 3001; },
            "bloodPressureMeasurementIncomplete");

        row("weight 0", [](PatientVisit& visit) { visit.weight = 0; }, "");
        // The limit of 3000 applies to the bare number: pounds and kilograms are treated alike,
        // with no conversion.
        row("weight 3000 pounds", [](PatientVisit& visit) { visit.weight = 3000; visit.weightUnit = QStringLiteral("Pound"); }, "");
        row("weight 3000 kilograms", [](PatientVisit& visit) { visit.weight = 3000; visit.weightUnit = QStringLiteral("Kilogram"); }, "");
        row("weight -1", [](PatientVisit& visit) { visit.weight = -1; }, "weightNotValid");
        row("weight 3001", [](PatientVisit& visit) { visit.weight = 3001; }, "weightNotValid");
        row("weight before height", [](PatientVisit& visit) { visit.weight = 3001; visit.height = 401.0f; },
            "weightNotValid");

        row("height 0.0", [](PatientVisit& visit) { visit.height = 0.0f; }, "");
        row("height 400.0 feet", [](PatientVisit& visit) { visit.height = 400.0f; visit.heightUnit = QStringLiteral("Feet"); }, "");
        // nextafter gives the smallest float above 400, about 400.00003, so even the least excess
        // has to be refused.
        row("height just above 400", [](PatientVisit& visit) { visit.height = std::nextafter(400.0f, 500.0f); },
            "heightNotValid");
        // The negative float closest to zero. A check that rounds or allows a tolerance would let
        // it pass.
        row("height just below 0", [](PatientVisit& visit) { visit.height = -std::numeric_limits<float>::denorm_min(); },
            "heightNotValid");
        // Comparisons such as NaN < 0 and NaN > 400 are both false, so a test for "below or above"
        // would accept it. The height has to be shown to lie inside the range instead.
        row("height not a number", [](PatientVisit& visit) { visit.height = std::numeric_limits<float>::quiet_NaN(); },
            "heightNotValid");
        row("height before blood glucose", [](PatientVisit& visit) { visit.height = 401.0f; visit.bloodGlucoseLevel = 701.0f; },
            "heightNotValid");

        row("blood glucose 0.0", [](PatientVisit& visit) { visit.bloodGlucoseLevel = 0.0f; }, "");
        row("blood glucose 700.0", [](PatientVisit& visit) { visit.bloodGlucoseLevel = 700.0f; }, "");
        row("blood glucose 700.1", [](PatientVisit& visit) { visit.bloodGlucoseLevel = 700.1f; },
            "bloodGlucoseLevelNotValid");
        row("blood glucose -0.5", [](PatientVisit& visit) { visit.bloodGlucoseLevel = -0.5f; },
            "bloodGlucoseLevelNotValid");
        // The file is one byte over the limit of 31457280, yet the blood glucose is reported,
        // since the file size is checked last.
        row("blood glucose before file size",
            [](PatientVisit& visit) {
                visit.bloodGlucoseLevel = 701.0f;
                visit.investigations = QList<std::shared_ptr<Investigation>>{investigationWithFiles({31457281})};
            },
            "bloodGlucoseLevelNotValid");

        // Respiratory rate, oxygen saturation, pain level, units and the creation date have no
        // limits here, so even odd values pass.
        row("untested measurements",
            [](PatientVisit& visit) {
                visit.respiratoryRate = 1000;
                visit.oxygenSaturation = -5;
                visit.painLevel = 99;
                visit.temperatureUnit = QStringLiteral("Kelvin");
                visit.visitCreationDate = QDateTime();
            },
            "");
        // Validating a visit does not validate its items: a complaint and an investigation with
        // nothing set are accepted.
        row("items are not tested",
            [](PatientVisit& visit) {
                visit.complaints = QList<std::shared_ptr<Complaint>>{std::make_shared<Complaint>()};
                visit.investigations = QList<std::shared_ptr<Investigation>>{std::make_shared<Investigation>()};
            },
            "");

        row("investigations none", [](PatientVisit& visit) { visit.investigations.reset(); }, "");
        // The sum is exactly 31457280 bytes, so the limit itself is still allowed.
        row("two files of half the limit",
            [](PatientVisit& visit) {
                visit.investigations = QList<std::shared_ptr<Investigation>>{
                    investigationWithFiles({halfOfTheLimit}), investigationWithFiles({halfOfTheLimit})};
            },
            "");
        // 15728641 + 15728640 = 31457281, one byte over. The sizes are added across
        // investigations, since neither file is too big by itself.
        row("one byte more in the first",
            [](PatientVisit& visit) {
                visit.investigations = QList<std::shared_ptr<Investigation>>{
                    investigationWithFiles({halfOfTheLimit + 1}), investigationWithFiles({halfOfTheLimit})};
            },
            "investigationFilesSizeTooBig");
        // The extra byte sits in the second file of the second investigation, so a sum that stops
        // at the first file of each would miss it.
        row("one byte more in a second file of the second",
            [](PatientVisit& visit) {
                visit.investigations = QList<std::shared_ptr<Investigation>>{
                    investigationWithFiles({halfOfTheLimit}), investigationWithFiles({halfOfTheLimit, 1})};
            },
            "investigationFilesSizeTooBig");
        // The first investigation uses up the limit exactly, so the other two entries have to
        // count as 0. One has no file list and one is a null pointer; neither may be dereferenced
        // blindly.
        row("investigation without a file set adds nothing",
            [](PatientVisit& visit) {
                auto unloaded = std::make_shared<Investigation>();
                visit.investigations = QList<std::shared_ptr<Investigation>>{
                    investigationWithFiles({2 * halfOfTheLimit}), unloaded, nullptr};
            },
            "");
        // The same cases one level down: a file whose content was never set and a null file both
        // count as 0 next to a full 31457280 bytes.
        row("file without content adds nothing",
            [](PatientVisit& visit) {
                auto investigation = investigationWithFiles({2 * halfOfTheLimit});
                investigation->investigationFiles->append(std::make_shared<InvestigationFile>());
                investigation->investigationFiles->append(nullptr);
                visit.investigations = QList<std::shared_ptr<Investigation>>{investigation};
            },
            "");
        // Each file is below the limit, but together they have 40,000,000 bytes, so files within
        // one investigation are added up too.
        row("two files of 20,000,000 bytes",
            [](PatientVisit& visit) {
                visit.investigations = QList<std::shared_ptr<Investigation>>{investigationWithFiles({20000000, 20000000})};
            },
            "investigationFilesSizeTooBig");
    }

    // The visit is built anew for each row and the change is applied last, so a row can also take
    // away the patient or the date. Buffers for the file rows are allocated only when their change
    // runs.
    void validation()
    {
        QFETCH(Change, change);
        QFETCH(QString, failure);
        PatientVisit visit;
        visit.patientId = 3;
        visit.visitDate = QDateTime(QDate(2016, 3, 5), QTime(14, 7));
        change(visit);
        QCOMPARE(RecordChecks::failureOf(visit), failure);
    }

    // Neither patient nor date is set, so the very first check fails. The blank texts are cleared
    // all the same, which means that the clearing has to come before the checks. " Pound " has
    // content and keeps its blanks.
    void validationClearsBlankTextsEvenWhenItFails()
    {
        PatientVisit visit;
        visit.notes = QStringLiteral("   ");
        visit.temperatureUnit = QString();
        visit.pulseRateType = QStringLiteral("\t");
        visit.bloodGlucoseLevelUnit = QStringLiteral(" ");
        visit.heightUnit = QStringLiteral("\n");
        visit.weightUnit = QStringLiteral(" Pound ");
        QCOMPARE(RecordChecks::failureOf(visit), QStringLiteral("patientNotSelected"));
        QVERIFY(!visit.notes);
        QVERIFY(!visit.temperatureUnit);
        QVERIFY(!visit.pulseRateType);
        QVERIFY(!visit.bloodGlucoseLevelUnit);
        QVERIFY(!visit.heightUnit);
        QCOMPARE(visit.weightUnit, QStringLiteral(" Pound "));
    }

    // The size is a plain sum that does not stop at the maximum: 20000000 + 20000000 + 1 =
    // 40000001. A null entry, an investigation without files and a visit without investigations
    // add 0.
    void filesSize()
    {
        PatientVisit visit;
        QCOMPARE(visit.investigationFilesSize(), qint64(0));
        visit.investigations = QList<std::shared_ptr<Investigation>>{
            investigationWithFiles({20000000, 20000000}), investigationWithFiles({1}), nullptr,
            std::make_shared<Investigation>()};
        QCOMPARE(visit.investigationFilesSize(), qint64(40000001));
        // The maximum is 30 * 1024 * 1024 bytes. The validation rows depend on it through
        // halfOfTheLimit.
        QCOMPARE(PatientVisit::maximumInvestigationFilesSize, qint64(31457280));
    }

    // English puts the day first with slashes, Arabic the year first with hyphens. Day and month
    // have no leading zero, while the hour has two digits on a 12-hour clock: 14:07 becomes 02:07
    // and 0:30 becomes 12:30.
    void display_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English afternoon") << "English" << QDateTime(QDate(2016, 3, 5), QTime(14, 7))
                                           << "5/3/2016 02:07 PM";
        QTest::newRow("Arabic afternoon") << "Arabic" << QDateTime(QDate(2016, 3, 5), QTime(14, 7))
                                          << "2016-3-5 02:07 م";
        QTest::newRow("English after midnight") << "English" << QDateTime(QDate(2016, 12, 25), QTime(0, 30))
                                                << "25/12/2016 12:30 AM";
        QTest::newRow("Arabic after midnight") << "Arabic" << QDateTime(QDate(2016, 12, 25), QTime(0, 30))
                                               << "2016-12-25 12:30 ص";
        // The language is matched exactly, so "arabic" is not taken for Arabic and falls back to
        // the English form.
        QTest::newRow("other letter case is English") << "arabic" << QDateTime(QDate(2016, 3, 5), QTime(14, 7))
                                                      << "5/3/2016 02:07 PM";
    }

    void display()
    {
        QFETCH(QString, language);
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        // The language has to be set before the texts are read, because it decides their form. All
        // three methods must give the same text.
        useLanguage(language);
        PatientVisit visit;
        visit.visitDate = date;
        QCOMPARE(visit.displayName(), expected);
        QCOMPARE(visit.displayDate(), expected);
        QCOMPARE(visit.toString(), expected);
    }

    // Without a date the result is nullopt in both languages, not an empty or half-filled text.
    void displayWithoutDate()
    {
        PatientVisit visit;
        QVERIFY(!visit.displayName());
        QVERIFY(!visit.displayDate());
        useLanguage(QStringLiteral("Arabic"));
        QVERIFY(!visit.displayDate());
    }

    void newVisitIsEmpty()
    {
        const PatientVisit visit;
        // Walks the descriptor instead of naming members, so a field added later is covered as
        // well. The field's name is printed when the check fails.
        for (const FieldDescriptor& field : PatientVisit::staticDescriptor().fields)
            QVERIFY2(!field.get(visit).isValid(), qPrintable(field.name));
    }

    void descriptor()
    {
        const RecordDescriptor& descriptor = PatientVisit::staticDescriptor();
        QCOMPARE(descriptor.table, QStringLiteral("patient_visit"));
        // Lists and the patient record have no column name (nullptr), but they are part of the
        // JSON form like the other fields.
        RecordChecks::compareFields(descriptor, {
            {"patientVisitId", "patient_visit_id", InJson | IsKey},
            {"patientId", "patient_id", InJson},
            {"visitDate", "visit_date", InJson},
            {"notes", "notes", InJson},
            {"visitCreationDate", "visit_creation_date", InJson},
            {"temperature", "temperature", InJson},
            {"temperatureUnit", "temperature_unit", InJson},
            {"systolicBloodPressure", "systolic_blood_pressure", InJson},
            {"diastolicBloodPressure", "diastolic_blood_pressure", InJson},
            {"pulseRate", "pulse_rate", InJson},
            {"pulseRateType", "pulse_rate_type", InJson},
            {"respiratoryRate", "respiratory_rate", InJson},
            {"painLevel", "pain_level", InJson},
            {"oxygenSaturation", "oxygen_saturation", InJson},
            {"bloodGlucoseLevel", "blood_glucose_level", InJson},
            {"bloodGlucoseLevelUnit", "blood_glucose_level_unit", InJson},
            {"height", "height", InJson},
            {"heightUnit", "height_unit", InJson},
            {"weight", "weight", InJson},
            {"weightUnit", "weight_unit", InJson},
            {"lastUpdateDate", "last_update_date", InJson},
            {"complaints", nullptr, InJson},
            {"investigations", nullptr, InJson},
            {"diagnoses", nullptr, InJson},
            {"treatments", nullptr, InJson},
            {"prescriptions", nullptr, InJson},
            {"patient", nullptr, InJson},
            {"complaintsToDelete", nullptr, InJson},
            {"investigationsToDelete", nullptr, InJson},
            {"diagnosesToDelete", nullptr, InJson},
            {"treatmentsToDelete", nullptr, InJson},
            {"prescriptionsToDelete", nullptr, InJson},
        });
        // A failed QTest macro returns only from the function it stands in, so a failure inside
        // the helper would not end this test. Without this stop, the next check would run on a
        // descriptor already known to be wrong.
        if (QTest::currentTestFailed())
            return;
        RecordChecks::compareMembersIndependent(descriptor);
    }

    // The delete lists share the descriptor of the list they belong to. Only "patient" holds a
    // single record, so it is the one row with false.
    void descriptorChildren_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<const RecordDescriptor*>("child");
        QTest::addColumn<bool>("list");
        QTest::newRow("complaints") << "complaints" << &Complaint::staticDescriptor() << true;
        QTest::newRow("investigations") << "investigations" << &Investigation::staticDescriptor() << true;
        QTest::newRow("diagnoses") << "diagnoses" << &Diagnosis::staticDescriptor() << true;
        QTest::newRow("treatments") << "treatments" << &Treatment::staticDescriptor() << true;
        QTest::newRow("prescriptions") << "prescriptions" << &Prescription::staticDescriptor() << true;
        QTest::newRow("patient") << "patient" << &Patient::staticDescriptor() << false;
        QTest::newRow("complaintsToDelete") << "complaintsToDelete" << &Complaint::staticDescriptor() << true;
        QTest::newRow("investigationsToDelete") << "investigationsToDelete" << &Investigation::staticDescriptor() << true;
        QTest::newRow("diagnosesToDelete") << "diagnosesToDelete" << &Diagnosis::staticDescriptor() << true;
        QTest::newRow("treatmentsToDelete") << "treatmentsToDelete" << &Treatment::staticDescriptor() << true;
        QTest::newRow("prescriptionsToDelete") << "prescriptionsToDelete" << &Prescription::staticDescriptor() << true;
    }

    void descriptorChildren()
    {
        QFETCH(QString, field);
        QFETCH(const RecordDescriptor*, child);
        QFETCH(bool, list);
        const FieldDescriptor* found = PatientVisit::staticDescriptor().field(field);
        // field() gives a pointer; this stops the test before an unknown name leads to a null
        // dereference below.
        QVERIFY(found);
        QCOMPARE(found->kind, list ? FieldKind::RecordList : FieldKind::Record);
        // Compares addresses, so the child has to be the item type's one static descriptor.
        QCOMPARE(found->child(), child);
    }

    // A float widened directly to double would read 172.30000305, which differs from 172.3 by more
    // than QCOMPARE tolerates. The getter therefore has to go by the shortest decimal that stands
    // for the float, and the setter has to lead back to the same float.
    void measurementsTravelAsTheirShortestNumber()
    {
        const FieldDescriptor* field = PatientVisit::staticDescriptor().field(QStringLiteral("height"));
        QVERIFY(field);
        PatientVisit visit;
        visit.height = 172.3f;
        QCOMPARE(field->get(visit).toDouble(), 172.3);
        field->set(visit, 172.3);
        QCOMPARE(visit.height, 172.3f);
    }

    // Reading a list through its descriptor and writing it to another visit passes on the same
    // objects, not copies. The first complaint is followed by pointer all the way.
    void itemListsKeepIdentity()
    {
        const auto complaint = std::make_shared<Complaint>();
        PatientVisit visit;
        visit.complaints = QList<std::shared_ptr<Complaint>>{complaint, std::make_shared<Complaint>()};
        const FieldDescriptor* field = PatientVisit::staticDescriptor().field(QStringLiteral("complaints"));
        const ReflectableList read = field->get(visit).value<ReflectableList>();
        QCOMPARE(read.size(), 2);
        // The generic list holds pointers to the base type, so the complaint is converted before
        // the two addresses are compared.
        QCOMPARE(read.first(), ReflectablePointer(complaint));
        PatientVisit copy;
        field->set(copy, QVariant::fromValue(read));
        QCOMPARE(copy.complaints->first(), complaint);
        // Two new items side by side stay two.
        QVERIFY(!copy.complaints->at(0)->equals(*copy.complaints->at(1)));
    }
};

// Runs without a GUI. The moc include after it is needed because this .cpp file defines the
// Q_OBJECT class itself.
QTEST_GUILESS_MAIN(TestRecordPatientVisit)
#include "tst_record_patient_visit.moc"
