/*
 * Drives the windows that edit and show a patient's profile the way a user would, and then reads
 * the patient back to see what was really stored. Where a test has a road column it runs once per
 * road: on the main computer records go straight through the DAOs, on the client they travel in a
 * payload with credentials through the web service client. A typical test stores its own patient
 * with storedPatient, opens a dialog, clicks child widgets found by name, checks the messages
 * recorded by the fixture's user and calls load. Answers to questions, file dialogs and print
 * dialogs have to be set before the click that raises them.
 */
#include "RoadFixture.h"
#include "UiFixture.h"
#include "WindowChild.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "database/DatabaseCredentials.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Preset.h"
#include "database/model/SystemUser.h"
#include "enumeration/AllergyType.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Gender.h"
#include "operation/PickListStore.h"
#include "userinterface/framework/MyQTableModel.h"
#include "userinterface/mainwindow/FamilyWindowOpeners.h"
#include "userinterface/patients/SearchPatientDialog.h"
#include "userinterface/profile/EditPatientProfileDialog.h"
#include "userinterface/profile/ViewPatientProfileDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Names on the report, one of them Arabic ("penicillin").
const QString problemName = QStringLiteral("Asthma");
const QString medicineName = QStringLiteral("Salbutamol");
// Written as escapes, so the value does not depend on the encoding of the source. The letters
// stand in reading order, the order in which the report and the extracted PDF text are searched.
const QString allergyName = QStringLiteral("\u0628\u0646\u0633\u0644\u064A\u0646");

// Lets a test add or remove records in a list directly, without going through the item dialogs.
// Record must be the very type the window gave its model: with another type the dynamic_cast
// yields null, and qFatal ends the whole test program instead of handing a null pointer to the
// caller.
template <class Record>
MyQTableModel<Record>* tableModel(QWidget* window, const char* tableName)
{
    auto* model = dynamic_cast<MyQTableModel<Record>*>(child<QTableView>(window, tableName)->model());
    if (model == nullptr)
        qFatal("no model on %s", tableName);
    return model;
}

// Sends a real press and release, so a disabled button does not react. If the button opens a modal
// dialog, this call does not return until that dialog is closed; whatever should happen inside it
// must be arranged with whenModal beforehand.
void click(QWidget* window, const char* buttonName)
{
    QTest::mouseClick(child<QPushButton>(window, buttonName), Qt::LeftButton);
}

// Runs the action once the next modal window is up.
void whenModal(const std::function<void(QWidget*)>& action)
{
    // A zero timer fires only when an event loop runs, and the next one is expected to be that of
    // the modal dialog opened by the following click. The action is captured by copy, because the
    // reference passed in may name a temporary that is gone when the timer fires.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            qFatal("no modal window");
        action(modal);
    });
}

// The text of the PDF in the form it was written: ligatures ("fi") and
// Arabic presentation forms back to letters, without direction marks.
QString pdfText(const QString& path)
{
    // Needs the pdftotext program on the search path; the "-" makes it write to standard output
    // instead of a file.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // Also false when the program could not be started. The empty text then makes the contains
    // checks of the caller fail.
    if (!process.waitForFinished(30000))
        return QString();
    // The compatibility form KC turns U+FB01 into "f" and "i", and the initial form U+FE91 into
    // the plain letter U+0628, with which allergyName begins. Without it a search for plain
    // letters would miss text that looks the same.
    QString text = QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Removes U+200E, U+200F and the range U+202A to U+202E. These take no visible space, but one
    // of them between two letters is enough to make contains fail.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    return text;
}

} // namespace

