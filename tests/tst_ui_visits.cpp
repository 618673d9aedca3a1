/*
 * Exercises the windows for adding, editing, choosing, listing and reporting patient visits by
 * clicking and typing in them, then comparing what the user was told with what was stored. Many
 * tests run once per Road: on the main computer records go straight through the DAO classes, on
 * the client they go through the web service client with credentials. The helpers take the road as
 * an argument and read and write without any window, so they can set up data before a dialog opens
 * and check the store after it closes. The fixture records messages and supplies scripted answers,
 * which have to be set before the click that asks for them. Stored records stay between tests, so
 * patients get numbered names and several tests use years of their own.
 */
#include "RoadFixture.h"
#include "TypedDates.h"
#include "UiFixture.h"
#include "WindowChild.h"

#include "bean/ApplicationState.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Complaint.h"
#include "database/model/Diagnosis.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "database/model/Patient.h"
#include "database/model/PatientVisit.h"
#include "database/model/Prescription.h"
#include "database/model/Preset.h"
#include "database/model/Treatment.h"
#include "database/search/PatientVisitSearches.h"
#include "database/search/PresetSearch.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Gender.h"
#include "enumeration/InvestigationType.h"
#include "enumeration/Language.h"
#include "enumeration/PresetType.h"
#include "userinterface/framework/MyQTableModel.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/visits/AddPatientVisitDialog.h"
#include "userinterface/visits/ChoosePatientVisitDialog.h"
#include "userinterface/visits/EditPatientVisitDialog.h"
#include "userinterface/visits/PatientVisitHistoryDialog.h"
#include "userinterface/visits/PatientVisitOrder.h"
#include "userinterface/visits/PatientVisitViewDialog.h"
#include "userinterface/visits/PatientVisitsTableModel.h"
#include "userinterface/visits/StoringPatientVisitDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <memory>
#include <stdexcept>

namespace {

// Counts a window as open when it is both of the wanted type and visible. The visibility test
// matters because a dialog with WA_DeleteOnClose is deleted later by the event loop, so one just
// closed can still be among the top level widgets. W needs Q_OBJECT for qobject_cast to work.
template <class W>
QList<W*> openWindows()
{
    QList<W*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<W*>(window); dialog && dialog->isVisible())
            found.append(dialog);
    }
    return found;
}

// Checks look up the expected message by its key, so they hold no wording of their own and a
// changed text does not break them.
QString text(TextKey key)
{
    return ApplicationUtilities::text(key);
}

// Reads what the view would display, and gives an empty list when the view has no model yet. A
// model that loads in pages reports just its loaded rows, so a test that wants the full list has
// to fetch the rest first.
QStringList column(QTableView* view, int columnIndex)
{
    QStringList values;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; model != nullptr && row < model->rowCount(); ++row)
        values.append(model->index(row, columnIndex).data().toString());
    return values;
}

} // namespace

// Qt Test runs the private slots as tests in the order of declaration and takes the rows of a test
// from the slot of the same name ending in _data. The helpers are under plain private, since as
// slots they would be run as tests. The two fixtures are shared by the whole run, while the user
// and the road are set anew around each row.
class VisitWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void addStoresEveryItemKind_data();
    void addStoresEveryItemKind();
    void aVisitDateTypedAsTheFieldShowsItIsStored_data();
    void aVisitDateTypedAsTheFieldShowsItIsStored();
    void readingsLeftEmptyStoreNoUnit_data();
    void readingsLeftEmptyStoreNoUnit();
    void validationKeepsTheWindowOpen_data();
    void validationKeepsTheWindowOpen();
    void closeQuestion_data();
    void closeQuestion();
    void failureAfterTheStoreStoresOnce();
    void retryAfterAFailedStoreStoresTheNewItems_data();
    void retryAfterAFailedStoreStoresTheNewItems();
    void editRemovesAComplaint_data();
    void editRemovesAComplaint();
    void editOfAMissingVisitShowsAMessage_data();
    void editOfAMissingVisitShowsAMessage();
    void historySearch_data();
    void historySearch();
    void clientHistoryReadsTheRangeInOrderedSlices_data();
    void clientHistoryReadsTheRangeInOrderedSlices();
    void clientHistoryPageShowsTheRangeAsItScrolls();
    void newVisitOnThePageNeedsAPatient();
    void patientWindowAddsAndRefreshes();
    void patientWindowsCloseOnRebuild();
    void chooserListsVisitsNewestFirst_data();
    void chooserListsVisitsNewestFirst();
    void reportSavedAsPdf_data();
    void reportSavedAsPdf();

private:
    void useRoad(Road road);
    std::shared_ptr<Patient> storePatient(Road road, const QString& name);
    std::shared_ptr<Preset> storePreset(Road road, PresetType type, const QString& name);
    void storeVisit(Road road, PatientVisit visit);
    QList<std::shared_ptr<PatientVisit>> visitsOf(Road road, qint64 patientId);
    std::shared_ptr<PatientVisit> visitWithEveryItem(Road road, const std::shared_ptr<Patient>& patient);

    // Declared before the roads, so it is constructed first and destroyed last, the same nesting
    // that the start and stop calls follow.
    UiFixture fixture;
    RoadFixture roads;
    // Grows with each stored patient and is not reset between tests, which keeps the names
    // different across rows that use the same base name.
    int patientNumber = 0;
};

// A failed QVERIFY returns from the function, so the roads are not started when the fixture fails,
// and Qt Test then runs none of the tests.
void VisitWindowsTest::initTestCase()
{
    QVERIFY(fixture.start());
    QVERIFY(roads.start());
}

// Runs before each data row, not just once per test. Tests that expect exactly one message depend
// on the recorded messages starting from none here.
void VisitWindowsTest::init()
{
    fixture.resetUser();
    useRoad(Road::MainComputer);
}

// Runs after a failed row too. That matters because a failed check leaves the test function at
// once, with its dialogs still open and its road or page size still set; whatever a test changes
// for the whole process has to be put back here.
void VisitWindowsTest::cleanup()
{
    RoadFixture::deleteDialogs();
    // The page size belongs to the class and not to one window, so the small size set by the
    // scrolling test would otherwise carry over to later history pages.
    PatientVisitHistoryDialog::pageSize(PatientVisitsTableModel::defaultPageSize);
    useRoad(Road::MainComputer);
}

// Stops in the reverse order of the start.
void VisitWindowsTest::cleanupTestCase()
{
    roads.stop();
    fixture.stop();
}

void VisitWindowsTest::useRoad(Road road)
{
    roads.use(road);
}

// Stores a patient and reads it back, because the callers need the key that the store gives it.
// The record is found again by its name: base name "Added Visit" with the counter at 6 becomes
// "Added Visit 7". The number is what makes taking the first hit right, as the same base name is
// stored once for each road. An empty search result would break the call to first(), so a failed
// store must not pass unnoticed.
std::shared_ptr<Patient> VisitWindowsTest::storePatient(Road road, const QString& baseName)
{
    Patient patient;
    patient.name = QStringLiteral("%1 %2").arg(baseName).arg(++patientNumber);
    patient.gender = value(Gender::FEMALE);
    PatientSearch search;
    search.name = patient.name;
    if (road == Road::MainComputer) {
        PatientDAO::instance()->save(patient);
        return PatientDAO::instance()->find(&search).first();
    }
    // Each request begins as a copy of the credentials and gets its record or search put into the
    // copy, so the shared credentials never carry data from one call to the next.
    Payload envelope = roads.credentials;
    envelope.patient = std::make_shared<Patient>(patient);
    roads.client->addPatient(envelope);
    Payload query = roads.credentials;
    query.patientSearch = std::make_shared<PatientSearch>(search);
    return roads.client->searchPatients(query).first();
}

