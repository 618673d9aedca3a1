/*
 * Drives clinic reports from typed descriptors to data, HTML pages and files, against a small
 * practice database. ReportUtilities::prepareReportMap turns a descriptor into parameters,
 * ReportData::fill turns these and a template name into nested maps, and FilledReport::render
 * makes the page, which ReportUtilities can store as a ReportFile. Some tests enter midway with a
 * hand-made parameter map, others start at the descriptor. The tests share one connection and its
 * records, so a test that changes rows or application settings puts them back before checking the
 * outcome, since a failed check leaves the method at once.
 */
#include "bean/ApplicationState.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseSchema.h"
#include "database/DatabaseStatement.h"
#include "database/model/Settings.h"
#include "exception/ValidationException.h"
#include "operation/ReportUtilities.h"
#include "report/FilledReport.h"
#include "report/PatientProfileReport.h"
#include "report/PatientsCriterion.h"
#include "report/PatientsReport.h"
#include "report/PatientVisitReport.h"
#include "report/ReportData.h"
#include "report/ReportException.h"
#include "report/Sample.h"
#include "report/SubreportDescriptors.h"
#include "ReportFixture.h"
#include "utility/Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

namespace {

// A map without a "rows" entry gives an empty list here, so a report that found nothing needs no
// special case in the tests.
QVariantList rows(const QVariantMap& data)
{
    return data.value(QStringLiteral("rows")).toList();
}

// Reads one field across the rows in their order, so comparing the result also checks sorting and
// duplicates. A field that is absent turns into an empty string, which means this helper cannot
// tell a missing value from an empty one; tests that care about the difference look at the map
// itself.
QStringList column(const QVariantMap& data, const QString& key)
{
    QStringList values;
    for (const QVariant& row : rows(data))
        values.append(row.toMap().value(key).toString());
    return values;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data supplies the rows for the test of the same
// name, which then runs once for each row.
class TestReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void parameterMap_data();
    void parameterMap();
    void parameterMapLanguage_data();
    void parameterMapLanguage();

    void patientsList();
    void patientsFilteredByIds();
    void patientsCriterionUnderstood_data();
    void patientsCriterionUnderstood();
    void patientsCriterionStaysInert_data();
    void patientsCriterionStaysInert();

    void visitData();
    void visitPage();
    void visitWithoutValues();
    void missingRecordHasNoPages_data();
    void missingRecordHasNoPages();
    void profileData();
    void profilePage();
    void subreportOnItsOwn();

    void age_data();
    void age();

    void generatedFilesLiveInOwnedFolders();
    void htmlAtChosenLocation();
    void printFileRoundTrip();
    void unknownTemplateFails();

private:
    // Fills a report directly, without a descriptor. Since prepareReportMap is bypassed, the
    // locale it would supply has to be added here, and the fixed time m_now replaces the clock.
    QVariantMap fill(const QString& name, const QVariantMap& parameters)
    {
        QVariantMap map = parameters;
        // Written into a copy, so the caller's map stays as it was and can be reused for another
        // fill. An existing REPORT_LOCALE would be replaced.
        map.insert(QStringLiteral("REPORT_LOCALE"), QLocale(QStringLiteral("en")));
        return ReportData::fill(name, *m_connection, map, m_now);
    }

    // Declared before the connection on purpose of order: members are destroyed in reverse, so the
    // database is closed before the folder that holds it is removed.
    QTemporaryDir m_folder;
    std::unique_ptr<DatabaseConnection> m_connection;
    // Ages depend on this moment. The patient born on 15 June 2000 is 10 on 20 June 2010, whatever
    // day the tests run.
    const QDateTime m_now = QDateTime(QDate(2010, 6, 20), QTime(9, 0));
};

void TestReport::initTestCase()
{
    // Checked first because the database is created inside this folder. A failure here makes Qt
    // Test skip the test methods, which would have no connection to use.
    QVERIFY(m_folder.isValid());
    m_connection = createPractice(m_folder.path());
}

void TestReport::cleanupTestCase()
{
    // Closes the database while its folder still exists, as open files can keep a folder from
    // being removed on some platforms.
    m_connection.reset();
}

void TestReport::parameterMap_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QVariant>("expected");

    // A null string stands for a criterion that is not set, unlike the empty string in the last
    // row. The test tells them apart with isNull(), so the two literals must not be exchanged.
    QTest::newRow("no value") << QString() << QVariant();
    // Both apostrophes go, not just the first, so O'Brien's arrives as OBriens.
    QTest::newRow("quotes removed") << QStringLiteral("O'Brien's") << QVariant(QStringLiteral("OBriens"));
    QTest::newRow("empty text kept") << QStringLiteral("") << QVariant(QStringLiteral(""));
}