// QtTest runs the private slots in order, pairs a test with the slot of the same name ending in
// _data, and calls init and cleanup around each row. The fixtures and presetIds last for the whole
// run, and no test here deletes its patients. Names therefore have to differ between tests, and
// the row's tag is added to the name where a test has several rows.
class PatientProfileWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void removedItemIsGoneAfterSave_data();
    void removedItemIsGoneAfterSave();
    void closingQuestion_data();
    void closingQuestion();
    void failedSaveKeepsWindowAndRetryStoresEverything_data();
    void failedSaveKeepsWindowAndRetryStoresEverything();
    void listButtonsWithoutCurrentRow();
    void itemAddedAndRemovedInTheWindowIsNotSent();
    void missingPatientOpensNoEditor_data();
    void missingPatientOpensNoEditor();
    void reportSavesPdfPrintsNothingWhenCancelledAndLeavesNoFiles_data();
    void reportSavesPdfPrintsNothingWhenCancelledAndLeavesNoFiles();
    void reportWithoutPatientOffersTheChoice();
    void patientsPageOpensTheReport_data();
    void patientsPageOpensTheReport();

private:
    void useRoad(Road road);
    // The key of that preset on that road, stored at the first request only.
    std::optional<qint64> preset(Road road, PresetType type, const QString& name);
    // A stored patient of that name with one medical problem, one medication
    // and one allergy and a note; his key. The road is taken.
    qint64 storedPatient(Road road, const QString& name);
    // Reads the patient anew with his three lists, independent of what an open window holds.
    std::shared_ptr<Patient> load(Road road, qint64 patientId);

    // Its user answers message, file and print dialogs and records what was shown; the tests count
    // its messages.
    UiFixture fixture;
    // Switches between the roads and supplies the client and the credentials that requests on the
    // client road carry.
    RoadFixture roads;
    // The stored presets by road, type and name.
    QHash<QString, qint64> presetIds;
};

// The user interface fixture starts before the roads, and cleanupTestCase stops them in reverse.
// When a check fails here, QtTest runs none of the tests.
void PatientProfileWindowsTest::initTestCase()
{
    QVERIFY(fixture.start());
    QVERIFY(roads.start());
}

// Runs before each data row. The tests count messages from zero, so the user is reset, and the
// main computer is the road to start from until a test takes another.
void PatientProfileWindowsTest::init()
{
    fixture.resetUser();
    useRoad(Road::MainComputer);
}

// QtTest calls this even when a failed check has left the test early, so dialogs still around are
// deleted here. That happens before the road is switched, so that none of them outlives the road
// it was opened on.
void PatientProfileWindowsTest::cleanup()
{
    RoadFixture::deleteDialogs();
    useRoad(Road::MainComputer);
}

void PatientProfileWindowsTest::cleanupTestCase()
{
    roads.stop();
    fixture.stop();
}

void PatientProfileWindowsTest::useRoad(Road road)
{
    roads.use(road);
}

// Presets are shared by all patients of a road, so a second request is answered from presetIds
// without storing anything. Otherwise the record is stored on the given road, which the caller
// must already have taken, and its key is remembered.
std::optional<qint64> PatientProfileWindowsTest::preset(Road road, PresetType type, const QString& name)
{
    // The road is part of the key because a preset stored on one road is not assumed to exist on
    // the other. Type and name are filled in by one arg call, so a place marker inside the type's
    // text could not be replaced by the name.
    const QString key = QStringLiteral("%1 %2 %3").arg(int(road)).arg(value(type), name);
    if (presetIds.contains(key))
        return presetIds.value(key);
    auto record = std::make_shared<Preset>();
    record->presetType = value(type);
    record->name = name;
    // The client hands back a record, and that one replaces the local one, since the key is read
    // from it below.
    if (road == Road::Client)
        record = PickListStore(nullptr, nullptr, roads.client).addPreset(record, roads.credentials);
    else
        PresetDAO::instance()->save(*record);
    // The item dialogs offer the cached presets.
    if (road == Road::MainComputer)
        PickListCaches::presets(type)->append(record);
    // Both branches must have left a key in the record. Stopping here keeps an empty key out of
    // presetIds and out of the patients built from it.
    if (!record->presetId)
        qFatal("preset %s not stored", qPrintable(name));
    presetIds.insert(key, *record->presetId);
    return record->presetId;
}