// Finds the preset or creates it, so repeated calls for "Migraine" on one road reuse a single
// preset instead of piling up copies. The result is always one that was read back, and so has the
// key that the visit items refer to.
std::shared_ptr<Preset> VisitWindowsTest::storePreset(Road road, PresetType type, const QString& name)
{
    Preset preset;
    preset.presetType = value(type);
    preset.name = name;
    PresetSearch search;
    search.presetType = preset.presetType;
    search.nameContains = name;
    Payload query = roads.credentials;
    query.presetSearch = std::make_shared<PresetSearch>(search);
    // Searches anew at each call. The first call decides whether to store, the last one fetches
    // the record with its key, also right after it was created.
    const auto found = [&] {
        return road == Road::MainComputer ? PresetDAO::instance()->find(&search) : roads.client->presets(query);
    };
    if (found().isEmpty()) {
        if (road == Road::MainComputer) {
            PresetDAO::instance()->save(preset);
        } else {
            Payload envelope = roads.credentials;
            envelope.preset = std::make_shared<Preset>(preset);
            roads.client->addPreset(envelope);
        }
    }
    return found().first();
}

// Works on its own copy of the visit and returns nothing. The key given by the store does not
// reach the caller, who gets it through visitsOf().
void VisitWindowsTest::storeVisit(Road road, PatientVisit visit)
{
    if (road == Road::MainComputer) {
        PatientVisitDAO::instance()->save(visit);
        return;
    }
    Payload envelope = roads.credentials;
    envelope.patientVisit = std::make_shared<PatientVisit>(visit);
    roads.client->addPatientVisit(envelope);
}

// Reads the visits of one patient back along the given road, independent of what a dialog holds in
// memory. The search starts from withEveryList() because the tests look into the lists of
// complaints, diagnoses and the other items, which have to be present even when they are empty.
QList<std::shared_ptr<PatientVisit>> VisitWindowsTest::visitsOf(Road road, qint64 patientId)
{
    PatientVisitSearch search = PatientVisitSearches::withEveryList();
    search.patientId = patientId;
    if (road == Road::MainComputer)
        return PatientVisitDAO::instance()->find(&search);
    Payload envelope = roads.credentials;
    envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>(search);
    return roads.client->searchPatientVisits(envelope);
}

// A new visit of the patient with one record of every item kind.
std::shared_ptr<PatientVisit> VisitWindowsTest::visitWithEveryItem(Road road, const std::shared_ptr<Patient>& patient)
{
    // The visit itself is not stored, but the three presets it refers to are, on the given road.
    // The road must therefore be the one on which the visit will be saved, or the preset keys
    // would belong to another store.
    auto visit = std::make_shared<PatientVisit>();
    visit->patientId = patient->patientId;
    // A whole minute of today: it lies within the month that the history page shows by default and
    // loses nothing in a field that shows minutes.
    visit->visitDate = QDateTime(QDate::currentDate(), QTime(9, 30));
    visit->temperature = 37;
    auto complaint = std::make_shared<Complaint>();
    complaint->complaintPresetId = storePreset(road, PresetType::COMPLAINT, QStringLiteral("Headache"))->presetId;
    auto diagnosis = std::make_shared<Diagnosis>();
    diagnosis->diagnosisPresetId =
        storePreset(road, PresetType::MEDICAL_PROBLEM, QStringLiteral("Migraine"))->presetId;
    auto investigation = std::make_shared<Investigation>();
    investigation->name = QStringLiteral("Blood count");
    investigation->investigationType = value(InvestigationType::LABORATORY);
    investigation->creationDate = visit->visitDate;
    auto file = std::make_shared<InvestigationFile>();
    file->fileName = QStringLiteral("count.txt");
    // Known bytes that the tests compare after the round trip, to see that the content of a file
    // was stored and not just its name.
    file->file = QByteArray("white cells");
    investigation->investigationFiles = QList<std::shared_ptr<InvestigationFile>>{file};
    auto treatment = std::make_shared<Treatment>();
    treatment->treatmentDescription = QStringLiteral("Rest in a dark room");
    auto prescription = std::make_shared<Prescription>();
    // The medicine is held as a preset key. The retry test removes this key to get an item that
    // the store refuses.
    prescription->medicinePresetId = storePreset(road, PresetType::MEDICINE, QStringLiteral("Paracetamol"))->presetId;
    prescription->instruction = QStringLiteral("Twice a day");
    visit->complaints = QList<std::shared_ptr<Complaint>>{complaint};
    visit->diagnoses = QList<std::shared_ptr<Diagnosis>>{diagnosis};
    visit->investigations = QList<std::shared_ptr<Investigation>>{investigation};
    visit->treatments = QList<std::shared_ptr<Treatment>>{treatment};
    visit->prescriptions = QList<std::shared_ptr<Prescription>>{prescription};
    return visit;
}

// Adds the rows with the "road" column that the test fetches, so the same steps run on the main
// computer and on the client.
void VisitWindowsTest::addStoresEveryItemKind_data()
{
    addRoadRows();
}

// Fills the add window from a prepared visit, presses OK and follows the result to four places:
// the message, the callback, the window and the store. The patient and the items are stored before
// the road is switched, which works because the helpers choose their way by argument and not by
// the current road.
void VisitWindowsTest::addStoresEveryItemKind()
{
    QFETCH(Road, road);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Added Visit"));
    const std::shared_ptr<PatientVisit> items = visitWithEveryItem(road, patient);
    useRoad(road);
    QList<std::shared_ptr<PatientVisit>> notified;
    // The dialog deletes itself on closing, so it is held by a QPointer, which turns null instead
    // of dangling. The callback gathers the visits it is told about, so the test can see that it
    // ran exactly once.
    QPointer<AddPatientVisitDialog> dialog = MyQDialog::create<AddPatientVisitDialog>(
        patient, [&notified](const std::shared_ptr<PatientVisit>& visit) { notified.append(visit); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QCOMPARE(child<QLabel>(dialog, "selectedPatientLabel")->text(), *patient->name);
    // isVisibleTo() asks whether the button would show within the dialog, so it tests the button's
    // own state. With the patient given from outside there is nothing to choose.
    QVERIFY(!child<QPushButton>(dialog, "choosePatientButton")->isVisibleTo(dialog));
    QVERIFY(!child<QWidget>(dialog, "doctorComboBox")->isVisibleTo(dialog));
    dialog->populateViewsWithPatientVisit(*items);
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);

    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::patientVisitAdded));
    QCOMPARE(notified.size(), 1);
    // Only on the main computer does the stored record get its key back.
    QCOMPARE(notified.first()->patientVisitId.has_value(), road == Road::MainComputer);
    // Both outcomes mean closed: the object may already be deleted, or hidden and waiting for the
    // event loop to delete it.
    QVERIFY(!dialog || !dialog->isVisible());
    // The lookup goes to the store by patient key. As the patient is new in this row, the one
    // visit found must be the one from the dialog.
    const QList<std::shared_ptr<PatientVisit>> stored = visitsOf(road, *patient->patientId);
    QCOMPARE(stored.size(), 1);
    const PatientVisit& visit = *stored.first();
    QCOMPARE(visit.temperature, std::optional<int>(37));
    QCOMPARE(visit.complaints->size(), 1);
    QCOMPARE(visit.diagnoses->size(), 1);
    QCOMPARE(visit.treatments->size(), 1);
    QCOMPARE(visit.prescriptions->size(), 1);
    QCOMPARE(visit.investigations->size(), 1);
    // The deepest record of the visit: the file hangs on the investigation, which hangs on the
    // visit, so both links and the bytes have to survive the store.
    QCOMPARE(visit.investigations->first()->investigationFiles->first()->file, QByteArray("white cells"));
}