void TestReport::parameterMap()
{
    QFETCH(QString, criterion);
    QFETCH(QVariant, expected);

    PatientsReport report;
    // For the null row the field is left untouched, so the descriptor is tested in its initial
    // state.
    if (!criterion.isNull())
        report.city_dynamic_criterion.value = criterion;
    const QVariantMap map = ReportUtilities::prepareReportMap(report);
    const QString key = QStringLiteral("city_dynamic_criterion");
    // An invalid expected value means that the key must be absent, not present with an empty
    // value.
    QCOMPARE(map.contains(key), expected.isValid());
    if (expected.isValid())
        QCOMPARE(map.value(key), expected);
    // Ids are passed unchanged; parameters without a value stay out.
    QVERIFY(!map.contains(QStringLiteral("city_preset_id")));
    // Two entries are there regardless of the criterion, and the criterion adds a third. The exact
    // count catches a field without a value that slips into the map under another name.
    QCOMPARE(map.size(), expected.isValid() ? 3 : 2);

    PatientVisitReport visit;
    // A negative id shows that numbers pass through with their sign and are not treated as unset.
    visit.patient_visit_id.value = -42;
    // A folder given in the descriptor is overruled: the map carries the application's own
    // subreport directory, so a request cannot point the report at templates elsewhere.
    visit.SUBREPORT_DIRECTORY.value = QStringLiteral("/somewhere/else/");
    const QVariantMap visitMap = ReportUtilities::prepareReportMap(visit);
    QCOMPARE(visitMap.value(QStringLiteral("patient_visit_id")).toLongLong(), -42);
    QCOMPARE(visitMap.value(QStringLiteral("SUBREPORT_DIRECTORY")).toString(), ApplicationState::subreportDirectory());
}

void TestReport::parameterMapLanguage_data()
{
    QTest::addColumn<bool>("standalone");
    QTest::addColumn<QString>("settingsLanguage");
    QTest::addColumn<QString>("descriptorLanguage");
    QTest::addColumn<bool>("valid");

    QTest::newRow("main computer, English") << true << "English" << "" << true;
    // Arabic is an accepted setting, yet the locale that comes out is English. Acceptance of a
    // language and the locale used are thus two separate things.
    QTest::newRow("main computer, Arabic gives English") << true << "Arabic" << "" << true;
    // In standalone mode only the settings count, so even an unknown language in the descriptor
    // does no harm. The client rows below show the reverse.
    QTest::newRow("main computer ignores the descriptor") << true << "English" << "Klingon" << true;
    QTest::newRow("client, Arabic descriptor") << false << "Klingon" << "Arabic" << true;
    // The name is matched with its case: "Arabic" is accepted in the row above, "arabic" is
    // refused.
    QTest::newRow("client, unknown language") << false << "English" << "arabic" << false;
    QTest::newRow("main computer, unknown language") << true << "Deutsch" << "English" << false;
}

void TestReport::parameterMapLanguage()
{
    QFETCH(bool, standalone);
    QFETCH(QString, settingsLanguage);
    QFETCH(QString, descriptorLanguage);
    QFETCH(bool, valid);

    // Keeps the settings object in force so that the very same one can be put back after the call.
    const std::shared_ptr<Settings> saved = ApplicationState::settings();
    auto settings = std::make_shared<Settings>();
    settings->language = settingsLanguage;
    ApplicationState::settings(settings);
    ApplicationState::standaloneMode(standalone);

    PatientProfileReport report;
    // An empty column leaves the descriptor's language as the descriptor sets it, instead of
    // overwriting it with an empty text.
    if (!descriptorLanguage.isEmpty())
        report.language = descriptorLanguage;
    // The outcome is only noted inside the try block and judged later. Checking it there could
    // leave the method with the changed settings still in place for the tests that follow.
    bool failed = false;
    QVariantMap map;
    try {
        map = ReportUtilities::prepareReportMap(report);
    } catch (const ReportException&) {
        failed = true;
    }
    // Mode and settings are shared by the whole process. They are restored before the first
    // comparison, because a failing QCOMPARE returns immediately.
    ApplicationState::standaloneMode(true);
    ApplicationState::settings(saved);

    QCOMPARE(failed, !valid);
    if (valid)
        QCOMPARE(map.value(QStringLiteral("REPORT_LOCALE")).value<QLocale>().language(), QLocale::English);
}