// Builds the patient, stores it and then searches for it by name, because the key is taken from
// the search result on either road. The search must give exactly one patient; a name that is used
// twice on a road ends the test program.
qint64 PatientProfileWindowsTest::storedPatient(Road road, const QString& name)
{
    // Comes first, since the presets requested below are stored on the road in use.
    useRoad(road);
    auto problem = std::make_shared<MedicalProblem>();
    problem->medicalProblemPresetId = preset(road, PresetType::MEDICAL_PROBLEM, problemName);
    problem->startDate = QDateTime(QDate(2015, 9, 1), QTime(0, 0));
    auto medication = std::make_shared<Medication>();
    medication->medicationPresetId = preset(road, PresetType::MEDICINE, medicineName);
    auto allergy = std::make_shared<Allergy>();
    allergy->allergyPresetId = preset(road, PresetType::ALLERGY, allergyName);
    allergy->allergyType = value(AllergyType::MEDICATION);
    Patient patient;
    patient.name = name;
    patient.gender = value(Gender::FEMALE);
    // The age check in removedItemIsGoneAfterSave calculates from this date, so the two must be
    // changed together.
    patient.birthDate = QDateTime(QDate(1990, 1, 15), QTime(0, 0));
    // Tests compare with this text to show that a refused or declined save has left the stored
    // patient alone.
    patient.notes = QStringLiteral("First note");
    patient.medicalProblems = QList<std::shared_ptr<MedicalProblem>>{problem};
    patient.medications = QList<std::shared_ptr<Medication>>{medication};
    patient.allergies = QList<std::shared_ptr<Allergy>>{allergy};
    PatientSearch byName;
    byName.name = name;
    QList<std::shared_ptr<Patient>> found;
    if (road == Road::MainComputer) {
        PatientDAO::instance()->save(patient);
        found = PatientDAO::instance()->find(&byName);
    } else {
        Payload added = roads.credentials;
        added.patient = std::make_shared<Patient>(patient);
        roads.client->addPatient(added);
        // A fresh copy of the credentials, so that the patient sent with the first request does
        // not travel along with the search.
        Payload search = roads.credentials;
        search.patientSearch = std::make_shared<PatientSearch>(byName);
        found = roads.client->searchPatients(search);
    }
    if (found.size() != 1 || !found.first()->patientId)
        qFatal("patient %s not stored", qPrintable(name));
    return *found.first()->patientId;
}

// On the main computer a key without a match gives null. Some callers use the result without a
// check and rely on the patient having been stored just before.
std::shared_ptr<Patient> PatientProfileWindowsTest::load(Road road, qint64 patientId)
{
    PatientSearch search;
    search.patientId = patientId;
    // The three searches carry no criteria; they accompany the key because the tests read
    // problems, medications and allergies from the result.
    search.medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    search.medicationSearch = std::make_shared<MedicationSearch>();
    search.allergySearch = std::make_shared<AllergySearch>();
    if (road == Road::MainComputer) {
        const QList<std::shared_ptr<Patient>> found = PatientDAO::instance()->find(&search);
        return found.isEmpty() ? nullptr : found.first();
    }
    Payload envelope = roads.credentials;
    envelope.patientSearch = std::make_shared<PatientSearch>(search);
    return roads.client->patient(envelope);
}

// The shared helper has to supply a column named "road" of type Road, since QFETCH in the test
// looks it up by that name.
void PatientProfileWindowsTest::removedItemIsGoneAfterSave_data()
{
    addRoadRows();
}