// Each row says how the field is reached, which part is clicked, what is typed and the date that
// must result. All rows start from 27 December 2026 21:34. A row that types one part checks that
// the others stay: "05" on the day gives 5 December 2026, still 21:34. A row that types a whole
// date checks that the input moves on from part to part by itself.
void VisitWindowsTest::aVisitDateTypedAsTheFieldShowsItIsStored_data()
{
    using TypedDates::Reach;
    QTest::addColumn<Language>("language");
    QTest::addColumn<Reach>("how");
    QTest::addColumn<QDateTimeEdit::Section>("part");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDateTime>("expected");
    const Language arabic = Language::ARABIC;
    const Language english = Language::ENGLISH;
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    };
    // The field shows 27-12-2026 21:34 (Arabic: d-M-yyyy HH:mm from the left).
    QTest::newRow("Arabic, click on the day, a day") << arabic << Reach::Click << QDateTimeEdit::DaySection
                                                     << QStringLiteral("05") << at(2026, 12, 5, 21, 34);
    QTest::newRow("Arabic, click on the year, a year") << arabic << Reach::Click << QDateTimeEdit::YearSection
                                                       << QStringLiteral("2025") << at(2025, 12, 27, 21, 34);
    // Twelve digits without separators fill the parts in order: 05, 11, 2026, 09, 30 give 5
    // November 2026 09:30. No part may keep a digit that belongs to the next.
    QTest::newRow("Arabic, click on the day, the whole date and time")
        << arabic << Reach::Click << QDateTimeEdit::DaySection << QStringLiteral("051120260930")
        << at(2026, 11, 5, 9, 30);
    // Day and month are both valid either way round, so a mix-up would not be refused but stored
    // as 10 December. The expected 12 October shows that the first number is taken as the day.
    QTest::newRow("Arabic, click on the day, with separators")
        << arabic << Reach::Click << QDateTimeEdit::DaySection << QStringLiteral("12-10-2026 14:45")
        << at(2026, 10, 12, 14, 45);
    // Same path with digits that are characters of their own and not ASCII. The expected value
    // gives the reading: day 20, month 10, year 2026, 08:15.
    QTest::newRow("Arabic, click on the day, Arabic-Indic digits")
        << arabic << Reach::Click << QDateTimeEdit::DaySection
        << QStringLiteral("\u0662\u0660\u0661\u0660\u0662\u0660\u0662\u0666\u0660\u0668\u0661\u0665")
        << at(2026, 10, 20, 8, 15);
    // No part is named here, since the keyboard and not a click brings the user into the field.
    // The typed text begins with the day, so the input has to start at that part even when the
    // field is entered backwards.
    QTest::newRow("Arabic, Shift+Tab from the temperature")
        << arabic << Reach::ShiftTab << QDateTimeEdit::NoSection << QStringLiteral("031220261705")
        << at(2026, 12, 3, 17, 5);
    QTest::newRow("Arabic, Tab from the tab bar") << arabic << Reach::Tab << QDateTimeEdit::NoSection
                                                  << QStringLiteral("031220261705") << at(2026, 12, 3, 17, 5);
    QTest::newRow("Arabic, double click on the day")
        << arabic << Reach::DoubleClick << QDateTimeEdit::DaySection << QStringLiteral("151120260930")
        << at(2026, 11, 15, 9, 30);
    // The last part of the field: just the minutes change, from 34 to 07, and the hour stays 21.
    QTest::newRow("Arabic, click on the minutes") << arabic << Reach::Click << QDateTimeEdit::MinuteSection
                                                  << QStringLiteral("07") << at(2026, 12, 27, 21, 7);
    // English shows d MMM yyyy hh:mm AP.
    QTest::newRow("English, click on the day, a day") << english << Reach::Click << QDateTimeEdit::DaySection
                                                      << QStringLiteral("05") << at(2026, 12, 5, 21, 34);
    QTest::newRow("English, click on the year, a year") << english << Reach::Click << QDateTimeEdit::YearSection
                                                        << QStringLiteral("2025") << at(2025, 12, 27, 21, 34);
    // The English field takes the month by name and the hour with AM or PM, so 02:45 PM must
    // become 14:45.
    QTest::newRow("English, click on the day, the whole date and time")
        << english << Reach::Click << QDateTimeEdit::DaySection << QStringLiteral("12 Oct 2026 02:45 PM")
        << at(2026, 10, 12, 14, 45);
    // A day of one digit: the space after the 3 ends the part, where two digits would have filled
    // it.
    QTest::newRow("English, Shift+Tab from the temperature")
        << english << Reach::ShiftTab << QDateTimeEdit::NoSection << QStringLiteral("3 Dec 2026 05:05 PM")
        << at(2026, 12, 3, 17, 5);
    QTest::newRow("English, Tab from the tab bar") << english << Reach::Tab << QDateTimeEdit::NoSection
                                                   << QStringLiteral("3 Dec 2026 05:05 PM") << at(2026, 12, 3, 17, 5);
    QTest::newRow("English, double click on the day")
        << english << Reach::DoubleClick << QDateTimeEdit::DaySection << QStringLiteral("15 Nov 2026 09:30 AM")
        << at(2026, 11, 15, 9, 30);
}

// The visit date typed in the order the field shows its parts, however the
// user reaches the field, is the one stored with the success message.
void VisitWindowsTest::aVisitDateTypedAsTheFieldShowsItIsStored()
{
    using TypedDates::Reach;
    // The names and types fetched here must match the columns of the data function, or Qt Test
    // stops the test.
    QFETCH(Language, language);
    QFETCH(Reach, how);
    QFETCH(QDateTimeEdit::Section, part);
    QFETCH(QString, typed);
    QFETCH(QDateTime, expected);
    // Set before the dialog is created, so that the date field is built for the language of the
    // row.
    UiFixture::useLanguage(language);
    // The guard restores English on each way out, including the early return of a failed check. A
    // plain call at the end of the function would be skipped then, and later tests would run in
    // Arabic.
    const auto english = qScopeGuard([] { UiFixture::useLanguage(Language::ENGLISH); });
    const std::shared_ptr<Patient> patient = storePatient(Road::MainComputer, QStringLiteral("Dated Visit"));
    QPointer<AddPatientVisitDialog> dialog =
        MyQDialog::create<AddPatientVisitDialog>(patient, [](const std::shared_ptr<PatientVisit>&) {});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // Focus and typed keys go to the active window, so typing before the window is active could
    // miss the field.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* visitDate = child<QDateTimeEdit>(dialog, "patientVisitDateTimeEdit");
    // The field opens on now: a fixed now for the test.
    Utilities::showDate(visitDate, QDateTime(QDate(2026, 12, 27), QTime(21, 34)));
    // The tab bar and the temperature field are the neighbours from which Tab and Shift+Tab enter
    // the date field. A failure to get there is reported by itself and not mistaken for wrong
    // handling of the typed keys.
    QVERIFY2(TypedDates::reach(visitDate, how, part, child<QTabWidget>(dialog, "tabWidget")->tabBar(),
                               child<QLineEdit>(dialog, "temperatureLineEdit")),
             "the field or its part is not reached");
    TypedDates::typeKeys(visitDate, typed);
    // Checked before OK is pressed, so that a fault in reading the keys can be told from a fault
    // in storing the date.
    QCOMPARE(visitDate->dateTime(), expected);
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QVERIFY2(fixture.user().messages.size() == 1, "no message");
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::patientVisitAdded));
    const QList<std::shared_ptr<PatientVisit>> stored = visitsOf(Road::MainComputer, *patient->patientId);
    QCOMPARE(stored.size(), 1);
    // The expected date is built in local time, so the stored one is brought to local time before
    // they are compared.
    QCOMPARE(stored.first()->visitDate->toLocalTime(), expected);
}