// Checks order, columns and escaping of the full list, then changes single records to see how
// diagnoses and medical problems combine in a row.
void TestReport::patientsList()
{
    const QVariantMap data = fill(QStringLiteral("Patients"), {});
    QVERIFY(data.value(QStringLiteral("hasRows")).toBool());
    // Ordered by city id (none first), then name; one row for each medical
    // problem shown; the diagnosis stands in when there is no medical
    // problem.
    QCOMPARE(column(data, QStringLiteral("name")),
             QStringList({QStringLiteral("O'Brien <b>Bold</b>"), QStringLiteral("Ahmed Hassan"), arabicName,
                          QStringLiteral("Mona Adel")}));
    // Cairo comes before Alexandria because rows are sorted by the city's id, 1 and 2, and not by
    // its name. The patient without a city leads the list.
    QCOMPARE(column(data, QStringLiteral("cityName")),
             QStringList({QString(), QStringLiteral("Cairo"), QStringLiteral("Cairo"), QStringLiteral("Alexandria")}));
    QCOMPARE(column(data, QStringLiteral("mobile")),
             QStringList({QString(), QStringLiteral("01001234567"), QStringLiteral("01223334445"),
                          QStringLiteral("01112223334")}));
    QCOMPARE(column(data, QStringLiteral("medicalProblem")),
             QStringList({QString(), QStringLiteral("Diabetes"), QStringLiteral("Asthma"), QString()}));

    const QString html = FilledReport::render(QStringLiteral("Patients"), data).html;
    QVERIFY(html.contains(QStringLiteral("<h1>Patients</h1>")));
    // The shared style sheet reaches the page.
    QVERIFY(html.contains(QStringLiteral("table.list { border-collapse: collapse;")));
    QVERIFY(html.contains(QStringLiteral("<th width=\"18%\">City</th>")));
    QVERIFY(html.contains(QStringLiteral("<td>Ahmed Hassan</td><td>Cairo</td><td>01001234567</td>"
                                         "<td><b>Medical Problem: </b>Diabetes</td>")));
    // Texts from the records are escaped, never read as markup.
    QVERIFY(html.contains(QStringLiteral("O&#39;Brien &lt;b&gt;Bold&lt;/b&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<b>Bold</b>")));

    // A patient with a diagnosis but no medical problem shows the diagnosis.
    run(*m_connection, QStringLiteral("DELETE FROM medical_problem WHERE medical_problem_id = 500"));
    // The data is taken while Ahmed Hassan has no medical problem, and is compared only after the
    // record is back.
    const QVariantMap changed = fill(QStringLiteral("Patients"), {});
    // Puts back the deleted record with the same id, preset, date and note. Later tests rely on
    // it: the profile expects Diabetes, started 2/1/2009, with the note "Type 2".
    run(*m_connection,
        QStringLiteral("INSERT INTO medical_problem (medical_problem_id, patient_id, medical_problem_preset_id, "
                       "start_date, notes) VALUES (500, 100, 10, ?, 'Type 2')"),
        {milliseconds(2009, 1, 2)});
    // Index 1 is Ahmed Hassan, second in the list. With Diabetes gone, his diagnosis Influenza
    // takes its place in the column.
    QCOMPARE(column(changed, QStringLiteral("medicalProblem")).at(1), QStringLiteral("Influenza"));

    // A second diagnosis of a patient with a medical problem shows no
    // second row: the rows are distinct over what they show.
    run(*m_connection,
        QStringLiteral("INSERT INTO diagnosis (diagnosis_id, patient_id, patient_visit_id, diagnosis_preset_id) "
                       "VALUES (2101, 100, 1000, 11)"));
    // Ahmed Hassan now has two diagnoses beside Diabetes. A join over them yields two records that
    // show the same text, and these must fall together into one row.
    const QVariantMap twice = fill(QStringLiteral("Patients"), {});
    run(*m_connection, QStringLiteral("DELETE FROM diagnosis WHERE diagnosis_id = 2101"));
    QCOMPARE(column(twice, QStringLiteral("medicalProblem")),
             QStringList({QString(), QStringLiteral("Diabetes"), QStringLiteral("Asthma"), QString()}));
}

// Filters by plain ids, first one at a time and then both together.
void TestReport::patientsFilteredByIds()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("city_preset_id"), qint64(1));
    QCOMPARE(column(fill(QStringLiteral("Patients"), parameters), QStringLiteral("name")),
             QStringList({QStringLiteral("Ahmed Hassan"), arabicName}));

    // The medical problem's id matches a medical problem or a diagnosis.
    parameters.clear();
    // Preset 30 is used by a diagnosis of Ahmed Hassan and by no listed medical problem, so
    // finding him proves that diagnoses are searched as well.
    parameters.insert(QStringLiteral("medical_problem_preset_id"), qint64(30));
    QCOMPARE(column(fill(QStringLiteral("Patients"), parameters), QStringLiteral("name")),
             QStringList({QStringLiteral("Ahmed Hassan")}));
    // Replaces the 30 set above. Preset 11 belongs to a patient in city 1, so together with city 2
    // nobody is left, which shows that both filters must hold at once.
    parameters.insert(QStringLiteral("medical_problem_preset_id"), qint64(11));
    parameters.insert(QStringLiteral("city_preset_id"), qint64(2));
    QVERIFY(!fill(QStringLiteral("Patients"), parameters).value(QStringLiteral("hasRows")).toBool());
    // An empty result still renders to a page object, but one that reports no pages and carries no
    // title.
    const FilledReport empty = FilledReport::render(QStringLiteral("Patients"), fill(QStringLiteral("Patients"), parameters));
    QVERIFY(!empty.hasPages);
    QVERIFY(!empty.html.contains(QStringLiteral("<h1>")));
}

// Lists the forms of criterion text that are accepted: a column compared with one id or a list of
// ids, with or without quotes, in brackets and joined by OR for the medical column.
void TestReport::patientsCriterionUnderstood_data()
{
    QTest::addColumn<QString>("cityCriterion");
    QTest::addColumn<QString>("medicalCriterion");
    QTest::addColumn<QStringList>("names");

    const QStringList all = {QStringLiteral("O'Brien <b>Bold</b>"), QStringLiteral("Ahmed Hassan"), arabicName,
                             QStringLiteral("Mona Adel")};
    // As the report builds them, and as they arrive once the parameter map
    // has removed the quotes.
    QTest::newRow("city, quoted") << " AND city_preset_id='1'" << QString() << QStringList({"Ahmed Hassan", arabicName});
    // Column names and keywords are matched without regard to case, and blanks around the equals
    // sign are allowed.
    QTest::newRow("city, unquoted") << "and CITY_PRESET_ID = 2" << QString() << QStringList({"Mona Adel"});
    // The list mixes a bare and a quoted number and names city 2 first. The result still follows
    // the report's own order, with city 1 ahead.
    QTest::newRow("city list") << "AND city_preset_id IN (2, '1')" << QString()
                               << QStringList({"Ahmed Hassan", arabicName, "Mona Adel"});
    QTest::newRow("medical problem or diagnosis")
        << QString() << " AND (medical_problem_preset_id='11' OR diagnosis_preset_id='11') "
        << QStringList({arabicName});
    QTest::newRow("diagnosis") << QString() << "AND (medical_problem_preset_id=30 OR diagnosis_preset_id=30)"
                               << QStringList({"Ahmed Hassan"});
    // Both criteria apply together: the patients with presets 10 and 11 are the two in city 1.
    QTest::newRow("both") << "AND city_preset_id=1" << "AND (medical_problem_preset_id IN (10, 11))"
                          << QStringList({"Ahmed Hassan", arabicName});
    // Even a blank criterion switches off the id filter. The test sets city id 99 beside it and
    // still expects the full list.
    QTest::newRow("blank criterion sets no condition") << "   " << QString() << all;
}