// Removes the only medical problem and changes the note in one save. The medication and the
// allergy must survive, so a save that drops or rewrites the untouched lists is noticed as well.
void PatientProfileWindowsTest::removedItemIsGoneAfterSave()
{
    QFETCH(Road, road);
    const QString name = QStringLiteral("Removed Item %1").arg(QTest::currentDataTag());
    const qint64 patientId = storedPatient(road, name);
    useRoad(road);
    // The test owns the window. open can return null, as missingPatientOpensNoEditor shows, hence
    // the check before the first use.
    std::unique_ptr<EditPatientProfileDialog> dialog(EditPatientProfileDialog::open(patientId));
    QVERIFY(dialog);
    dialog->show();
    QCOMPARE(child<QLabel>(dialog.get(), "nameLabel")->text(), name);
    QLabel* age = child<QLabel>(dialog.get(), "ageLabel");
    QVERIFY(age->isVisible());
    const QDate today = QDate::currentDate();
    // Whole years since 15 January 1990, with one less before the birthday: on 14 January 2026 it
    // is 2026 - 1990 - 1 = 35, a day later 36.
    QCOMPARE(age->text().toInt(), today.year() - 1990 - (today < QDate(today.year(), 1, 15) ? 1 : 0));
    QCOMPARE(child<QPlainTextEdit>(dialog.get(), "profileNotePlainTextEdit")->toPlainText(), QStringLiteral("First note"));

    QTableView* problems = child<QTableView>(dialog.get(), "medicalProblemsTableView");
    QCOMPARE(problems->model()->rowCount(), 1);
    // The remove button acts on the current row. Without one it does nothing, as
    // listButtonsWithoutCurrentRow shows for the allergies.
    problems->setCurrentIndex(problems->model()->index(0, 0));
    click(dialog.get(), "removeMedicalProblemButton");
    QCOMPARE(problems->model()->rowCount(), 0);
    child<QPlainTextEdit>(dialog.get(), "profileNotePlainTextEdit")->setPlainText(QStringLiteral("Second note"));
    click(dialog.get(), "editButton");

    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientEdited));
    QVERIFY(!dialog->isVisible());
    const std::shared_ptr<Patient> after = load(road, patientId);
    QVERIFY(after);
    // A list that is absent and a list that is empty both count as no problems. The next two
    // checks use value_or for the same reason: an absent list gives size 0 and fails the
    // comparison.
    QVERIFY(!after->medicalProblems || after->medicalProblems->isEmpty());
    QCOMPARE(after->medications.value_or(QList<std::shared_ptr<Medication>>()).size(), 1);
    QCOMPARE(after->allergies.value_or(QList<std::shared_ptr<Allergy>>()).size(), 1);
    QCOMPARE(after->notes, QStringLiteral("Second note"));
}

// Four ways of closing on two roads make eight rows. "asked" says whether the question about
// unsaved changes must appear, "stored" whether the changed note must reach the store, which is so
// for "yes" alone.
void PatientProfileWindowsTest::closingQuestion_data()
{
    QTest::addColumn<Road>("road");
    // How the window is closed: "yes" or "no" to the question after the
    // close box, "escape" answered "no", or the cancel button.
    QTest::addColumn<QString>("closing");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("stored");
    for (const auto& [road, tag] : {std::pair{Road::MainComputer, "main computer"}, std::pair{Road::Client, "client"}}) {
        QTest::addRow("%s, yes", tag) << road << QStringLiteral("yes") << true << true;
        QTest::addRow("%s, no", tag) << road << QStringLiteral("no") << true << false;
        QTest::addRow("%s, escape", tag) << road << QStringLiteral("escape") << true << false;
        QTest::addRow("%s, cancel", tag) << road << QStringLiteral("cancel") << false << false;
    }
}