void VisitWindowsTest::readingsLeftEmptyStoreNoUnit_data()
{
    addRoadRows();
}

// The editor hands over the unit selected beside every reading, typed or
// not; what is stored keeps only those of the readings that were taken.
void VisitWindowsTest::readingsLeftEmptyStoreNoUnit()
{
    QFETCH(Road, road);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Weighed Only"));
    useRoad(road);
    QPointer<AddPatientVisitDialog> dialog =
        MyQDialog::create<AddPatientVisitDialog>(patient, [](const std::shared_ptr<PatientVisit>&) {});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // Weight is the one reading typed. The units beside the other readings keep their selection in
    // the window, and this is the case in which they must not be stored.
    QTest::keyClicks(child<QLineEdit>(dialog, "weightLineEdit"), QStringLiteral("70"));
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::patientVisitAdded));

    const QList<std::shared_ptr<PatientVisit>> stored = visitsOf(road, *patient->patientId);
    QCOMPARE(stored.size(), 1);
    const PatientVisit& visit = *stored.first();
    QCOMPARE(visit.weight, std::optional<int>(70));
    QCOMPARE(visit.weightUnit, std::optional<QString>(QStringLiteral("Kilogram")));
    // No value at all is expected, not an empty text, so a unit in the store means that its
    // reading was taken.
    QCOMPARE(visit.temperatureUnit, std::nullopt);
    QCOMPARE(visit.heightUnit, std::nullopt);
    QCOMPARE(visit.bloodGlucoseLevelUnit, std::nullopt);
    QCOMPARE(visit.pulseRateType, std::nullopt);
}

// An empty field name means that the row types nothing and fails by its files instead. The
// expected message travels as an int and is cast back to TextKey in the test. The road is put into
// the row name because the same four cases are added twice.
void VisitWindowsTest::validationKeepsTheWindowOpen_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("largeFiles");
    QTest::addColumn<int>("key");
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* prefix = road == Road::MainComputer ? "main" : "client";
        // Qt Test turns a plain literal streamed into a row into a QString, so these fit the
        // QString columns. The row gives one of the two blood pressure values, and that has to be
        // refused as incomplete.
        QTest::addRow("%s: systolic only", prefix) << road << "systolicBloodPressureLineEdit" << "120" << false
                                                   << int(TextKey::bloodPressureMeasurementIncomplete);
        QTest::addRow("%s: height 999", prefix) << road << "heightLineEdit" << "999" << false
                                                << int(TextKey::heightNotValid);
        QTest::addRow("%s: glucose 999", prefix) << road << "bloodGlucoseLineEdit" << "999" << false
                                                 << int(TextKey::bloodGlucoseLevelNotValid);
        QTest::addRow("%s: files over 30 MB", prefix) << road << QString() << QString() << true
                                                      << int(TextKey::investigationFilesSizeTooBig);
    }
}

// A refused entry must leave everything as it was: one message, the window still open with what
// the user entered, no call of the callback and no visit in the store.
void VisitWindowsTest::validationKeepsTheWindowOpen()
{
    QFETCH(Road, road);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, largeFiles);
    QFETCH(int, key);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Invalid Visit"));
    useRoad(road);
    int notified = 0;
    QPointer<AddPatientVisitDialog> dialog = MyQDialog::create<AddPatientVisitDialog>(
        patient, [&notified](const std::shared_ptr<PatientVisit>&) { ++notified; });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    if (!field.isEmpty())
        QTest::keyClicks(dialog->findChild<QLineEdit*>(field), typed);
    // Files are not typed, so they are put into the form through a prepared visit, in the same way
    // as in the add test.
    if (largeFiles) {
        PatientVisit withFiles;
        withFiles.visitDate = QDateTime::currentDateTime();
        auto investigation = std::make_shared<Investigation>();
        investigation->name = QStringLiteral("Scan");
        investigation->investigationType = value(InvestigationType::RADIOLOGY);
        investigation->creationDate = QDateTime::currentDateTime();
        QList<std::shared_ptr<InvestigationFile>> files;
        // Two files that are each below the limit but together above it, so the check has to add
        // up the sizes. With a maximum of 10 the sizes would be 5 and 6, in all 11, which is one
        // byte too many.
        for (const qint64 size : {PatientVisit::maximumInvestigationFilesSize / 2, PatientVisit::maximumInvestigationFilesSize / 2 + 1}) {
            auto file = std::make_shared<InvestigationFile>();
            file->fileName = QStringLiteral("part%1.bin").arg(files.size());
            file->file = QByteArray(static_cast<int>(size), 'x');
            files.append(file);
        }
        investigation->investigationFiles = files;
        withFiles.investigations = QList<std::shared_ptr<Investigation>>{investigation};
        dialog->populateViewsWithPatientVisit(withFiles);
    }
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(static_cast<TextKey>(key)));
    // The null check comes first because the dialog would be gone if it had closed by mistake, and
    // the test should then fail and not crash.
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(notified, 0);
    QVERIFY(visitsOf(road, *patient->patientId).isEmpty());
}

// The last column is the number of visits that the patient must have afterwards. The patient is
// new in each row, so it is 1 after Yes and 0 otherwise.
void VisitWindowsTest::closeQuestion_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("stored");
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* prefix = road == Road::MainComputer ? "main" : "client";
        QTest::addRow("%s: Yes stores", prefix) << road << "yes" << 1;
        QTest::addRow("%s: No stores nothing", prefix) << road << "no" << 0;
        QTest::addRow("%s: Cancel asks nothing", prefix) << road << "cancel" << 0;
        QTest::addRow("%s: Escape asks too", prefix) << road << "escape" << 0;
    }
}

// Leaves the add window in each of its ways without typing anything. The question about unsaved
// changes comes even for this untouched form, while the Cancel button closes without asking.
void VisitWindowsTest::closeQuestion()
{
    QFETCH(Road, road);
    QFETCH(QString, how);
    QFETCH(int, stored);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Closed Visit"));
    useRoad(road);
    QPointer<AddPatientVisitDialog> dialog = MyQDialog::create<AddPatientVisitDialog>(patient);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    if (how == QLatin1String("cancel")) {
        QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
        QVERIFY(fixture.user().messages.isEmpty());
    } else {
        // The answer is given by position: 0 for Yes and 1 for No, which the Escape row uses too.
        // It has to be ready before the window closes, since the question is asked and answered
        // within the call that closes it.
        fixture.user().answerMessage(how == QLatin1String("yes") ? 0 : 1);
        // QDialog handles Escape through reject() and not through close(), so it is a way of its
        // own and has to lead to the same question.
        if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QCOMPARE(fixture.user().messages.first().text, text(TextKey::unsavedChanges));
        // Yes brings a second message from the storing that follows the question. No leaves the
        // question as the sole message.
        QCOMPARE(fixture.user().messages.size(), how == QLatin1String("yes") ? 2 : 1);
    }
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(visitsOf(road, *patient->patientId).size(), stored);
}