void TestReport::patientsCriterionUnderstood()
{
    QFETCH(QString, cityCriterion);
    QFETCH(QString, medicalCriterion);
    QFETCH(QStringList, names);

    QVariantMap parameters;
    // A criterion replaces the filter the id would give.
    parameters.insert(QStringLiteral("city_preset_id"), qint64(99));
    // The id 99 set above matches none of the expected cities, so the expected names can only
    // appear if the criterion really takes its place.
    if (!cityCriterion.isNull())
        parameters.insert(QStringLiteral("city_dynamic_criterion"), cityCriterion);
    if (!medicalCriterion.isNull())
        parameters.insert(QStringLiteral("medical_problem_preset_id_dynamic_criterion"), medicalCriterion);
    // Without a city criterion the id 99 would stay in force and empty the list, hiding what the
    // medical criterion selects.
    if (cityCriterion.isNull())
        parameters.remove(QStringLiteral("city_preset_id"));

    QCOMPARE(column(fill(QStringLiteral("Patients"), parameters), QStringLiteral("name")), names);
}

// Criteria outside the small accepted form. Each row must be refused as a whole, including those
// that begin with an acceptable condition.
void TestReport::patientsCriterionStaysInert_data()
{
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("criterion");

    const QString city = QStringLiteral("city_dynamic_criterion");
    const QString medical = QStringLiteral("medical_problem_preset_id_dynamic_criterion");
    QTest::newRow("always true") << city << " OR 1=1";
    QTest::newRow("extra condition") << city << "AND city_preset_id=1 OR 1=1";
    QTest::newRow("second statement") << city << "AND city_preset_id=1; DELETE FROM patient";
    QTest::newRow("comment") << city << "AND city_preset_id=1 --";
    // A list is accepted only with plain numbers in it; a query between the brackets is not.
    QTest::newRow("sub-query") << city << "AND city_preset_id IN (SELECT preset_id FROM preset)";
    QTest::newRow("other column") << city << "AND name LIKE 'A%'";
    // Each parameter has its own columns. The same condition on diagnosis_preset_id is accepted in
    // the medical criterion but not in the city one.
    QTest::newRow("other criterion's column") << city << "AND diagnosis_preset_id=30";
    QTest::newRow("union") << medical << "AND (medical_problem_preset_id=1) UNION SELECT password, 1, 1, 1, 1, 1, 1 "
                                         "FROM system_user";
    QTest::newRow("unbalanced") << medical << "AND (medical_problem_preset_id=10";
    QTest::newRow("function") << medical << "AND medical_problem_preset_id=abs(-10)";
    // Twenty nines, about 1e20, exceed the largest signed 64-bit number, about 9.2e18. The text
    // must be refused and not cut down to some other id.
    QTest::newRow("number too large") << medical << "AND diagnosis_preset_id=99999999999999999999";
    // The brackets are balanced and the condition alone would be accepted, so it is the six levels
    // of nesting that cause the refusal.
    QTest::newRow("deep nesting") << medical << "AND ((((((diagnosis_preset_id=30))))))";
}

void TestReport::patientsCriterionStaysInert()
{
    QFETCH(QString, parameter);
    QFETCH(QString, criterion);

    // Through the descriptor and its parameter map, as a peer's request arrives.
    PatientsReport report;
    if (parameter == QLatin1String("city_dynamic_criterion"))
        report.city_dynamic_criterion.value = criterion;
    else
        report.medical_problem_preset_id_dynamic_criterion.value = criterion;
    // Counted before and after the attempt, so a statement that got through and removed or added
    // patients would show even if the expected exception came as well.
    const qint64 patients = count(*m_connection, QStringLiteral("patient"));
    try {
        ReportUtilities::fillReport(report);
        // Reached only when no exception was thrown. An exception of another type is not caught
        // below and fails the test too.
        QFAIL("a criterion that is not understood made a report");
    } catch (const ValidationException& exception) {
        QCOMPARE(exception.errorCode(), std::optional<ErrorCode>(ErrorCode::ERROR));
    }
    QCOMPARE(count(*m_connection, QStringLiteral("patient")), patients);
}