// Changes the note, closes the window in the way the row names, and then compares both the
// messages and the stored note with what the row expects.
void PatientProfileWindowsTest::closingQuestion()
{
    QFETCH(Road, road);
    QFETCH(QString, closing);
    QFETCH(bool, asked);
    QFETCH(bool, stored);
    const qint64 patientId = storedPatient(road, QStringLiteral("Closing %1").arg(QTest::currentDataTag()));
    useRoad(road);
    std::unique_ptr<EditPatientProfileDialog> dialog(EditPatientProfileDialog::open(patientId));
    QVERIFY(dialog);
    dialog->show();
    child<QPlainTextEdit>(dialog.get(), "profileNotePlainTextEdit")->setPlainText(QStringLiteral("Changed"));

    if (closing == QStringLiteral("cancel")) {
        click(dialog.get(), "cancelButton");
    } else {
        // Set before closing, because the question is asked while the window closes. The number is
        // the position of the button: 0 is Yes, checked below as the first button, and 1 is the
        // other one.
        fixture.user().answerMessage(closing == QStringLiteral("yes") ? 0 : 1);
        // A QDialog handles Escape as a key press that rejects it, not as a click on the close
        // box, so this way out is tried separately.
        if (closing == QStringLiteral("escape"))
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
    }

    QVERIFY(!dialog->isVisible());
    const QList<MessageBoxRequest>& messages = fixture.user().messages;
    QCOMPARE(!messages.isEmpty(), asked);
    if (asked) {
        QCOMPARE(messages.first().text, ApplicationUtilities::text(TextKey::unsavedChanges));
        QCOMPARE(messages.first().buttons.size(), 2);
        QCOMPARE(messages.first().buttons.first().caption, Text::yes.value());
        QCOMPARE(messages.first().defaultButton, 0);
    }
    // "yes" gives the question and then the notice of the save, "no" and "escape" give the
    // question alone, and "cancel" gives nothing.
    QCOMPARE(messages.size(), stored ? 2 : (asked ? 1 : 0));
    if (stored)
        QCOMPARE(messages.last().text, ApplicationUtilities::text(TextKey::patientEdited));
    QCOMPARE(load(road, patientId)->notes, stored ? QStringLiteral("Changed") : QStringLiteral("First note"));
}

void PatientProfileWindowsTest::failedSaveKeepsWindowAndRetryStoresEverything_data()
{
    addRoadRows();
}

// Saves once with an item that must be refused, tries again by way of closing, then takes the item
// out and saves for good. Each failure must leave the store as it was and the window open with
// everything typed in it.
void PatientProfileWindowsTest::failedSaveKeepsWindowAndRetryStoresEverything()
{
    QFETCH(Road, road);
    const qint64 patientId = storedPatient(road, QStringLiteral("Failing Save %1").arg(QTest::currentDataTag()));
    useRoad(road);
    std::unique_ptr<EditPatientProfileDialog> dialog(EditPatientProfileDialog::open(patientId));
    QVERIFY(dialog);
    dialog->show();
    // A new item that is stored before the refused one: the rollback must
    // leave it without a key.
    auto added = std::make_shared<MedicalProblem>();
    // Taken from the patient's own stored problem, so that the key is valid on the road in use and
    // this item gives no reason for a refusal.
    added->medicalProblemPresetId = load(road, patientId)->medicalProblems->first()->medicalProblemPresetId;
    tableModel<MedicalProblem>(dialog.get(), "medicalProblemsTableView")->add(added);
    // Has neither a preset nor a type, and is expected to be refused on both roads.
    auto refused = std::make_shared<Allergy>();
    tableModel<Allergy>(dialog.get(), "allergiesTableView")->add(refused);
    child<QPlainTextEdit>(dialog.get(), "profileNotePlainTextEdit")->setPlainText(QStringLiteral("Not yet"));

    click(dialog.get(), "editButton");
    QCOMPARE(fixture.user().messages.size(), 1);
    // Only rules out the success notice; the wording of the refusal is not fixed by this test.
    QVERIFY(fixture.user().messages.first().text != ApplicationUtilities::text(TextKey::patientEdited));
    QVERIFY(dialog->isVisible());
    // A key left behind by the undone save could make the retry take the problem for one already
    // stored.
    QVERIFY(!added->medicalProblemId);
    QVERIFY(!added->patientId);
    std::shared_ptr<Patient> stored = load(road, patientId);
    QCOMPARE(stored->medicalProblems->size(), 1);
    QCOMPARE(stored->notes, QStringLiteral("First note"));

    // Closing asks again, and Yes with a save that fails again keeps it open.
    fixture.user().answerMessage(0);
    dialog->close();
    // The first refusal, the question and the second refusal make three.
    QCOMPARE(fixture.user().messages.size(), 3);
    QCOMPARE(fixture.user().messages.at(1).text, ApplicationUtilities::text(TextKey::unsavedChanges));
    QVERIFY(dialog->isVisible());

    // Removes the same pointer that was added, which leaves the new problem and the note as the
    // pending changes.
    tableModel<Allergy>(dialog.get(), "allergiesTableView")->remove(refused);
    click(dialog.get(), "editButton");
    QCOMPARE(fixture.user().messages.size(), 4);
    QCOMPARE(fixture.user().messages.last().text, ApplicationUtilities::text(TextKey::patientEdited));
    QVERIFY(!dialog->isVisible());
    stored = load(road, patientId);
    // The original problem and the new one. More than two would mean that an earlier attempt had
    // left a copy behind.
    QCOMPARE(stored->medicalProblems->size(), 2);
    QCOMPARE(stored->allergies->size(), 1);
    QCOMPARE(stored->notes, QStringLiteral("Not yet"));
}