// The callback throws after the visit has been written. The user must still see the success
// message and the window must still close: if it stayed open with an error, a second OK would
// store the same visit again. The count of one at the end checks the store itself.
void VisitWindowsTest::failureAfterTheStoreStoresOnce()
{
    const std::shared_ptr<Patient> patient = storePatient(Road::MainComputer, QStringLiteral("Once Visit"));
    QPointer<AddPatientVisitDialog> dialog = MyQDialog::create<AddPatientVisitDialog>(
        patient, [](const std::shared_ptr<PatientVisit>&) { throw std::runtime_error("refresh failed"); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::patientVisitAdded));
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(visitsOf(Road::MainComputer, *patient->patientId).size(), 1);
}

// Runs the retry for a new visit and for an existing one on both roads, four rows in all.
void VisitWindowsTest::retryAfterAFailedStoreStoresTheNewItems_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("edit");
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* prefix = road == Road::MainComputer ? "main" : "client";
        QTest::addRow("%s: add", prefix) << road << false;
        QTest::addRow("%s: edit", prefix) << road << true;
    }
}

// The first attempt has to fail as a whole and the second has to store each item exactly once. An
// item counted twice after the retry would mean that the first attempt left something behind; an
// item missing would mean that the dialog wrongly took it for stored.
void VisitWindowsTest::retryAfterAFailedStoreStoresTheNewItems()
{
    QFETCH(Road, road);
    QFETCH(bool, edit);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Second Attempt"));
    // Held by the base type, as the add and the edit window go through the same steps from here
    // on.
    QPointer<StoringPatientVisitDialog> dialog;
    useRoad(road);
    if (edit) {
        // The edit row needs a visit to open, so a plain one without items is stored first and its
        // key is read back.
        PatientVisit visit;
        visit.patientId = patient->patientId;
        visit.visitDate = QDateTime(QDate::currentDate(), QTime(8, 0));
        storeVisit(road, visit);
        dialog = MyQDialog::create<EditPatientVisitDialog>(*visitsOf(road, *patient->patientId).first()->patientVisitId);
    } else {
        dialog = MyQDialog::create<AddPatientVisitDialog>(patient, [](const std::shared_ptr<PatientVisit>&) {});
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // New items of every kind that has a table, the last one refused by the
    // store (no medicine) after the others were written.
    const std::shared_ptr<PatientVisit> items = visitWithEveryItem(road, patient);
    const auto model = [&dialog](const char* table) { return child<QTableView>(dialog, table)->model(); };
    // Items are put straight into the typed model behind each table, which spares the test the
    // windows for entering them. A wrong item type would make the dynamic_cast return null.
    dynamic_cast<MyQTableModel<Complaint>*>(model("complaintsTableView"))->add(items->complaints->first());
    dynamic_cast<MyQTableModel<Investigation>*>(model("investigationsTableView"))->add(items->investigations->first());
    dynamic_cast<MyQTableModel<Diagnosis>*>(model("diagnosesTableView"))->add(items->diagnoses->first());
    // The same record is kept here and handed to the table. The later mending relies on that:
    // setting the medicine through this pointer must change the row that the dialog stores on the
    // second try.
    const std::shared_ptr<Prescription> prescription = items->prescriptions->first();
    // Kept aside before the reset, to be put back for the second attempt and compared with the
    // stored value at the end.
    const std::optional<qint64> medicine = prescription->medicinePresetId;
    prescription->medicinePresetId.reset();
    dynamic_cast<MyQTableModel<Prescription>*>(model("prescriptionsTableView"))->add(prescription);
    // 0 for the add row and 1 for the edit row, so one comparison after the failure serves both.
    const qint64 visitsBefore = visitsOf(road, *patient->patientId).size();

    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(visitsOf(road, *patient->patientId).size(), visitsBefore);
    // For the add row there is no visit and the loop does nothing. For the edit row the visit
    // exists, and its lists must still be empty although the complaint came before the refused
    // prescription.
    for (const std::shared_ptr<PatientVisit>& stored : visitsOf(road, *patient->patientId)) {
        QVERIFY(stored->complaints->isEmpty());
        QVERIFY(stored->prescriptions->isEmpty());
    }

    // The user mends the refused item and tries again.
    prescription->medicinePresetId = medicine;
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    // One message for the failure and one for the success. The messages are not reset in between,
    // so the last one is the one to compare.
    QCOMPARE(fixture.user().messages.size(), 2);
    QCOMPARE(fixture.user().messages.last().text,
             text(edit ? TextKey::patientVisitEdited : TextKey::patientVisitAdded));
    const QList<std::shared_ptr<PatientVisit>> after = visitsOf(road, *patient->patientId);
    // One visit in both rows: the add created it at the second attempt, and the edit changed the
    // existing one instead of adding another.
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first()->complaints->size(), 1);
    QCOMPARE(after.first()->diagnoses->size(), 1);
    QCOMPARE(after.first()->prescriptions->size(), 1);
    QCOMPARE(after.first()->prescriptions->first()->medicinePresetId, medicine);
    QCOMPARE(after.first()->investigations->size(), 1);
    QCOMPARE(after.first()->investigations->first()->investigationFiles->size(), 1);
    QCOMPARE(after.first()->investigations->first()->investigationFiles->first()->file, QByteArray("white cells"));
}

void VisitWindowsTest::editRemovesAComplaint_data()
{
    addRoadRows();
}

// Opens a stored visit, takes its complaint away and saves. What was removed must vanish from the
// store, and what was not touched must still be there, down to the file of the investigation.
void VisitWindowsTest::editRemovesAComplaint()
{
    QFETCH(Road, road);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Edited Visit"));
    std::shared_ptr<PatientVisit> visit = visitWithEveryItem(road, patient);
    visit->height = 170;
    storeVisit(road, *visit);
    // Read back for its key, since the edit window is opened by key and loads the visit itself.
    const std::shared_ptr<PatientVisit> stored = visitsOf(road, *patient->patientId).first();
    useRoad(road);
    QPointer<EditPatientVisitDialog> dialog = MyQDialog::create<EditPatientVisitDialog>(*stored->patientVisitId);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QCOMPARE(dialog->windowTitle(), text(TextKey::editPatientVisit));
    QCOMPARE(child<QLabel>(dialog, "selectedPatientLabel")->text(), *patient->name);
    // The height is compared as a float below, yet the field has to show 170 without decimals.
    QCOMPARE(child<QLineEdit>(dialog, "heightLineEdit")->text(), QStringLiteral("170"));
    QCOMPARE(child<QLineEdit>(dialog, "temperatureLineEdit")->text(), QStringLiteral("37"));
    auto* complaints = child<QTableView>(dialog, "complaintsTableView");
    QCOMPARE(complaints->model()->rowCount(), 1);
    // The remove button works on the selected row, so the selection has to come first.
    complaints->selectRow(0);
    QTest::mouseClick(child<QPushButton>(dialog, "removeComplaintButton"), Qt::LeftButton);
    QCOMPARE(complaints->model()->rowCount(), 0);
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::patientVisitEdited));
    QVERIFY(!dialog || !dialog->isVisible());
    const QList<std::shared_ptr<PatientVisit>> after = visitsOf(road, *patient->patientId);
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first()->complaints->isEmpty());
    QCOMPARE(after.first()->diagnoses->size(), 1);
    QCOMPARE(after.first()->investigations->size(), 1);
    // The file is checked apart from its investigation, because saving an edit could keep the one
    // and lose the other.
    QCOMPARE(after.first()->investigations->first()->investigationFiles->size(), 1);
    QCOMPARE(after.first()->height, std::optional<float>(170));
}