// Compares the data of one complete visit field by field, before any HTML is involved. Values
// arrive as finished texts, with their unit where one is shown.
void TestReport::visitData()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("patient_visit_id"), qint64(1000));
    const QVariantMap data = fill(QStringLiteral("PatientVisit"), parameters);

    QVERIFY(data.value(QStringLiteral("hasRows")).toBool());
    QCOMPARE(data.value(QStringLiteral("patientName")).toString(), QStringLiteral("Ahmed Hassan"));
    QCOMPARE(data.value(QStringLiteral("age")).toString(), QStringLiteral("10"));
    // Day comes before month, without leading zeros, and the time uses the 12-hour clock.
    QCOMPARE(data.value(QStringLiteral("visitDate")).toString(), QStringLiteral("15/6/2010 2:05 PM"));
    QCOMPARE(data.value(QStringLiteral("temperature")).toString(), QStringLiteral("37 Celsius"));
    QCOMPARE(data.value(QStringLiteral("bloodPressure")).toString(), QStringLiteral("120/80"));
    QCOMPARE(data.value(QStringLiteral("pulseRate")).toString(), QStringLiteral("72 Regular"));
    QCOMPARE(data.value(QStringLiteral("weight")).toString(), QStringLiteral("70 Kilogram"));
    QCOMPARE(data.value(QStringLiteral("height")).toString(), QStringLiteral("175 Centimeter"));
    // Derived from the two values above: 70 / (1.75 * 1.75) = 22.857, rounded to one decimal.
    QCOMPARE(data.value(QStringLiteral("bmi")).toString(), QStringLiteral("22.9"));
    QCOMPARE(data.value(QStringLiteral("respiratoryRate")).toString(), QStringLiteral("16"));
    QCOMPARE(data.value(QStringLiteral("oxygenSaturation")).toString(), QStringLiteral("98 %"));
    QCOMPARE(data.value(QStringLiteral("painLevel")).toString(), QStringLiteral("3"));
    QCOMPARE(data.value(QStringLiteral("bloodGlucose")).toString(), QStringLiteral("5.5 Millimoles Per Litre"));
    QCOMPARE(data.value(QStringLiteral("notes")).toString(), QStringLiteral("Line one\nLine two"));

    // Each subreport is a nested map of the same shape as a list report, with its own "rows" and
    // "hasRows", so column() works on it too.
    const QVariantMap complaints = data.value(QStringLiteral("Complaints")).toMap();
    QCOMPARE(column(complaints, QStringLiteral("name")), QStringList({"Cough", "Headache"}));
    QCOMPARE(column(complaints, QStringLiteral("notes")), QStringList({"", "Since the morning"}));
    QCOMPARE(column(data.value(QStringLiteral("Diagnoses")).toMap(), QStringLiteral("name")),
             QStringList({"Influenza"}));
    // The section's own flag says that it is empty, which is what lets the page leave it out.
    QVERIFY(!data.value(QStringLiteral("Investigations")).toMap().value(QStringLiteral("hasRows")).toBool());
    QCOMPARE(column(data.value(QStringLiteral("Treatments")).toMap(), QStringLiteral("description")),
             QStringList({"Rest and fluids"}));
    const QVariantMap prescriptions = data.value(QStringLiteral("Prescriptions")).toMap();
    QCOMPARE(column(prescriptions, QStringLiteral("medicine")), QStringList({"Paracetamol"}));
    QCOMPARE(column(prescriptions, QStringLiteral("instruction")), QStringList({"Twice a day"}));
}

void TestReport::visitPage()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("patient_visit_id"), qint64(1000));
    const FilledReport report = FilledReport::render(QStringLiteral("PatientVisit"),
                                                     fill(QStringLiteral("PatientVisit"), parameters));
    QVERIFY(report.hasPages);
    const QString& html = report.html;
    QVERIFY(html.contains(QStringLiteral("<h1>Patient Visit</h1>")));
    QVERIFY(html.contains(QStringLiteral("th { text-align: left;")));
    QVERIFY(html.contains(QStringLiteral("10 Years")));
    QVERIFY(html.contains(QStringLiteral("<b>Temperature</b>: 37 Celsius")));
    QVERIFY(html.contains(QStringLiteral("<b>Respiratory Rate</b>: 16 Breaths Per Minute")));
    QVERIFY(html.contains(QStringLiteral("<b>BMI</b>: 22.9")));
    QVERIFY(html.contains(QStringLiteral("<h2>Complaints</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Diagnoses</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Treatments</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Prescriptions</h2>")));
    // The visit has no investigation: the whole section, title included, is left out.
    QVERIFY(!html.contains(QStringLiteral("Investigations")));
    // A complaint without a note shows an empty cell, not the visit's note.
    QVERIFY(html.contains(QStringLiteral("<td>Cough</td><td class=\"note\"></td>")));
    // The visit's own note must appear exactly once; a second match would mean that it had leaked
    // into a row of a subreport.
    QCOMPARE(html.count(QStringLiteral("Line one")), 1);
}