// The two kinds of button differ when no row is current: editing asks for a selection, while
// removing does nothing and says nothing.
void PatientProfileWindowsTest::listButtonsWithoutCurrentRow()
{
    const qint64 patientId = storedPatient(Road::MainComputer, QStringLiteral("No Current Row"));
    std::unique_ptr<EditPatientProfileDialog> dialog(EditPatientProfileDialog::open(patientId));
    QVERIFY(dialog);
    dialog->show();
    click(dialog.get(), "editMedicationButton");
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::selectItemFirst));
    click(dialog.get(), "removeAllergyButton");
    // Still the one message from the edit button.
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(child<QTableView>(dialog.get(), "allergiesTableView")->model()->rowCount(), 1);
    click(dialog.get(), "cancelButton");
}

// A medication that lives only in the window, added and removed before the save, must not turn up
// in the store, nor disturb the save or the medication stored earlier.
void PatientProfileWindowsTest::itemAddedAndRemovedInTheWindowIsNotSent()
{
    const qint64 patientId = storedPatient(Road::MainComputer, QStringLiteral("Added And Removed"));
    std::unique_ptr<EditPatientProfileDialog> dialog(EditPatientProfileDialog::open(patientId));
    QVERIFY(dialog);
    dialog->show();
    QTableView* medications = child<QTableView>(dialog.get(), "medicationsTableView");
    whenModal([](QWidget* add) {
        QComboBox* presets = child<QComboBox>(add, "medicationComboBox");
        // The name is in the box because storedPatient had preset put the record into the cached
        // presets. findText would give -1 for a missing name, which leaves nothing selected.
        presets->setCurrentIndex(presets->findText(medicineName));
        child<QPushButton>(add, "okButton")->click();
        // A refused form would keep the dialog, and the test, waiting.
        if (add->isVisible())
            add->close();
    });
    click(dialog.get(), "addMedicationButton");
    QCOMPARE(medications->model()->rowCount(), 2);
    // A cancelled add dialog adds nothing.
    whenModal([](QWidget* add) { child<QPushButton>(add, "cancelButton")->click(); });
    click(dialog.get(), "addMedicationButton");
    QCOMPARE(medications->model()->rowCount(), 2);

    // Row 0 is the stored medication; the new one is expected below it.
    medications->setCurrentIndex(medications->model()->index(1, 0));
    click(dialog.get(), "removeMedicationButton");
    QCOMPARE(medications->model()->rowCount(), 1);
    click(dialog.get(), "editButton");
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientEdited));
    QCOMPARE(load(Road::MainComputer, patientId)->medications->size(), 1);
}

void PatientProfileWindowsTest::missingPatientOpensNoEditor_data()
{
    addRoadRows();
}