void VisitWindowsTest::editOfAMissingVisitShowsAMessage_data()
{
    addRoadRows();
}

void VisitWindowsTest::editOfAMissingVisitShowsAMessage()
{
    QFETCH(Road, road);
    useRoad(road);
    // The key is taken to be one that no visit has. Creating the window runs inside operation(),
    // and the failure has to end as one message, with no edit window left visible.
    MyQDialog::operation([] { MyQDialog::create<EditPatientVisitDialog>(qint64(987654321)); });
    QCOMPARE(fixture.user().messages.size(), 1);
    QVERIFY(openWindows<EditPatientVisitDialog>().isEmpty());
}

void VisitWindowsTest::historySearch_data()
{
    addRoadRows();
}

// Checks the range, the order and the state of the history page. Two visits share the same time
// and belong to different patients, one is three days old and one lies three months back, outside
// the default range.
void VisitWindowsTest::historySearch()
{
    QFETCH(Road, road);
    const std::shared_ptr<Patient> first = storePatient(road, QStringLiteral("History One"));
    const std::shared_ptr<Patient> second = storePatient(road, QStringLiteral("History Two"));
    const QDateTime sameTime(QDate::currentDate(), QTime(10, 0));
    for (const auto& [patient, date, note] :
         {std::tuple{first, sameTime, QStringLiteral("received first")},
          std::tuple{second, sameTime, QStringLiteral("received second")},
          std::tuple{first, sameTime.addDays(-3), QStringLiteral("older")},
          std::tuple{first, sameTime.addMonths(-3), QStringLiteral("out of range")}}) {
        PatientVisit visit;
        visit.patientId = patient->patientId;
        visit.visitDate = date;
        visit.notes = note;
        storeVisit(road, visit);
    }
    useRoad(road);
    // Owned by the test and never shown: the page works as a plain widget and is deleted at the
    // end of the function, also after a failed check.
    std::unique_ptr<PatientVisitHistoryDialog> page(MyQDialog::create<PatientVisitHistoryDialog>());
    auto* table = child<QTableView>(page.get(), "patientVisitsTableView");
    // Without a search there is no model at all, so code that reads the table has to expect null
    // until then.
    QVERIFY(table->model() == nullptr);
    QVERIFY(!child<QToolBar>(page.get(), "optionsToolBar")->isEnabled());
    // The default range runs from midnight a month ago to midnight tomorrow. On 15 May that is 15
    // April 00:00 to 16 May 00:00, so the whole of today is inside.
    QCOMPARE(child<QDateTimeEdit>(page.get(), "fromDateTimeEdit")->dateTime(),
             QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0)));
    QCOMPARE(child<QDateTimeEdit>(page.get(), "toDateTimeEdit")->dateTime(),
             QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));

    // The empty patient entry: every patient's visits of the range, newest
    // first, the one received later first among equal dates.
    page->searchButtonClicked();
    QVERIFY(fixture.user().messages.isEmpty());
    // Column 2 holds the notes and column 0 the patient's name. The rows are later found by their
    // notes, which is why the four notes differ.
    QStringList notes = column(table, 2);
    QStringList names = column(table, 0);
    QVERIFY(!notes.contains(QStringLiteral("out of range")));
    // The order the road's search hands them over, among the two of the
    // same date.
    PatientVisitSearch raw;
    // From and To are the same instant, and the visits of that instant are still expected, so both
    // ends of the range count as inside.
    raw.fromVisitDate = sameTime;
    raw.toVisitDate = sameTime;
    QList<std::shared_ptr<PatientVisit>> received;
    if (road == Road::MainComputer) {
        received = PatientVisitDAO::instance()->find(&raw);
    } else {
        Payload envelope = roads.credentials;
        envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>(raw);
        received = roads.client->searchPatientVisits(envelope);
    }
    QStringList receivedNotes;
    for (const std::shared_ptr<PatientVisit>& visit : received) {
        // Other visits may share the time, so just the two of this test are kept. The notes are
        // the same in each row of the test, so the count of two below also needs each road to read
        // a store without the visits of the other.
        if (visit->notes && visit->notes->startsWith(QStringLiteral("received")))
            receivedNotes.append(*visit->notes);
    }
    QCOMPARE(receivedNotes.size(), 2);
    // Among equal dates the table turns the received order round. If the search gives "received
    // first" and then "received second", the table must show the second and directly below it the
    // first. Taking the order from a search of its own keeps the check right whichever of them
    // comes first.
    const qsizetype later = notes.indexOf(receivedNotes.last());
    QVERIFY(later >= 0);
    QCOMPARE(notes.indexOf(receivedNotes.first()), later + 1);
    // Name and note are read from the same row, which shows that the visit is displayed with its
    // own patient and not with the other one.
    QCOMPARE(names.at(notes.indexOf(QStringLiteral("received second"))), *second->name);
    QVERIFY(notes.indexOf(QStringLiteral("older")) > later + 1);

    // A current row brings the tool bar; a new search takes it away.
    table->setCurrentIndex(table->model()->index(0, 0));
    QVERIFY(child<QToolBar>(page.get(), "optionsToolBar")->isEnabled());
    page->searchButtonClicked();
    QVERIFY(!child<QToolBar>(page.get(), "optionsToolBar")->isEnabled());

    // From after To: an empty table with its headers, no message.
    child<QDateTimeEdit>(page.get(), "fromDateTimeEdit")->setDate(QDate::currentDate().addDays(5));
    page->searchButtonClicked();
    QVERIFY(fixture.user().messages.isEmpty());
    QCOMPARE(table->model()->rowCount(), 0);
    // The columns stay when there are no rows, so the user sees an empty table with its headers.
    QCOMPARE(table->model()->columnCount(), 3);
}

// The middle way, the smallest page possible and a page larger than the whole range, which has to
// come in one go.
void VisitWindowsTest::clientHistoryReadsTheRangeInOrderedSlices_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::newRow("pages of 5") << 5;
    QTest::newRow("pages of 1") << 1;
    QTest::newRow("one page") << 1000;
}