// A visit with no measurements, notes or related items: the opposite extreme to visit 1000.
void TestReport::visitWithoutValues()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("patient_visit_id"), qint64(1001));
    const QVariantMap data = fill(QStringLiteral("PatientVisit"), parameters);
    // Half past midnight is written as 12:30 AM, not 0:30.
    QCOMPARE(data.value(QStringLiteral("visitDate")).toString(), QStringLiteral("2/1/2011 12:30 AM"));
    // The keys must be missing altogether, not hold an empty text or a lone unit such as "%". The
    // key is passed as the message so that a failure names the field.
    for (const char* key : {"age", "temperature", "bloodPressure", "bmi", "oxygenSaturation", "notes"})
        QVERIFY2(!data.contains(QLatin1String(key)), key);

    const QString html = FilledReport::render(QStringLiteral("PatientVisit"), data).html;
    // Each vital sign stays as its bare label.
    QVERIFY(html.contains(QStringLiteral("<p><b>Temperature</b></p>")));
    QVERIFY(html.contains(QStringLiteral("<p><b>Blood Glucose</b></p>")));
    QVERIFY(!html.contains(QStringLiteral("Years")));
    for (const char* title : {"Complaints", "Diagnoses", "Investigations", "Treatments", "Prescriptions"})
        QVERIFY2(!html.contains(QLatin1String(title)), title);
}

void TestReport::missingRecordHasNoPages_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("parameter");

    QTest::newRow("visit") << "PatientVisit" << "patient_visit_id";
    QTest::newRow("profile") << "PatientProfile" << "patient_id";
    // An empty parameter name means that no id is passed at all, which must end like an id that
    // matches nothing.
    QTest::newRow("id not given") << "PatientProfile" << "";
}

void TestReport::missingRecordHasNoPages()
{
    QFETCH(QString, report);
    QFETCH(QString, parameter);

    QVariantMap parameters;
    if (!parameter.isEmpty())
        parameters.insert(parameter, qint64(123456));
    const FilledReport filled = FilledReport::render(report, fill(report, parameters));
    QVERIFY(!filled.hasPages);
    QVERIFY(!filled.html.contains(QStringLiteral("<h1>")));
    // The page carries its template name and state in its content attribute, for example
    // "PatientVisit;empty". A page with data says "pages" in the same place.
    QVERIFY(filled.html.contains(QStringLiteral("content=\"%1;empty\"").arg(report)));
}

// Compares the profile of patient 100 and its three subreports as data, before rendering.
void TestReport::profileData()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("patient_id"), qint64(100));
    const QVariantMap data = fill(QStringLiteral("PatientProfile"), parameters);

    QCOMPARE(data.value(QStringLiteral("name")).toString(), QStringLiteral("Ahmed Hassan"));
    QCOMPARE(data.value(QStringLiteral("age")).toString(), QStringLiteral("10"));
    QCOMPARE(data.value(QStringLiteral("telephone")).toString(), QStringLiteral("0225551234"));
    QCOMPARE(data.value(QStringLiteral("mobile")).toString(), QStringLiteral("01001234567"));
    QCOMPARE(data.value(QStringLiteral("identificationCard")).toString(), QStringLiteral("29906150101234"));
    QCOMPARE(data.value(QStringLiteral("city")).toString(), QStringLiteral("Cairo"));
    QCOMPARE(data.value(QStringLiteral("address")).toString(), QStringLiteral("12 Nile Street"));
    QCOMPARE(data.value(QStringLiteral("notes")).toString(), QStringLiteral("Prefers morning visits"));

    const QVariantMap problems = data.value(QStringLiteral("MedicalProblems")).toMap();
    QCOMPARE(column(problems, QStringLiteral("name")), QStringList({"Diabetes"}));
    QCOMPARE(column(problems, QStringLiteral("startDate")), QStringList({"2/1/2009"}));
    // An end date that is not set gives an empty text, so an ongoing problem has nothing in that
    // column.
    QCOMPARE(column(problems, QStringLiteral("endDate")), QStringList({""}));
    QCOMPARE(column(problems, QStringLiteral("notes")), QStringList({"Type 2"}));
    // Newest start first.
    const QVariantMap medications = data.value(QStringLiteral("Medications")).toMap();
    QCOMPARE(column(medications, QStringLiteral("name")), QStringList({"Paracetamol", "Insulin"}));
    // The dates prove the order by time: 1/1/2010 precedes 4/3/2009, although sorting these texts
    // in descending order would put the latter first.
    QCOMPARE(column(medications, QStringLiteral("startDate")), QStringList({"1/1/2010", "4/3/2009"}));
    QCOMPARE(column(medications, QStringLiteral("endDate")), QStringList({"", "6/5/2009"}));
    QVERIFY(!data.value(QStringLiteral("Allergies")).toMap().value(QStringLiteral("hasRows")).toBool());
}

void TestReport::profilePage()
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("patient_id"), qint64(100));
    const QString html =
        FilledReport::render(QStringLiteral("PatientProfile"), fill(QStringLiteral("PatientProfile"), parameters)).html;
    QVERIFY(html.contains(QStringLiteral("<h1>Patient Profile</h1>")));
    QVERIFY(html.contains(QStringLiteral("<b>Age</b>: 10 Years")));
    QVERIFY(html.contains(QStringLiteral("<b>Home Telephone</b>: 0225551234")));
    QVERIFY(html.contains(QStringLiteral("<b>Identification Number</b>: 29906150101234")));
    QVERIFY(html.contains(QStringLiteral("<h2>Medical Problems</h2>")));
    QVERIFY(html.contains(QStringLiteral("<h2>Medications</h2>")));
    QVERIFY(!html.contains(QStringLiteral("Allergies")));
    // An item without a note shows an empty cell, not the patient's note.
    QCOMPARE(html.count(QStringLiteral("Prefers morning visits")), 1);

    // A patient without profile details keeps the bare labels.
    parameters.insert(QStringLiteral("patient_id"), qint64(103));
    // Uses the same map with only the id replaced, so the difference between the two pages comes
    // from the records alone.
    const QString bare =
        FilledReport::render(QStringLiteral("PatientProfile"), fill(QStringLiteral("PatientProfile"), parameters)).html;
    QVERIFY(bare.contains(QStringLiteral("<p><b>Age</b></p>")));
    QVERIFY(bare.contains(QStringLiteral("<p><b>City</b></p>")));
    QVERIFY(!bare.contains(QStringLiteral("Medical Problems")));
}