// Uses a key that no test has stored. open must report that and return null, and the loop over the
// top-level windows makes sure that no half-built editor, hidden or not, is left behind.
void PatientProfileWindowsTest::missingPatientOpensNoEditor()
{
    QFETCH(Road, road);
    useRoad(road);
    QVERIFY(!EditPatientProfileDialog::open(987654321));
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientNotSelected));
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(qobject_cast<EditPatientProfileDialog*>(window) == nullptr);
}

void PatientProfileWindowsTest::reportSavesPdfPrintsNothingWhenCancelledAndLeavesNoFiles_data()
{
    addRoadRows();
}

// Follows one report window from opening to closing: shown, saved as PDF, saving cancelled,
// printing cancelled, closed. The message count stays at one after the real save, so a notice from
// a cancelled step would be seen.
void PatientProfileWindowsTest::reportSavesPdfPrintsNothingWhenCancelledAndLeavesNoFiles()
{
    QFETCH(Road, road);
    const QString name = QStringLiteral("Reported Profile %1").arg(QTest::currentDataTag());
    const qint64 patientId = storedPatient(road, name);
    useRoad(road);
    std::unique_ptr<ViewPatientProfileDialog> dialog(MyQDialog::create<ViewPatientProfileDialog>(patientId));
    dialog->show();
    QVERIFY(fixture.user().messages.isEmpty());
    // With a patient given at creation there is nothing to choose, so that part stays hidden;
    // reportWithoutPatientOffersTheChoice covers the opposite case.
    QVERIFY(!child<QWidget>(dialog.get(), "patientWidget")->isVisible());
    QVERIFY(child<QPushButton>(dialog.get(), "saveButton")->isVisible());
    QVERIFY(child<QPushButton>(dialog.get(), "printButton")->isVisible());
    QTextBrowser* view = child<QTextBrowser>(dialog.get(), "patientProfileWebView");
    QVERIFY(view->toPlainText().contains(name));
    QVERIFY(view->toPlainText().contains(allergyName));

    // An older file of that name is replaced; the suffix is added.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("profile.pdf"));
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Three bytes that are no PDF. If the save left them in place, pdftotext would find no text
    // and the checks below would fail.
    old.write("old");
    old.close();
    fixture.user().answerFileDialog(folder.filePath(QStringLiteral("profile")));
    click(dialog.get(), "saveButton");
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::reportSaved));
    const QString text = pdfText(pdf);
    // Prints the extracted text on failure, which tells a failed extraction from a report without
    // the name.
    QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY(text.contains(problemName));
    QVERIFY(text.contains(medicineName));
    QVERIFY2(text.contains(allergyName), qPrintable(text));

    // A cancelled save dialog writes nothing and says nothing.
    fixture.user().answerFileDialog(std::nullopt);
    click(dialog.get(), "saveButton");
    QCOMPARE(fixture.user().messages.size(), 1);

    fixture.user().answerPrintDialog(false);
    click(dialog.get(), "printButton");
    // Shows that the print dialog did come up; without this check a button that does nothing would
    // pass as well.
    QCOMPARE(fixture.user().printDialogParents.size(), 1);
    QCOMPARE(fixture.user().messages.size(), 1);

    // Taken while the window is open, as it is the lead to the folder checked afterwards. The
    // folder is checked, not just the page, so other files left beside it would count too.
    const QString page = view->source().toLocalFile();
    QVERIFY(QFile::exists(page));
    dialog->close();
    QVERIFY(!QFileInfo::exists(QFileInfo(page).absolutePath()));
}