// Compares the table model that loads the range in parts with one plain read of the same range.
// The parts must join without a gap, a repeat or a changed order, whatever the page size.
void VisitWindowsTest::clientHistoryReadsTheRangeInOrderedSlices()
{
    QFETCH(int, pageSize);
    // Busy days and quiet weeks, visits that share a time, and the range's
    // two ends to the millisecond.
    const QDateTime start(QDate(2011, 3, 1), QTime(0, 0));
    const QDateTime end = start.addDays(40);
    const std::shared_ptr<Patient> patient = storePatient(Road::Client, QStringLiteral("Sliced History"));
    PatientVisitSearch whole;
    whole.fromVisitDate = start;
    whole.toVisitDate = end;
    whole.patientSearch = std::make_shared<PatientSearch>();
    // The one way to the store in this test: it is used directly for the expected list and handed
    // to the model, which calls it with narrower searches.
    const auto read = [this](PatientVisitSearch& search) {
        Payload envelope = roads.credentials;
        envelope.patientVisitSearch = std::make_shared<PatientVisitSearch>(search);
        return roads.client->searchPatientVisits(envelope);
    };
    // The visits are stored by the first row and reused by the next ones, which would otherwise
    // double them. They then belong to the patient of the first row, which does no harm since the
    // search goes by date.
    if (read(whole).isEmpty()) {
        // The two ends belong to the range. The other two dates lie one second before it and one
        // millisecond after it and must stay out.
        QList<QDateTime> dates{start, end, start.addSecs(-1), end.addMSecs(1)};
        // Thirty visits on one day in pairs ten minutes apart: index 0 and 1 at 00:00, 2 and 3 at
        // 00:10, up to 28 and 29 at 02:20. A page of one has to cope with a pair whose times are
        // equal.
        for (int index = 0; index < 30; ++index)
            dates.append(start.addDays(30).addSecs(600 * (index / 2)));
        // Eight single visits at 07:00 on days 2, 5, 8 and so on to 23 after the start, with empty
        // days between them that the loading has to get across.
        for (int index = 0; index < 8; ++index)
            dates.append(start.addDays(2 + 3 * index).addSecs(7 * 3600));
        for (const QDateTime& date : dates) {
            PatientVisit visit;
            visit.patientId = patient->patientId;
            visit.visitDate = date;
            visit.notes = date.toString(Qt::ISODateWithMs);
            storeVisit(Road::Client, visit);
        }
    }
    const QList<std::shared_ptr<PatientVisit>> expected = PatientVisitOrder::newestFirst(read(whole));
    // 2 ends, 30 of the busy day and 8 single ones make 40. The two dates outside the range are
    // stored too but not counted.
    QCOMPARE(expected.size(), 40);

    PatientVisitsTableModel model(whole, read, TableColumns{{QStringLiteral("notes"), TextKey::note}}, pageSize);
    // The first load has to bring at least one page, or the whole range if that is smaller: 5 for
    // pages of 5, 40 for a page of 1000. The check after it makes sure that smaller pages do not
    // load everything at once.
    QVERIFY(model.size() >= std::min(pageSize, 40));
    if (pageSize < 40)
        QVERIFY2(model.size() < 40, qPrintable(QString::number(model.size())));
    // Does what a view does when it is scrolled to its end. The loop ends only if the model stops
    // offering more once the range is used up.
    while (model.canFetchMore())
        model.fetchMore();
    QVERIFY(fixture.user().messages.isEmpty());
    // Checked before the rows are compared, so that no row goes past the end of the expected list.
    QCOMPARE(model.size(), expected.size());
    // Compared by key and not by date, since two visits of the same time could change places
    // without a date showing it.
    for (int row = 0; row < model.size(); ++row)
        QCOMPARE(std::static_pointer_cast<PatientVisit>(model.record(row))->patientVisitId,
                 expected.at(row)->patientVisitId);
}

// The same loading in parts, seen through the history page instead of through the model alone.
void VisitWindowsTest::clientHistoryPageShowsTheRangeAsItScrolls()
{
    const QDateTime start(QDate(2009, 6, 1), QTime(0, 0));
    const std::shared_ptr<Patient> patient = storePatient(Road::Client, QStringLiteral("Scrolled History"));
    for (int index = 0; index < 12; ++index) {
        PatientVisit visit;
        visit.patientId = patient->patientId;
        // Two visits a day with a growing hour: index 0 is day 0 at 00:00, index 1 day 0 at 01:00,
        // index 2 day 1 at 02:00, index 11 day 5 at 11:00. No two times are equal, so the index
        // gives the order by itself.
        visit.visitDate = start.addDays(index / 2).addSecs(3600 * index);
        visit.notes = QStringLiteral("scrolled %1").arg(index);
        storeVisit(Road::Client, visit);
    }
    useRoad(Road::Client);
    // Set before the search so that the page loads in parts of three. cleanup() puts the default
    // back.
    PatientVisitHistoryDialog::pageSize(3);
    std::unique_ptr<PatientVisitHistoryDialog> page(MyQDialog::create<PatientVisitHistoryDialog>());
    child<QDateTimeEdit>(page.get(), "fromDateTimeEdit")->setDateTime(start);
    child<QDateTimeEdit>(page.get(), "toDateTimeEdit")->setDateTime(start.addDays(7));
    page->searchButtonClicked();
    QVERIFY(fixture.user().messages.isEmpty());
    auto* table = child<QTableView>(page.get(), "patientVisitsTableView");
    QAbstractItemModel* model = table->model();
    // At least one page of three but not yet the twelve: the page must not read the whole range at
    // the first search.
    QVERIFY(model->rowCount() >= 3);
    QVERIFY2(model->rowCount() < 12, qPrintable(QString::number(model->rowCount())));
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QStringList expected;
    for (int index = 11; index >= 0; --index)
        expected.append(QStringLiteral("scrolled %1").arg(index));
    QCOMPARE(column(table, 2), expected);
}