// Shows that a subreport can also be filled as a report in its own right, through its own
// descriptor and with the id of the parent record.
void TestReport::subreportOnItsOwn()
{
    // Filled over the report's own connection, as the descriptors are.
    ComplaintsReport complaints;
    complaints.patient_visit_id.value = 1000;
    const FilledReport report = ReportUtilities::fillReport(complaints);
    QVERIFY(report.hasPages);
    QVERIFY(report.html.contains(QStringLiteral("<h2>Complaints</h2>")));
    QVERIFY(report.html.contains(QStringLiteral("<td>Headache</td><td class=\"note\">Since the morning</td>")));
    // The counterpart of the "empty" marker: name and state are kept in the page itself.
    QVERIFY(report.html.contains(QStringLiteral("<meta name=\"cliniveron-report\" content=\"Complaints;pages\">")));

    AllergiesReport allergies;
    allergies.patient_id.value = 100;
    // Patient 100 has no allergies, so the subreport's title disappears along with its rows.
    const FilledReport none = ReportUtilities::fillReport(allergies);
    QVERIFY(!none.hasPages);
    QVERIFY(!none.html.contains(QStringLiteral("<h2>")));
}

// Covers the edges of counting full years, where subtracting the years alone would be wrong: from
// 15 June 2000 to 14 June 2010 it would give 10 instead of 9.
void TestReport::age_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("age"); // -1: none

    const QDate birth(2000, 6, 15);
    QTest::newRow("day before the birthday") << birth << QDateTime(QDate(2010, 6, 14), QTime(23, 59)) << 9;
    // The birthday counts from its first minute.
    QTest::newRow("on the birthday") << birth << QDateTime(QDate(2010, 6, 15), QTime(0, 0)) << 10;
    QTest::newRow("earlier in the month of birth") << birth << QDateTime(QDate(2010, 6, 1), QTime(12, 0)) << 9;
    QTest::newRow("month before") << birth << QDateTime(QDate(2010, 5, 31), QTime(12, 0)) << 9;
    QTest::newRow("later in the year") << birth << QDateTime(QDate(2010, 12, 31), QTime(12, 0)) << 10;
    QTest::newRow("new-born") << birth << QDateTime(birth, QTime(8, 0)) << 0;
    // In a year without 29 February the age still is 0 on the 28th and rises to 1 on 1 March.
    QTest::newRow("leap day, day before") << QDate(2000, 2, 29) << QDateTime(QDate(2001, 2, 28), QTime(12, 0)) << 0;
    QTest::newRow("leap day, next day") << QDate(2000, 2, 29) << QDateTime(QDate(2001, 3, 1), QTime(12, 0)) << 1;
    // A birth date in the future gives no age, which is different from 0 for the new-born above.
    QTest::newRow("born later than now") << QDate(2011, 1, 1) << QDateTime(QDate(2010, 6, 14), QTime(12, 0)) << -1;
}

void TestReport::age()
{
    QFETCH(QDate, birth);
    QFETCH(QDateTime, now);
    QFETCH(int, age);

    // The birth date is handed over as the start of its local day, the same form the database
    // value is made from below. An empty result is mapped to -1 to match the column.
    const std::optional<int> computed = ReportData::ageInYears(Utilities::startOfLocalDay(birth), now);
    QCOMPARE(computed.value_or(-1), age);
    QVERIFY(!ReportData::ageInYears(std::nullopt, now));

    // The reports count the same way.
    run(*m_connection, QStringLiteral("UPDATE patient SET birth_date = ? WHERE patient_id = 100"),
        {Utilities::toEpochMilliseconds(Utilities::startOfLocalDay(birth))});
    // Holds the ids for both reports, so one map serves both fills. ReportData::fill is called
    // directly because the helper of this class would set m_now instead of the row's time.
    QVariantMap parameters;
    parameters.insert(QStringLiteral("patient_id"), qint64(100));
    parameters.insert(QStringLiteral("patient_visit_id"), qint64(1000));
    parameters.insert(QStringLiteral("REPORT_LOCALE"), QLocale(QStringLiteral("en")));
    const QVariantMap profile = ReportData::fill(QStringLiteral("PatientProfile"), *m_connection, parameters, now);
    const QVariantMap visit = ReportData::fill(QStringLiteral("PatientVisit"), *m_connection, parameters, now);
    // Brings back the birth date of 15 June 2000 before the comparisons, since other tests expect
    // this patient to be 10.
    run(*m_connection, QStringLiteral("UPDATE patient SET birth_date = ? WHERE patient_id = 100"),
        {milliseconds(2000, 6, 15)});
    // An invalid variant equals what value() returns for a missing key, so the future birth date
    // requires that no age is present. An age of 0 must appear as the text "0".
    const QVariant expected = age < 0 ? QVariant() : QVariant(QString::number(age));
    QCOMPARE(profile.value(QStringLiteral("age")), expected);
    QCOMPARE(visit.value(QStringLiteral("age")), expected);
}