// Without a patient the window starts with the choice and an empty view, and hides saving and
// printing until a patient has been taken from the chooser.
void PatientProfileWindowsTest::reportWithoutPatientOffersTheChoice()
{
    const QString name = QStringLiteral("Chosen Profile");
    storedPatient(Road::MainComputer, name);
    std::unique_ptr<ViewPatientProfileDialog> dialog(MyQDialog::create<ViewPatientProfileDialog>());
    dialog->show();
    QVERIFY(child<QWidget>(dialog.get(), "patientWidget")->isVisible());
    QVERIFY(!child<QPushButton>(dialog.get(), "saveButton")->isVisible());
    QVERIFY(!child<QPushButton>(dialog.get(), "printButton")->isVisible());
    QTextBrowser* view = child<QTextBrowser>(dialog.get(), "patientProfileWebView");
    QVERIFY(view->toPlainText().isEmpty());

    // Cancelling the chooser changes nothing.
    whenModal([](QWidget* chooser) { child<QPushButton>(chooser, "cancelButton")->click(); });
    click(dialog.get(), "choosePatientButton");
    QVERIFY(view->toPlainText().isEmpty());
    QVERIFY(!child<QPushButton>(dialog.get(), "saveButton")->isVisible());

    whenModal([name](QWidget* chooser) {
        // The typed name is meant to bring this patient to row 0, which is then made current; the
        // label checked after the click shows whether the right one was taken.
        QTest::keyClicks(child<QLineEdit>(chooser, "searchLineEdit"), name);
        QTableView* table = child<QTableView>(chooser, "patientsTableView");
        table->setCurrentIndex(table->model()->index(0, 0));
        child<QPushButton>(chooser, "okButton")->click();
    });
    click(dialog.get(), "choosePatientButton");
    QVERIFY(fixture.user().messages.isEmpty());
    QCOMPARE(child<QLabel>(dialog.get(), "selectedPatientLabel")->text(), name);
    QVERIFY(view->toPlainText().contains(name));
    QVERIFY(child<QPushButton>(dialog.get(), "saveButton")->isVisible());
    QVERIFY(child<QPushButton>(dialog.get(), "printButton")->isVisible());
}

void PatientProfileWindowsTest::patientsPageOpensTheReport_data()
{
    addRoadRows();
}

// Goes the way from the patients page to the report: search, select the row, trigger the action.
// The window that opens belongs to nobody here, so it has to be found, and later has to delete
// itself.
void PatientProfileWindowsTest::patientsPageOpensTheReport()
{
    QFETCH(Road, road);
    const QString name = QStringLiteral("Paged Profile %1").arg(QTest::currentDataTag());
    storedPatient(road, name);
    useRoad(road);
    // The main window installs the real openers; this page stands alone.
    FamilyWindowOpeners::install();
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    page->show();
    QTest::keyClicks(child<QLineEdit>(page.get(), "searchLineEdit"), name);
    // Called directly, so that the row selected next comes from the result of this search.
    page->searchButtonClicked();
    child<QTableView>(page.get(), "patientsTableView")->selectRow(0);
    QAction* viewProfile = nullptr;
    // The action is recognised by its caption in the language in use.
    for (QAction* action : page->findChildren<QAction*>()) {
        if (action->text() == Text::viewPatientProfile.value())
            viewProfile = action;
    }
    QVERIFY(viewProfile);
    viewProfile->trigger();
    QVERIFY(fixture.user().messages.isEmpty());
    ViewPatientProfileDialog* report = nullptr;
    // The page does not hand back the window it opens. Only a visible one counts, so that a closed
    // report still waiting for deletion is not picked.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<ViewPatientProfileDialog*>(window); found && found->isVisible())
            report = found;
    }
    QVERIFY(report);
    QVERIFY(child<QTextBrowser>(report, "patientProfileWebView")->toPlainText().contains(name));
    // The page's window goes when it is closed, and its files with it.
    const QString folder = QFileInfo(child<QTextBrowser>(report, "patientProfileWebView")->source().toLocalFile()).absolutePath();
    // Becomes null by itself when the window is deleted; the plain pointer must not be used after
    // that.
    const QPointer<ViewPatientProfileDialog> guard(report);
    report->close();
    // The deletion may wait for the event loop, so this check keeps the loop running and looks
    // again until a timeout. A plain QVERIFY could look too early.
    QTRY_VERIFY(guard.isNull());
    QVERIFY(!QFileInfo::exists(folder));
}

// Supplies main with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(PatientProfileWindowsTest)
#include "tst_ui_patient_profile.moc"