// Without a patient given to the page or chosen on it, the button must end in a message and open
// no window.
void VisitWindowsTest::newVisitOnThePageNeedsAPatient()
{
    std::unique_ptr<PatientVisitHistoryDialog> page(MyQDialog::create<PatientVisitHistoryDialog>());
    QTest::mouseClick(child<QPushButton>(page.get(), "addPatientVisitButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::patientNotSelected));
    QVERIFY(openWindows<AddPatientVisitDialog>().isEmpty());
}

// Follows a patient's own history window from opening through adding a visit to opening the
// editor. Unlike the page, this window has a fixed patient, so the choice of another one is locked
// or hidden.
void VisitWindowsTest::patientWindowAddsAndRefreshes()
{
    const std::shared_ptr<Patient> patient = storePatient(Road::MainComputer, QStringLiteral("Window Patient"));
    PatientVisit old;
    old.patientId = patient->patientId;
    // Six months back is outside the one month of the page but inside the one year that this
    // window starts with.
    old.visitDate = QDateTime(QDate::currentDate().addMonths(-6), QTime(8, 0));
    storeVisit(Road::MainComputer, old);
    QPointer<PatientVisitHistoryDialog> window = MyQDialog::create<PatientVisitHistoryDialog>(patient);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QVERIFY(!window->isModal());
    QCOMPARE(window->windowTitle(), QStringLiteral("%1 - %2").arg(text(TextKey::patientVisitHistory), *patient->name));
    QVERIFY(!child<QWidget>(window, "patientsComboBox")->isEnabled());
    QVERIFY(!child<QPushButton>(window, "choosePatientButton")->isVisibleTo(window));
    auto* table = child<QTableView>(window, "patientVisitsTableView");
    // One year back: the visit of six months ago is there.
    QCOMPARE(table->model()->rowCount(), 1);

    QTest::mouseClick(child<QPushButton>(window, "addPatientVisitButton"), Qt::LeftButton);
    // The add window is open when the click returns, so it does not hold up the caller, and the
    // test can find it among the visible windows and go on in it.
    const QList<AddPatientVisitDialog*> added = openWindows<AddPatientVisitDialog>();
    QCOMPARE(added.size(), 1);
    QCOMPARE(child<QLabel>(added.first(), "selectedPatientLabel")->text(), *patient->name);
    QTest::mouseClick(child<QPushButton>(added.first(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.last().text, text(TextKey::patientVisitAdded));
    // The refresh: one month back, so only the new visit, and it is current.
    QCOMPARE(table->model()->rowCount(), 1);
    // The new visit has to be the current row, since it is the current row that enables the tool
    // bar.
    QVERIFY(table->currentIndex().isValid());
    QVERIFY(child<QToolBar>(window, "optionsToolBar")->isEnabled());

    // Double click and the edit action open the same visit.
    emit table->doubleClicked(table->model()->index(0, 1));
    QCOMPARE(openWindows<EditPatientVisitDialog>().size(), 1);
}

// Several windows for one patient may be open at a time, and the static call has to close them
// together. The second half checks that rebuilding the main window does the same.
void VisitWindowsTest::patientWindowsCloseOnRebuild()
{
    const std::shared_ptr<Patient> patient = storePatient(Road::MainComputer, QStringLiteral("Closed Window"));
    QPointer<PatientVisitHistoryDialog> one = MyQDialog::create<PatientVisitHistoryDialog>(patient);
    QPointer<PatientVisitHistoryDialog> two = MyQDialog::create<PatientVisitHistoryDialog>(patient);
    one->show();
    two->show();
    PatientVisitHistoryDialog::closePatientWindows();
    QVERIFY((!one || !one->isVisible()) && (!two || !two->isVisible()));

    // A rebuilt main window (as after a logout) closes them too, and holds
    // the history as its page.
    QPointer<PatientVisitHistoryDialog> three = MyQDialog::create<PatientVisitHistoryDialog>(patient);
    three->show();
    // Replaced before the main window is built, so that the decision is made by this function and
    // always answers no.
    MainWindow::feedbackDecision() = [] { return false; };
    MainWindow* main = MainWindow::reloadInstance();
    QVERIFY(!three || !three->isVisible());
    QVERIFY(qobject_cast<PatientVisitHistoryDialog*>(main->examinationHistoryDialog.data()) != nullptr);
    main->examinationHistoryActionTriggered();
    QVERIFY(fixture.user().messages.isEmpty());
    // A history page has no model before its first search, so finding three columns here shows
    // that the action ran one.
    QCOMPARE(child<QTableView>(main->examinationHistoryDialog, "patientVisitsTableView")->model()->columnCount(), 3);
    // The main window is a shared instance and would otherwise stay for the tests that follow. The
    // local pointer must not be used after this.
    delete MainWindow::existingInstance();
}

void VisitWindowsTest::chooserListsVisitsNewestFirst_data()
{
    addRoadRows();
}

// The chooser lists the visits of one patient and opens the editor for the selected one. Two
// visits share a time and the third is a day older, so its place in the list is certain.
void VisitWindowsTest::chooserListsVisitsNewestFirst()
{
    QFETCH(Road, road);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Chooser Patient"));
    const std::shared_ptr<Patient> empty = storePatient(road, QStringLiteral("Chooser Empty"));
    const QDateTime date(QDate(2024, 5, 1), QTime(9, 0));
    for (const QDateTime& when : {date.addDays(-1), date, date}) {
        PatientVisit visit;
        visit.patientId = patient->patientId;
        visit.visitDate = when;
        storeVisit(road, visit);
    }
    useRoad(road);
    std::unique_ptr<ChoosePatientVisitDialog> chooser(MyQDialog::create<ChoosePatientVisitDialog>(patient));
    auto* list = child<QListView>(chooser.get(), "patientVisitsListView");
    QCOMPARE(list->model()->rowCount(), 3);
    QVERIFY(!child<QPushButton>(chooser.get(), "choosePatientButton")->isVisibleTo(chooser.get()));
    // Pressed with nothing selected: the user gets a message, and the chooser stays usable for the
    // second try below.
    QTest::mouseClick(child<QPushButton>(chooser.get(), "nextButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.last().text, text(TextKey::patientVisitNotSelected));
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::mouseClick(child<QPushButton>(chooser.get(), "nextButton"), Qt::LeftButton);
    const QList<EditPatientVisitDialog*> editors = openWindows<EditPatientVisitDialog>();
    QCOMPARE(editors.size(), 1);
    // The last row is the oldest visit.
    QCOMPARE(child<QDateTimeEdit>(editors.first(), "patientVisitDateTimeEdit")->dateTime(), date.addDays(-1));

    // Clears the earlier message, so the count below is about the second patient alone.
    fixture.resetUser();
    chooser->retrievePatientVisits(empty);
    QCOMPARE(list->model()->rowCount(), 0);
    // The two roads differ for a patient without visits: the client reports it with a message and
    // disables Next, while the main computer shows an empty list and leaves the button enabled.
    QCOMPARE(fixture.user().messages.size(), road == Road::Client ? 1 : 0);
    QCOMPARE(child<QPushButton>(chooser.get(), "nextButton")->isEnabled(), road == Road::MainComputer);
}

void VisitWindowsTest::reportSavedAsPdf_data()
{
    addRoadRows();
}

// Opens the report of a stored visit, saves it as a PDF and reads the text back out of the file.
// It also follows the preview from its creation to its removal when the window closes.
void VisitWindowsTest::reportSavedAsPdf()
{
    QFETCH(Road, road);
    const std::shared_ptr<Patient> patient = storePatient(road, QStringLiteral("Reported Visit"));
    storeVisit(road, *visitWithEveryItem(road, patient));
    const std::shared_ptr<PatientVisit> stored = visitsOf(road, *patient->patientId).first();
    useRoad(road);
    QPointer<PatientVisitViewDialog> window = MyQDialog::create<PatientVisitViewDialog>(*stored->patientVisitId);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // The preview is a real file on disk. Its path is noted now, because the browser is not there
    // to ask once the window has closed.
    const QString preview = child<QTextBrowser>(window, "patientVisitWebView")->source().toLocalFile();
    QVERIFY(QFile::exists(preview));
    const QFileDevice::Permissions others = QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther
        | QFileDevice::ExeGroup;
    // The report holds a patient's data, so the folder around it must grant the group and other
    // users neither reading nor entering.
    QCOMPARE(QFile(QFileInfo(preview).absolutePath()).permissions() & others, QFileDevice::Permissions());

    QTemporaryDir folder;
    // The answer has no extension, and the file is expected as visit.pdf, so the saving has to add
    // it.
    fixture.user().answerFileDialog(folder.filePath(QStringLiteral("visit")));
    QTest::mouseClick(child<QPushButton>(window, "saveButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, text(TextKey::reportSaved));
    const QString pdf = folder.filePath(QStringLiteral("visit.pdf"));
    QVERIFY(QFile::exists(pdf));
    QProcess pdfText;
    // Needs the pdftotext program on the test machine; the dash sends the text to standard output.
    // If the program cannot be started, the wait below returns false and the test fails.
    pdfText.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(pdfText.waitForFinished(30000));
    const QString content = QString::fromUtf8(pdfText.readAllStandardOutput());
    QVERIFY2(content.contains(*patient->name), qPrintable(content));
    // The visit holds the diagnosis as a preset key, so finding the word shows that the report
    // looked up the preset's name.
    QVERIFY(content.contains(QStringLiteral("Migraine")));

    // Cancelling the save writes and says nothing; a print shows no message.
    fixture.user().answerFileDialog(std::nullopt);
    QTest::mouseClick(child<QPushButton>(window, "saveButton"), Qt::LeftButton);
    fixture.user().answerPrintDialog(false);
    QTest::mouseClick(child<QPushButton>(window, "printButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().printDialogParents.size(), 1);
    // Still the one message of the first save, so neither the cancelled save nor the print added
    // another.
    QCOMPARE(fixture.user().messages.size(), 1);

    // The preview's folder goes with the window.
    QTest::mouseClick(child<QPushButton>(window, "closeButton"), Qt::LeftButton);
    QVERIFY(!QFile::exists(preview));
}

// Supplies main() with the application object that the widgets need. The moc file is included
// because the class with Q_OBJECT is declared in this source file, and it must come after the
// class.
QTEST_MAIN(VisitWindowsTest)
#include "tst_ui_visits.moc"