// Follows a generated page through its life: a private folder under the system's temporary one,
// shared by copies of the ReportFile and removed with the last of them.
void TestReport::generatedFilesLiveInOwnedFolders()
{
    PatientsReport report;
    // Kept outside the block so that the path is still known once the ReportFile objects are gone.
    QString folder;
    {
        const ReportFile page = ReportUtilities::generateHtmlReport(report);
        QVERIFY(page.ownsFolder());
        folder = page.folderPath();
        QVERIFY(page.folderName().startsWith(QStringLiteral("Patients")));
        QCOMPARE(QFileInfo(page.filePath()).fileName(), QStringLiteral("Patients.html"));
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // Medical data: the folder is the user's alone.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QFile file(page.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Mona Adel")));

        // Two objects now refer to one folder. Both end with the block, the copy first, and the
        // folder must not outlive them.
        const ReportFile copy = page;
        Q_UNUSED(copy);
    }
    // Gone with the last copy.
    QVERIFY(!QFileInfo::exists(folder));

    // Two reports never share a folder.
    const ReportFile first = ReportUtilities::generateReport(report, ReportType::HTML);
    // Same report, same type, and the first result still alive: only a separate folder keeps the
    // second from overwriting it.
    const ReportFile second = ReportUtilities::generateReport(report, ReportType::HTML);
    QVERIFY(first.folderPath() != second.folderPath());
}

void TestReport::htmlAtChosenLocation()
{
    QTemporaryDir target;
    // Neither "new" nor "nested" exists yet, so the folders on the way have to be created as part
    // of writing the report.
    const QString location = target.filePath(QStringLiteral("new/nested/visit.html"));
    PatientVisitReport report;
    report.patient_visit_id.value = 1000;
    const ReportFile file = ReportUtilities::generateReport(report, ReportType::HTML, location);
    QCOMPARE(file.filePath(), QFileInfo(location).absoluteFilePath());
    // Not owning the folder means that the file stays when the ReportFile goes; here the
    // QTemporaryDir clears it away at the end.
    QVERIFY(!file.ownsFolder());
    QFile written(location);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(written.readAll()).contains(QStringLiteral("<h1>Patient Visit</h1>")));
    // Ends this test's own reading before the same file is opened again for packing.
    written.close();

    // Packing a page at a place the caller owns leaves that folder alone.
    const ReportFile archive = ReportUtilities::compressReport(file);
    QVERIFY(QFileInfo::exists(archive.filePath()));
    QVERIFY(QFileInfo::exists(location));
}

// Writes a print file and reads it back, checking that name, state and page survive the trip.
void TestReport::printFileRoundTrip()
{
    PatientVisitReport report;
    report.patient_visit_id.value = 1000;
    const QString ignored = m_folder.filePath(QStringLiteral("ignored.pdf"));
    // A print file goes into a folder of its own even when a location is given, as the missing
    // file at that location confirms.
    const ReportFile printFile = ReportUtilities::generateReport(report, ReportType::PRINT_FILE, ignored);
    QVERIFY(!QFileInfo::exists(ignored));
    QVERIFY(printFile.ownsFolder());
    const QString name = QFileInfo(printFile.filePath()).fileName();
    QVERIFY2(name.startsWith(QStringLiteral("print")) && name.endsWith(QStringLiteral(".jrprint")), qPrintable(name));

    QFile file(printFile.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The report name and the page state are recovered from the bytes alone, without the
    // descriptor or the database.
    const FilledReport read = FilledReport::fromPrintFile(file.readAll());
    QCOMPARE(read.name, QStringLiteral("PatientVisit"));
    QVERIFY(read.hasPages);
    QVERIFY(read.html.contains(QStringLiteral("Ahmed Hassan")));

    // Self-contained: nothing outside the page is referred to.
    QVERIFY(!read.html.contains(QStringLiteral("src=")));
    QVERIFY(!read.html.contains(QStringLiteral("href=")));

    // Well-formed HTML is not enough: content that was not written as a print file is refused with
    // a ReportException.
    QVERIFY_THROWS_EXCEPTION(ReportException, FilledReport::fromPrintFile(QByteArrayLiteral("<html>not ours</html>")));
    // The length must be given because the first byte is zero; without it the array would end
    // there and be empty, and binary content would not be tested.
    QVERIFY_THROWS_EXCEPTION(ReportException, FilledReport::fromPrintFile(QByteArray("\x00\x01PK", 4)));
}

// A descriptor for which no report can be filled must raise a ReportException, whether it is only
// filled or also meant to be written to a file.
void TestReport::unknownTemplateFails()
{
    Sample sample;
    sample.sample_title.value = QStringLiteral("Try");
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::fillReport(sample));
    QVERIFY_THROWS_EXCEPTION(ReportException, ReportUtilities::generateReport(sample, ReportType::HTML));
}

// Runs with a plain QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
