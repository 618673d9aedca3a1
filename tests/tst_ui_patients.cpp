/*
 * Drives the patient windows with simulated keys and clicks and checks what they store, show,
 * refuse and print. Many tests run twice, once per road: on Road::MainComputer the data goes
 * through the data access objects, on Road::Client through roads.client in a Payload that carries
 * the credentials. The usual path is to put rows there with store(), switch with useRoad(), create
 * the window, act on its child widgets, and then compare the table model, the messages noted by
 * fixture.user() and the record read back with stored(). Stored patients outlive the test that
 * made them, so tests use names of their own and often look with stored() before adding. Page
 * sizes, window openers and the road are shared by the whole program, and cleanup() puts them back
 * after each run.
 */
#include "RoadFixture.h"
#include "TypedDates.h"
#include "UiFixture.h"
#include "WindowChild.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "database/DatabaseCredentials.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PatientVisitDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Diagnosis.h"
#include "database/model/PatientVisit.h"
#include "database/model/Preset.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "database/search/PresetSearch.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Gender.h"
#include "enumeration/TemplateType.h"
#include "enumeration/TextConstant.h"
#include "userinterface/framework/WindowOpeners.h"
#include "userinterface/patients/AddPatientDialog.h"
#include "userinterface/patients/ChoosePatientDialog.h"
#include "userinterface/patients/EditPatientDialog.h"
#include "userinterface/patients/PatientsTable.h"
#include "userinterface/patients/PatientsTableModel.h"
#include "userinterface/patients/SearchPatientDialog.h"
#include "userinterface/patients/ViewPatientsDialog.h"
#include "userinterface/profileitems/ProfileItemDialogs.h"
#include "utility/Preferences.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <memory>

// Lets QTest::addColumn and QFETCH carry an optional message key, as allergyChecks does, where an
// empty optional means that no message is expected. The macro specializes a Qt template and
// therefore stands outside the unnamed namespace that follows.
Q_DECLARE_METATYPE(std::optional<TextKey>)

namespace {

// Selects the entry whose text matches exactly, case included. The index is set on the box itself,
// so the dialog hears of the change through the same signals as for a user's choice.
void choose(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    // findText() gives -1 for an unknown text, and setting that index would merely clear the box,
    // so the test would go on with no choice made. qFatal() ends the program here, because a
    // QVERIFY inside a helper would return from the helper alone and not from the test.
    if (index < 0)
        qFatal("no entry %s", qPrintable(text));
    box->setCurrentIndex(index);
}

// The patient dialog's fields: name, gender, e-mail, identification number,
// mobile, telephone.
void fill(QWidget* dialog, const QString& name, const QString& gender, const QString& email = QString(),
          const QString& identificationCard = QString(), const QString& mobile = QString(),
          const QString& telephone = QString())
{
    // The keys are added to what the field already holds. An argument left at its default types
    // nothing, so that field stays as the dialog set it up.
    QTest::keyClicks(child<QLineEdit>(dialog, "nameLineEdit"), name);
    // An empty gender leaves the combo box untouched, which is how rejectionsKeepTheDialogOpen
    // gets a patient without a gender.
    if (!gender.isEmpty())
        choose(child<QComboBox>(dialog, "genderComboBox"), gender);
    QTest::keyClicks(child<QLineEdit>(dialog, "emailLineEdit"), email);
    QTest::keyClicks(child<QLineEdit>(dialog, "identificationCardLineEdit"), identificationCard);
    QTest::keyClicks(child<QLineEdit>(dialog, "mobileLineEdit"), mobile);
    QTest::keyClicks(child<QLineEdit>(dialog, "telephoneLineEdit"), telephone);
}

using TypedDates::typeKeys;

// Runs the action once the next modal window is up (the item dialogs run
// with exec), then closes nothing itself.
void whenModal(const std::function<void(QWidget*)>& action)
{
    // Has to be called before the click that opens the dialog: that click does not return while
    // exec() runs, and the timer fires inside exec()'s own event loop. The action must close the
    // dialog, otherwise exec() never ends and the test hangs. It is captured by value because the
    // timer fires after this function has returned, and it fires once, so each opening needs its
    // own call.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer fires in whichever event loop turns next. If the click opened no modal window,
        // the program stops with a clear text instead of handing a null pointer to the action.
        if (modal == nullptr)
            qFatal("no modal window");
        action(modal);
    });
}

// A stored preset of the type, in the cache the dialogs offer.
std::shared_ptr<Preset> cachedPreset(PresetType type, const std::shared_ptr<PresetList>& cache, const QString& name)
{
    // The cache is searched first, by name alone, so rows and tests that ask for the same name
    // share one preset and do not save it again. The type matters only when a new preset is made.
    for (const std::shared_ptr<Preset>& preset : *cache) {
        if (preset->name == name)
            return preset;
    }
    auto preset = std::make_shared<Preset>();
    preset->name = name;
    preset->presetType = value(type);
    // Saving comes before the append because save() fills in presetId, which the tests compare
    // with the key that a dialog stored.
    PresetDAO::instance()->save(*preset);
    // The cache is a shared list, so appending here makes the entry available to dialogs created
    // afterwards. A dialog that already stands open is not told.
    cache->append(preset);
    return preset;
}

// Builds the smallest patient that the add dialog would accept, since a missing name and a missing
// gender are both refused there. Nothing is stored yet: callers add what else they need and pass
// the result to store().
Patient patientNamed(const QString& name, Gender gender)
{
    Patient patient;
    patient.name = name;
    patient.gender = value(gender);
    return patient;
}

// The first call stores the preset, and later calls find the same object in the cache, so its
// presetId can be compared across steps of a test.
std::shared_ptr<Preset> medicalProblemPreset()
{
    return cachedPreset(PresetType::MEDICAL_PROBLEM, ApplicationState::medicalProblems(), QStringLiteral("Asthma"));
}

// Types the name into the add-preset dialog and confirms.
void addPresetThere(QWidget* dialog, const QString& name)
{
    // Meant to run as the action of whenModal(): the click on the OK button ends the nested
    // exec(), and control returns to the line that opened the dialog.
    QTest::keyClicks(child<QLineEdit>(dialog, "presetLineEdit"), name);
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
}

// The client's way to the stand-in that notes what the patient searches ask
// for and receive, and can hold the answer to one text back for a while
// (on the thread that asked), as a busy main computer would.
class RecordingServiceClient final : public WebServiceClient {
public:
    // One answered call. A text that is empty stands for a search without a name or number
    // criterion, and a limit that is empty for a search that asked for no limit.
    struct Request {
        QString text; // nameContains, or the number criterion
        std::optional<int> limit;
        // The number of patients in the answer, which clientPageShowsTheMainComputersRowsInOrder
        // adds up to see what the paging cost.
        int answered = 0;
    };

    // How long the answer to a text and a limit is held back, in ms.
    using Delay = std::function<int(const QString& text, std::optional<int> limit)>;

    RecordingServiceClient(const WebServiceClient& real, Delay delay = Delay())
        : WebServiceClient(std::make_shared<const RestClient>(real.baseAddress(), real.timeoutInMilliseconds())),
          delay(std::move(delay))
    {
    }

    // The call names the base class explicitly; without that it would come back to this override
    // and never end. Both overrides pass through recorded(), so their requests stand in one common
    // list.
    QList<std::shared_ptr<Patient>> searchPatients(const Payload& payload) override
    {
        return recorded(payload, [&] { return WebServiceClient::searchPatients(payload); });
    }

    QList<std::shared_ptr<Patient>> findPatientForSelection(const Payload& payload) override
    {
        return recorded(payload, [&] { return WebServiceClient::findPatientForSelection(payload); });
    }

    // Requests may be made on worker threads while the test reads the list on its own thread. The
    // copy returned is made before the lock is released, so callers can walk through it without
    // locking.
    QList<Request> requests() const
    {
        QMutexLocker lock(&mutex);
        return made;
    }

    // Takes its snapshot through requests() and does not lock here, since QMutex is not recursive
    // and a second lock on the same thread would block for good.
    QStringList texts() const
    {
        QStringList texts;
        for (const Request& request : requests())
            texts.append(request.text);
        return texts;
    }

private:
    // Waits, asks, then notes the request. A request therefore appears in the list only once its
    // answer has come, and the list is in the order of the answers. If the call throws, nothing is
    // noted. The payload must carry a patientSearch, as it is dereferenced without a check.
    template <typename Call>
    QList<std::shared_ptr<Patient>> recorded(const Payload& payload, const Call& call)
    {
        const PatientSearch& search = *payload.patientSearch;
        // A name criterion wins over a number criterion. With neither the text is empty, which is
        // how the chooser's first list of everyone appears in supersededChooserAnswerIsDropped.
        const QString text = search.nameContains.value_or(search.identificationCardOrTelephoneOrMobileContains.value_or(QString()));
        // The wait happens on the requesting thread and before the mutex is taken, so the test can
        // still read the list and other requests can finish meanwhile.
        if (delay)
            QThread::msleep(static_cast<unsigned long>(delay(text, search.limit)));
        const QList<std::shared_ptr<Patient>> answer = call();
        // The lock covers the append alone. Held during the call, it would make one slow answer
        // block all the others, and the tests about overlapping answers would no longer overlap.
        QMutexLocker lock(&mutex);
        made.append(Request{text, search.limit, static_cast<int>(answer.size())});
        return answer;
    }

    // Called without the lock and possibly from several threads at once, so a function passed in
    // should depend on its arguments alone, as the two in this file do.
    Delay delay;
    // Mutable so that the const requests() can lock it. It guards made.
    mutable QMutex mutex;
    QList<Request> made;
};

// The keys of the table's rows, in order.
QList<std::optional<qint64>> keysShown(const QAbstractItemModel* model)
{
    // Covers the rows loaded so far, not the whole list, because size() grows with each
    // fetchMore(). A model of another kind, or a null pointer, gives an empty list. The records
    // are cast to Patient unchecked, so the model must be one of a patient table.
    QList<std::optional<qint64>> keys;
    const auto* table = dynamic_cast<const MyQAbstractTableModel*>(model);
    for (int row = 0; table && row < table->size(); ++row)
        keys.append(std::static_pointer_cast<Patient>(table->record(row))->patientId);
    return keys;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data builds the rows for the test of the same name, and init() and cleanup() run around each
// row, not just around each test. Since the stored patients are shared, a test moved to another
// place meets a different number of them.
class PatientWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void searchRules_data();
    void searchRules();
    void aPastedTextAsLongAsTheFieldTakesFindsWhatHoldsIt_data();
    void aPastedTextAsLongAsTheFieldTakesFindsWhatHoldsIt();
    void lazyModelReachesEveryPatientInOrder();
    void clientPageShowsTheMainComputersRowsInOrder_data();
    void clientPageShowsTheMainComputersRowsInOrder();
    void clientPageKeepsItsRowsWhenTheListChanges();
    void supersededChooserAnswerIsDropped();
    void chooserAnswerWaitsForAPageUnderWay();
    void minimalPatientIsStoredAndCurrent_data();
    void minimalPatientIsStoredAndCurrent();
    void rejectionsKeepTheDialogOpen_data();
    void rejectionsKeepTheDialogOpen();
    void itemsAddedAndRemovedBeforeSaving();
    void aBirthDateTypedIntoTheEmptyFieldIsStored_data();
    void aBirthDateTypedIntoTheEmptyFieldIsStored();
    void aBirthDateTheMonthLacksIsRefused_data();
    void aBirthDateTheMonthLacksIsRefused();
    void tabLeavesTheBirthDateField_data();
    void tabLeavesTheBirthDateField();
    void addNewCityIsSelectedAndStored();
    void noteTemplatesAppendParagraphs();
    void retryAfterRolledBackSaveStoresEverything();
    void editWithRemovedAllergy_data();
    void editWithRemovedAllergy();
    void editOfMissingPatientShowsMessage();
    void editKeepsACityThisComputerHasNotCached_data();
    void editKeepsACityThisComputerHasNotCached();
    void itemEditChangesOnlyOnSuccess();
    void allergyChecks_data();
    void allergyChecks();
    void addItemDialogOffersNewPresetAndHidesEndDate();
    void typedMedicationNamingNoEntryIsNoMedication();
    void chooserHandsBackTheCurrentPatient_data();
    void chooserHandsBackTheCurrentPatient();
    void reportSavesPdfAndCancelledPrintPrintsNothing_data();
    void reportSavesPdfAndCancelledPrintPrintsNothing();
    void reportShowsEachRowOnce_data();
    void reportShowsEachRowOnce();
    void toolBarWaitsForACurrentRowAndHighlightShowsOnce();
    void theReportButtonIsReachedWithTabAndRunsOnReturn();

private:
    void useRoad(Road road);
    // Stores a patient on the road's computer.
    void store(Road road, Patient patient);
    // The number of patients on that computer, taken before and after a refused save to show that
    // nothing was added.
    qint64 count(Road road);
    QList<std::shared_ptr<Patient>> all(Road road);
    // Null when no patient has exactly this name. The guards that store a patient only once rely
    // on that.
    std::shared_ptr<Patient> stored(Road road, const QString& name);
    // Clicks the page's add button and returns the dialog that it opened. The caller does not own
    // the dialog and must not delete it.
    AddPatientDialog* openAddDialog(SearchPatientDialog* page);

    // Declared before roads and started before it. Members are destroyed in reverse order, so it
    // also outlives roads.
    UiFixture fixture;
    RoadFixture roads;
};

void PatientWindowsTest::initTestCase()
{
    // QVERIFY returns at the first failure, so the roads are not started when the user interface
    // fixture is not up, and Qt Test then runs none of the tests.
    QVERIFY(fixture.start());
    QVERIFY(roads.start());
}

void PatientWindowsTest::init()
{
    // Clears what the user was shown before, so that a test can expect a message count of exactly
    // one from its own actions.
    fixture.resetUser();
    useRoad(Road::MainComputer);
}

void PatientWindowsTest::cleanup()
{
    // Runs after a failed test too, where a QVERIFY returned early and skipped the rest of the
    // body. The dialogs go first, while the road they were working on is still in place.
    RoadFixture::deleteDialogs();
    // The page sizes are static and would otherwise reach later tests: the size of 2 set by
    // chooserAnswerWaitsForAPageUnderWay would change how many rows every later chooser loads at
    // first.
    SearchPatientDialog::pageSize(PatientsTableModel::defaultPageSize);
    ChoosePatientDialog::pageSize(PatientsTableModel::defaultPageSize);
    // current() hands out a reference, so this assignment drops whatever openers a test or a page
    // put there.
    WindowOpeners::current() = WindowOpeners::Openers();
    useRoad(Road::MainComputer);
}

void PatientWindowsTest::cleanupTestCase()
{
    // Stops in the reverse order of initTestCase(), because the roads were started on top of the
    // running fixture.
    roads.stop();
    fixture.stop();
}

void PatientWindowsTest::useRoad(Road road)
{
    roads.use(road);
}

// Takes the patient by value, so the key that saving fills in stays in the copy. Callers that need
// the key read the patient back with stored().
void PatientWindowsTest::store(Road road, Patient patient)
{
    if (road == Road::MainComputer) {
        PatientDAO::instance()->save(patient);
        return;
    }
    // A copy of the credentials payload, so the patient put into it does not remain in the one
    // that the next request starts from.
    Payload envelope = roads.credentials;
    envelope.patient = std::make_shared<Patient>(patient);
    roads.client->addPatient(envelope);
}

QList<std::shared_ptr<Patient>> PatientWindowsTest::all(Road road)
{
    // Reads the whole practice, newest first and without a limit. The three item searches are
    // attached without criteria; tests such as itemsAddedAndRemovedBeforeSaving read the item
    // lists of the patients returned here.
    PatientSearch search;
    search.orderByCreationDateDescending = true;
    search.medicalProblemSearch = std::make_shared<MedicalProblemSearch>();
    search.medicationSearch = std::make_shared<MedicationSearch>();
    search.allergySearch = std::make_shared<AllergySearch>();
    if (road == Road::MainComputer)
        return PatientDAO::instance()->find(&search);
    Payload envelope = roads.credentials;
    envelope.patientSearch = std::make_shared<PatientSearch>(search);
    return roads.client->searchPatients(envelope);
}

qint64 PatientWindowsTest::count(Road road)
{
    // Loads every patient to count them, so the figure comes by the same way as the records that
    // stored() finds.
    return all(road).size();
}

std::shared_ptr<Patient> PatientWindowsTest::stored(Road road, const QString& name)
{
    // The list is newest first, so if a name occurs twice the newer patient is returned. The
    // comparison is exact, and a name stored with surrounding spaces would not be found.
    for (const std::shared_ptr<Patient>& patient : all(road)) {
        if (patient->name == name)
            return patient;
    }
    return nullptr;
}

AddPatientDialog* PatientWindowsTest::openAddDialog(SearchPatientDialog* page)
{
    QTest::mouseClick(child<QPushButton>(page, "addPatientButton"), Qt::LeftButton);
    // The button hands nothing back, so the dialog is looked up among the top-level windows. The
    // visibility check skips dialogs that were closed but not yet deleted.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<AddPatientDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    qFatal("no add-patient dialog");
}

// The expected names are in the order of the list, newest first: Two is dated 2 January 2020 and
// One the day before, so a search that finds both gives Two and then One.
void PatientWindowsTest::searchRules_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* prefix = road == Road::MainComputer ? "main" : "client";
        QTest::addRow("%s: lower-case name", prefix) << road << "search rule" << QStringList{"Search Rule Two", "Search Rule One"};
        QTest::addRow("%s: digits of a telephone", prefix) << road << "0223344" << QStringList{"Search Rule One"};
        // The digits may stand anywhere in the number: 2999 is the end of 12999.
        QTest::addRow("%s: digits of an identification number", prefix) << road << "2999" << QStringList{"Search Rule Two"};
        // A single digit sends the whole text to the number fields. None of them holds "Search
        // Rule 1", so the table is empty although two names begin almost like it.
        QTest::addRow("%s: a name with a digit searches numbers", prefix) << road << "Search Rule 1" << QStringList();
        // The two characters are the Arabic-Indic one and two. Taken as the digits 12 they would
        // find the identification number 12999, so the empty result shows that they were looked
        // for in the names.
        QTest::addRow("%s: Arabic-Indic digits search names", prefix) << road << "\u0661\u0662" << QStringList();
    }
}

void PatientWindowsTest::searchRules()
{
    QFETCH(Road, road);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // The rows of one road work on the same practice, so the pair is stored by the first row and
    // found by the others. Looking for One is enough because the two are stored together.
    if (!stored(road, QStringLiteral("Search Rule One"))) {
        Patient one = patientNamed(QStringLiteral("Search Rule One"), Gender::MALE);
        one.telephone = QStringLiteral("0223344");
        // Fixed dates, a day apart, settle which of the two comes first.
        one.creationDate = QDateTime(QDate(2020, 1, 1), QTime(8, 0));
        store(road, one);
        Patient two = patientNamed(QStringLiteral("Search Rule Two"), Gender::FEMALE);
        two.identificationCard = QStringLiteral("12999");
        two.creationDate = QDateTime(QDate(2020, 1, 2), QTime(8, 0));
        store(road, two);
    }
    useRoad(road);
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    child<QLineEdit>(page.get(), "searchLineEdit")->setText(text);
    QTest::keyClick(child<QLineEdit>(page.get(), "searchLineEdit"), Qt::Key_Return);
    // Checked before the rows, because an empty table could also come from a search that failed
    // with a message, and two of the rows expect an empty table.
    QVERIFY(fixture.user().messages.isEmpty());
    const QAbstractItemModel* model = child<QTableView>(page.get(), "patientsTableView")->model();
    QStringList found;
    for (int row = 0; row < model->rowCount(); ++row)
        found.append(model->index(row, 0).data().toString());
    QCOMPARE(found, names);

    // The empty search lists every patient, newest first.
    child<QLineEdit>(page.get(), "searchLineEdit")->clear();
    page->searchButtonClicked();
    // Asked of the view again, so the check does not depend on the second search keeping the model
    // of the first.
    QAbstractItemModel* everyone = child<QTableView>(page.get(), "patientsTableView")->model();
    // rowCount() covers just the pages read so far, so the pages are read to the end before the
    // total is compared with the stored patients.
    while (everyone->canFetchMore(QModelIndex()))
        everyone->fetchMore(QModelIndex());
    QCOMPARE(everyone->rowCount(), static_cast<int>(count(road)));
}

void PatientWindowsTest::aPastedTextAsLongAsTheFieldTakesFindsWhatHoldsIt_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("unit");
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* prefix = road == Road::MainComputer ? "main" : "client";
        // With this unit the text is one long word. With the next one it holds spaces, and the cut
        // at the field's length can fall anywhere in the phrase.
        QTest::addRow("%s: one letter repeated", prefix) << road << QStringLiteral("w");
        QTest::addRow("%s: words repeated", prefix) << road << QStringLiteral("Pasted Word ");
    }
}

// The field keeps as much of a pasted text as it takes, and the search of
// all of it finds exactly the patients whose names hold it.
void PatientWindowsTest::aPastedTextAsLongAsTheFieldTakesFindsWhatHoldsIt()
{
    QFETCH(Road, road);
    QFETCH(QString, unit);
    // Asks a plain line edit for its default limit instead of writing the number down. The later
    // comparison of the pasted text then also shows that the dialog's field keeps that limit.
    auto* probe = new QLineEdit();
    const int fieldLength = probe->maxLength();
    delete probe;
    // Adds whole units and cuts the rest, so a shorter result is the beginning of any longer one.
    // That is why the name made with fieldLength + 10 holds the searched text, while the one made
    // with fieldLength - 10 is too short to do so.
    const auto repeated = [&](qsizetype length) {
        QString text;
        while (text.size() < length)
            text += unit;
        return text.left(length);
    };
    // Each row its own unit: none of the others' names holds its text.
    store(road, patientNamed(QStringLiteral("Holder ") + repeated(fieldLength + 10) + QStringLiteral(" Long"),
                             Gender::MALE));
    store(road, patientNamed(QStringLiteral("Short ") + repeated(fieldLength - 10), Gender::FEMALE));
    // Shares the unit with the search but holds it just once, so it would turn up if the search
    // were cut to its first few characters.
    store(road, patientNamed(unit + QStringLiteral(" Ordinary"), Gender::MALE));
    useRoad(road);
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    auto* line = child<QLineEdit>(page.get(), "searchLineEdit");
    // Twice as long as the field takes, so the paste has to be cut, and in upper case although the
    // names are not, so the match must also ignore case.
    QApplication::clipboard()->setText(repeated(2 * fieldLength).toUpper());
    line->setFocus();
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(line->text(), repeated(fieldLength).toUpper());
    QTest::keyClick(line, Qt::Key_Return);
    QVERIFY(fixture.user().messages.isEmpty());
    const QAbstractItemModel* model = child<QTableView>(page.get(), "patientsTableView")->model();
    // Exactly one: the short and the ordinary patient would come in as well if a part of the text
    // were enough.
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(model->index(0, 0).data().toString().startsWith(QStringLiteral("Holder ") + unit));
}

void PatientWindowsTest::lazyModelReachesEveryPatientInOrder()
{
    // A practice with ties on the creation date and patients without one.
    const std::shared_ptr<PatientDAO> dao = PatientDAO::instance();
    // Dividing by 3 gives groups of three the same minute: patients 0, 1 and 2 are dated 00:00,
    // patients 3, 4 and 5 are dated 00:01. Pages that end inside such a group must neither skip
    // nor repeat one of its members.
    for (int index = 0; index < 230; ++index) {
        Patient patient;
        patient.name = QStringLiteral("Generated %1").arg(index);
        patient.gender = value(index % 2 ? Gender::MALE : Gender::FEMALE);
        patient.creationDate = QDateTime(QDate(2019, 1, 1), QTime(0, 0)).addSecs(60 * (index / 3));
        dao->save(patient);
        // Takes the date away from numbers 0, 17, 34 and so on up to 221, which makes 14 patients
        // without one. The date is removed by a change after the save.
        if (index % 17 == 0) {
            patient.creationDate = std::nullopt;
            dao->change(patient);
        }
    }
    PatientSearch whole;
    whole.orderByCreationDateDescending = true;
    // The order that the pages have to reproduce, read in one piece without a limit, including the
    // order inside the ties and among the undated patients.
    const QList<std::shared_ptr<Patient>> expected = dao->find(&whole);

    // Size 1 makes a page end within every tie. Size 7 is no multiple of three, so its pages end
    // at changing places within the groups. Size 1000 is far above the 230 stored here, and the
    // smaller ones need many reads.
    for (const int pageSize : {1, 7, 50, 1000}) {
        int reads = 0;
        PatientsTableModel model(
            PatientSearch(),
            [&](PatientSearch& page) {
                // The count starts afresh for each page size, because the limit checked below
                // depends on it.
                ++reads;
                return dao->find(&page);
            },
            TableColumns{{QStringLiteral("name"), TextKey::name}}, pageSize);
        // The first page is there as soon as the model is built, without a call of fetchMore().
        // When the list is shorter than a page, the model holds the whole of it.
        QCOMPARE(model.size(), std::min(pageSize, static_cast<int>(expected.size())));
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.size(), expected.size());
        for (int row = 0; row < model.size(); ++row)
            QCOMPARE(std::static_pointer_cast<Patient>(model.record(row))->patientId, expected.at(row)->patientId);
        // Every read but the last two (the end of the dated part and of the
        // undated one) is a full page.
        QVERIFY2(reads <= static_cast<int>(expected.size()) / pageSize + 3, qPrintable(QString::number(reads)));
    }
}

void PatientWindowsTest::clientPageShowsTheMainComputersRowsInOrder_data()
{
    // The null text lists everyone, the second is matched against the names without regard to
    // case, and the third consists of digits and is looked for in the numbers, here the mobiles.
    QTest::addColumn<QString>("text");
    QTest::newRow("every patient") << QString();
    QTest::newRow("a name") << QStringLiteral("paged");
    QTest::newRow("digits") << QStringLiteral("0771");
}

void PatientWindowsTest::clientPageShowsTheMainComputersRowsInOrder()
{
    QFETCH(QString, text);
    if (!stored(Road::Client, QStringLiteral("Paged Patient 0"))) {
        // Stored through the service: the stand-in gives the creation times,
        // so many share one.
        for (int index = 0; index < 45; ++index) {
            Patient patient = patientNamed(QStringLiteral("Paged Patient %1").arg(index), Gender::FEMALE);
            // The index is padded to four digits, so patient 5 gets 07710005 and patient 44 gets
            // 07710044. The numbers have to differ because a number that another patient has is
            // refused.
            patient.mobile = QStringLiteral("0771%1").arg(index, 4, 10, QLatin1Char('0'));
            store(Road::Client, patient);
        }
    }
    // What the main computer's own page shows over the same practice.
    const std::shared_ptr<PatientDAO> standInPatients =
        DataAccessObject::instanceOf<PatientDAO>(roads.standIn().container());
    const int pageRows = 7;
    PatientsTableModel mainComputerPage(
        Utilities::patientSearchFor(text), [&](PatientSearch& page) { return standInPatients->find(&page); },
        TableColumns{{QStringLiteral("name"), TextKey::name}}, pageRows);
    while (mainComputerPage.canFetchMore())
        mainComputerPage.fetchMore();
    const QList<std::optional<qint64>> expected = keysShown(&mainComputerPage);
    // Guards the test itself: with fewer rows the doubling of the requests checked at the end
    // would hardly show.
    QVERIFY(expected.size() > 4 * pageRows);

    useRoad(Road::Client);
    // Put in place after useRoad(), so whatever client the switch sets does not replace it, and
    // before the page exists, so no request of the page is missed.
    const auto client = std::make_shared<RecordingServiceClient>(*roads.client);
    ApplicationUtilities::serviceClient(client);
    // Static, and set before the page is created; cleanup() restores the default.
    SearchPatientDialog::pageSize(pageRows);
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    child<QLineEdit>(page.get(), "searchLineEdit")->setText(text);
    QTest::keyClick(child<QLineEdit>(page.get(), "searchLineEdit"), Qt::Key_Return);
    QVERIFY(fixture.user().messages.isEmpty());
    QAbstractItemModel* model = child<QTableView>(page.get(), "patientsTableView")->model();
    QCOMPARE(keysShown(model), expected.mid(0, pageRows));
    // One request in all: creating the page sent none, and the search sent one for exactly a page
    // of rows.
    QCOMPARE(client->requests().size(), 1);
    QCOMPARE(client->requests().first().limit, std::optional<int>(pageRows));

    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QVERIFY(fixture.user().messages.isEmpty());
    QCOMPARE(keysShown(model), expected);
    // Each request asks for twice as many as the one before, so the whole
    // list costs less than four times its rows.
    int sent = 0;
    std::optional<int> previous;
    for (const RecordingServiceClient::Request& request : client->requests()) {
        // The first request has none before it to compare with.
        if (previous)
            QCOMPARE(request.limit, std::optional<int>(2 * *previous));
        previous = request.limit;
        sent += request.answered;
    }
    QVERIFY2(sent < 4 * expected.size(), qPrintable(QString::number(sent)));
}

void PatientWindowsTest::clientPageKeepsItsRowsWhenTheListChanges()
{
    // Checked one by one, so a patient that is already there is not stored a second time.
    for (int index = 0; index < 12; ++index) {
        if (!stored(Road::Client, QStringLiteral("Changing List %1").arg(index)))
            store(Road::Client, patientNamed(QStringLiteral("Changing List %1").arg(index), Gender::MALE));
    }
    useRoad(Road::Client);
    // Four of the twelve are shown at first, which leaves eight to be read after the list has
    // changed.
    SearchPatientDialog::pageSize(4);
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    child<QLineEdit>(page.get(), "searchLineEdit")->setText(QStringLiteral("changing list"));
    page->searchButtonClicked();
    QAbstractItemModel* model = child<QTableView>(page.get(), "patientsTableView")->model();
    const QList<std::optional<qint64>> first = keysShown(model);
    QCOMPARE(first.size(), 4);

    // Meanwhile the main computer gains a patient ahead of them all and
    // loses the last one shown.
    store(Road::Client, patientNamed(QStringLiteral("Changing List new"), Gender::MALE));
    const std::shared_ptr<PatientDAO> standInPatients =
        DataAccessObject::instanceOf<PatientDAO>(roads.standIn().container());
    // Row 3 is the fourth and last row shown. Its removal moves the later patients up by one while
    // the new patient moves them down by one, so a page that went on by mere position could repeat
    // or miss one.
    standInPatients->remove(*std::static_pointer_cast<Patient>(
        dynamic_cast<MyQAbstractTableModel*>(model)->record(3)));

    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    const QList<std::optional<qint64>> shown = keysShown(model);
    // Rows already on the screen stay as they are, even the one whose patient has since been
    // removed.
    QCOMPARE(shown.mid(0, 4), first);
    // A repeated patient makes the set smaller than the list. Rows without a key would all count
    // as -1, so two of them would be noticed as well.
    QSet<qint64> distinct;
    for (const std::optional<qint64>& key : shown)
        distinct.insert(key.value_or(-1));
    QCOMPARE(distinct.size(), shown.size());
    // Every patient that was there all along is shown once, in the order of
    // the list; the one added ahead of the rows shown is not.
    QCOMPARE(shown.size(), 12);
}

void PatientWindowsTest::supersededChooserAnswerIsDropped()
{
    // Both names hold an "l", so the answer to the first key has at least two rows and cannot be
    // mistaken for the single row of the full text.
    if (!stored(Road::Client, QStringLiteral("Latest Answer")))
        store(Road::Client, patientNamed(QStringLiteral("Latest Answer"), Gender::MALE));
    if (!stored(Road::Client, QStringLiteral("Lara Early")))
        store(Road::Client, patientNamed(QStringLiteral("Lara Early"), Gender::FEMALE));
    useRoad(Road::Client);
    // The answer to the first key is slow to come.
    const auto client = std::make_shared<RecordingServiceClient>(
        *roads.client, [](const QString& text, std::optional<int>) { return text == QLatin1String("l") ? 600 : 0; });
    // The client must be in place before the chooser is created, because the chooser asks for its
    // first list on its own and that request is expected in the record.
    ApplicationUtilities::serviceClient(client);
    QList<std::shared_ptr<Patient>> chosen;
    std::unique_ptr<ChoosePatientDialog> dialog(MyQDialog::create<ChoosePatientDialog>(chosen));
    dialog->show();
    QTableView* table = child<QTableView>(dialog.get(), "patientsTableView");
    // Waits for the list of everyone before any key is typed. Otherwise the first key could
    // overtake it, and the texts compared below would differ.
    QTRY_VERIFY(table->model() != nullptr && table->model()->rowCount() > 0);

    // The keys typed while the answer to the first is under way send no
    // request of their own: the latest text follows that answer.
    QTest::keyClicks(child<QLineEdit>(dialog.get(), "searchLineEdit"), QStringLiteral("latest answer"));
    // The texts between, such as "la" and "lat", must not appear. Requests are noted when
    // answered, so the "l" turns up only after its 600 ms, and the comparison is repeated until
    // then.
    QTRY_COMPARE(client->texts(), (QStringList{QString(), QStringLiteral("l"), QStringLiteral("latest answer")}));
    QTRY_COMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("Latest Answer"));
    // The answer to "l" (which holds Lara too) came, and was never shown.
    QTest::qWait(50);
    // The same count again after a short wait, in case the old answer reaches the table late.
    QCOMPARE(table->model()->rowCount(), 1);
    QVERIFY(fixture.user().messages.isEmpty());
}

void PatientWindowsTest::chooserAnswerWaitsForAPageUnderWay()
{
    // Six patients with a page size of 2, so there is a further page to be read both in the list
    // of everyone and in the list found by the text.
    for (int index = 0; index < 6; ++index) {
        if (!stored(Road::Client, QStringLiteral("Scrolled Past %1").arg(index)))
            store(Road::Client, patientNamed(QStringLiteral("Scrolled Past %1").arg(index), Gender::MALE));
    }
    useRoad(Road::Client);
    // The second page of the list is slow to come, and so is the answer to
    // the text typed just before the user scrolled to the end.
    const auto client = std::make_shared<RecordingServiceClient>(
        *roads.client, [](const QString& text, std::optional<int> limit) {
            // Tested first, so this text waits 100 ms whatever its limit. Other searches wait 600
            // ms once they ask for more than the first two rows, which puts the quicker answer
            // inside the slower read.
            if (text == QLatin1String("scrolled"))
                return 100;
            return limit && *limit > 2 ? 600 : 0;
        });
    ApplicationUtilities::serviceClient(client);
    // Set before the chooser is created: the first request then has a limit of 2 and is not held
    // back.
    ChoosePatientDialog::pageSize(2);
    QList<std::shared_ptr<Patient>> chosen;
    // Not shown: the view would read further pages to fill itself.
    std::unique_ptr<ChoosePatientDialog> dialog(MyQDialog::create<ChoosePatientDialog>(chosen));
    QTableView* table = child<QTableView>(dialog.get(), "patientsTableView");
    QTRY_VERIFY2(table->model() != nullptr && table->model()->rowCount() == 2,
                 qPrintable(QStringLiteral("%1 rows, %2 messages, requests %3")
                                .arg(table->model() ? table->model()->rowCount() : -1)
                                .arg(fixture.user().messages.size())
                                .arg(client->texts().join(QLatin1Char('|')))));
    // A QPointer turns null when the model is deleted, so the test can tell a model that was
    // merely replaced from one that is gone.
    QPointer<QAbstractItemModel> everyone = table->model();

    auto* line = child<QLineEdit>(dialog.get(), "searchLineEdit");
    // The last letter comes as a real key press, because setText() does not emit textEdited as
    // typing does. From then on the 100 ms of the answer to the full text are running.
    line->setText(QStringLiteral("scrolle"));
    QTest::keyClick(line, Qt::Key_D);
    // The answer to "scrolled" comes while the old list reads its page: it
    // takes the table only once that read is over.
    everyone->fetchMore(QModelIndex());
    // fetchMore() took about 600 ms, and the other answer was ready in the meantime. Had the table
    // dropped and deleted the old model then, the read would have come back into a destroyed
    // object. It is still alive, and its page has arrived: two rows have become four.
    QVERIFY(!everyone.isNull());
    QCOMPARE(everyone->rowCount(), 4);
    QTRY_VERIFY(table->model() != everyone.data() && table->model()->rowCount() == 2);
    QCOMPARE(table->model()->index(0, 0).data().toString().left(13), QStringLiteral("Scrolled Past"));
    // Once replaced, the old model must be deleted and not pile up with each search. The check is
    // repeated because that may take a pass of the event loop.
    QTRY_VERIFY(everyone.isNull());
    QVERIFY(fixture.user().messages.isEmpty());
}

void PatientWindowsTest::minimalPatientIsStoredAndCurrent_data()
{
    // Three other _data slots call this one: those of editWithRemovedAllergy,
    // chooserHandsBackTheCurrentPatient and reportSavesPdfAndCancelledPrintPrintsNothing. A column
    // or row added here reaches them too.
    addRoadRows();
}

void PatientWindowsTest::minimalPatientIsStoredAndCurrent()
{
    QFETCH(Road, road);
    useRoad(road);
    // The page stays open behind the dialog, because the second half of the test looks at what the
    // page does with the new patient.
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    AddPatientDialog* dialog = openAddDialog(page.get());
    const QString name = road == Road::MainComputer ? QStringLiteral("Ali") : QStringLiteral("Ali Client");
    // The spaces around the name must be gone when it is saved: stored() compares exactly and
    // looks for the name without them.
    fill(dialog, QStringLiteral("  ") + name + QStringLiteral("  "), Text::male.value());
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);

    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientAdded));
    QVERIFY(!dialog->isVisible());
    const std::shared_ptr<Patient> patient = stored(road, name);
    QVERIFY(patient);
    QCOMPARE(patient->gender, value(Gender::MALE));
    QTableView* table = child<QTableView>(page.get(), "patientsTableView");
    // After the save the page shows the new patient in the first row and makes that row current,
    // which in turn enables the tool bar that needs a current patient.
    QCOMPARE(table->currentIndex().row(), 0);
    QCOMPARE(table->model()->index(0, 0).data().toString(), name);
    QVERIFY(child<QWidget>(page.get(), "optionsToolBar")->isEnabled());
}

void PatientWindowsTest::rejectionsKeepTheDialogOpen_data()
{
    // Each row has a single thing wrong with it, so the expected message does not depend on the
    // order in which the dialog checks its fields. The gender column says whether a gender is
    // chosen at all.
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("gender");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("identificationCard");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<TextKey>("message");
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* prefix = road == Road::MainComputer ? "main" : "client";
        if (road == Road::MainComputer)
            QTest::addRow("%s: no name", prefix) << road << "   " << true << "" << "" << "" << TextKey::nameRequired;
        QTest::addRow("%s: no gender", prefix) << road << "New One" << false << "" << "" << "" << TextKey::genderRequired;
        QTest::addRow("%s: bad e-mail", prefix) << road << "New One" << true << "no-at-sign" << "" << ""
                                                << TextKey::emailNotValid;
        QTest::addRow("%s: duplicate name", prefix) << road << "Taken Name" << true << "" << "" << ""
                                                    << TextKey::nameAlreadyExist;
        QTest::addRow("%s: duplicate identification number", prefix)
            << road << "New One" << true << "" << "777000" << "" << TextKey::identificationCardAlreadyExist;
        // The number belongs to the other patient as a telephone and is typed here as a mobile, so
        // the check has to compare across the two fields.
        QTest::addRow("%s: mobile is another's telephone", prefix)
            << road << "New One" << true << "" << "" << "0666000" << TextKey::mobilePhoneNumberAlreadyExist;
    }
}

void PatientWindowsTest::rejectionsKeepTheDialogOpen()
{
    QFETCH(Road, road);
    QFETCH(QString, name);
    QFETCH(bool, gender);
    QFETCH(QString, email);
    QFETCH(QString, identificationCard);
    QFETCH(QString, mobile);
    QFETCH(TextKey, message);
    // This patient owns the name and the numbers that the duplicate rows run into. It is stored
    // once per road and found again by the later rows.
    if (!stored(road, QStringLiteral("Taken Name"))) {
        Patient taken = patientNamed(QStringLiteral("Taken Name"), Gender::FEMALE);
        taken.identificationCard = QStringLiteral("777000");
        taken.telephone = QStringLiteral("0666000");
        store(road, taken);
    }
    // Counted after the patient above is in, so the comparison at the end sees just what the
    // refused save would have added.
    const qint64 before = count(road);
    useRoad(road);
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    fill(dialog.get(), name, gender ? Text::female.value() : QString(), email, identificationCard, mobile);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(message));
    QVERIFY(dialog->isVisible());
    // The field still holds the text as typed. In the row with blanks as the name this also shows
    // that the dialog did not trim the field itself.
    QCOMPARE(child<QLineEdit>(dialog.get(), "nameLineEdit")->text(), name);
    QCOMPARE(count(road), before);
}

void PatientWindowsTest::aBirthDateTypedIntoTheEmptyFieldIsStored_data()
{
    // The typed text follows the order of the field's parts in the given language, and the
    // expected date is written as year, month and day.
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");
    const Language english = Language::ENGLISH;
    const Language arabic = Language::ARABIC;
    QTest::newRow("as the field shows dates") << english << QStringLiteral("2 Mar 2000") << QDate(2000, 3, 2);
    QTest::newRow("two-digit day, late month") << english << QStringLiteral("17 Nov 1985") << QDate(1985, 11, 17);
    // The Arabic field shows day, month and year: they are typed in that order.
    QTest::newRow("Arabic, with separators") << arabic << QStringLiteral("17-11-1985") << QDate(1985, 11, 17);
    // The characters spell 17-11-1985 in Arabic-Indic digits, so the row expects the same date as
    // the one before it.
    QTest::newRow("Arabic, in Arabic-Indic digits")
        << arabic << QStringLiteral("\u0661\u0667-\u0661\u0661-\u0661\u0669\u0668\u0665") << QDate(1985, 11, 17);
    // Without separators the field itself must move on after two digits: 17, then 11, then 1985.
    QTest::newRow("Arabic, without separators") << arabic << QStringLiteral("17111985") << QDate(1985, 11, 17);
    // Day and month are both small enough to be swapped: read the wrong way round this would be 4
    // March and not 3 April.
    QTest::newRow("Arabic, one-digit day and month") << arabic << QStringLiteral("3-4-1990") << QDate(1990, 4, 3);
    // Spells 25-2-2010: the separator has to end the month after a single digit, otherwise the 2
    // of the year would be taken into it.
    QTest::newRow("Arabic, one-digit month after a separator")
        << arabic << QStringLiteral("\u0662\u0665-\u0662-\u0662\u0660\u0661\u0660") << QDate(2010, 2, 25);
    // The empty field starts from today, whose year may have no 29 February.
    QTest::newRow("a leap day") << english << QStringLiteral("29 Feb 2000") << QDate(2000, 2, 29);
    QTest::newRow("Arabic, a leap day") << arabic << QStringLiteral("29-2-2000") << QDate(2000, 2, 29);
}

// The empty field shows no date to type over: the typed date is the one
// stored, typed in the order in which the field shows its parts.
void PatientWindowsTest::aBirthDateTypedIntoTheEmptyFieldIsStored()
{
    QFETCH(Language, language);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    // Set before the dialog is created, so that its date field is built for this language.
    UiFixture::useLanguage(language);
    // QVERIFY and QCOMPARE leave the test with a return when they fail, and the guard puts English
    // back then too. Declared before the dialog, it runs after the dialog has been deleted.
    const auto english = qScopeGuard([] { UiFixture::useLanguage(Language::ENGLISH); });
    // The row's tag makes the name unique; a second patient with the same name would be refused.
    const QString name = QStringLiteral("Typed Birth ") + QString::fromLatin1(QTest::currentDataTag());
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    // A widget has the keyboard focus only in an active window, and the checks of hasFocus() below
    // rely on it.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    fill(dialog.get(), name, Text::male.value());
    auto* birthDate = child<QDateEdit>(dialog.get(), "birthDateEdit");
    // The field starts out as empty, although a QDateEdit holds some date inside at all times.
    // Without this check the test might be typing over a date that was already there.
    QVERIFY(!Utilities::dateOf(birthDate));
    // Focus that arrives by Tab puts Qt's date field on its first section, which is where the
    // typed text begins.
    birthDate->setFocus(Qt::TabFocusReason);
    typeKeys(birthDate, typed);
    // The separators and the filling of the last section must not push the focus out of the field.
    QVERIFY(birthDate->hasFocus());
    QCOMPARE(birthDate->date(), expected);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QVERIFY2(fixture.user().messages.size() == 1, "no success message");
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientAdded));
    const std::shared_ptr<Patient> patient = stored(Road::MainComputer, name);
    QVERIFY(patient);
    QVERIFY(patient->birthDate);
    // Converted to local time first, because the day can differ otherwise: midnight on 17 November
    // at two hours ahead of UTC is still 16 November in UTC.
    QCOMPARE(patient->birthDate->toLocalTime().date(), expected);
}

void PatientWindowsTest::aBirthDateTheMonthLacksIsRefused_data()
{
    // There is no column for an expected date, since each of these must be refused with the same
    // message.
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("typed");
    QTest::newRow("English, 31 February") << Language::ENGLISH << QStringLiteral("31 Feb 1990");
    QTest::newRow("Arabic, 31 February") << Language::ARABIC << QStringLiteral("31-2-1990");
    QTest::newRow("Arabic, 31 April") << Language::ARABIC << QStringLiteral("31-04-1990");
    // The day passes the month; the year typed after it lacks it.
    QTest::newRow("Arabic, 29 February of a common year") << Language::ARABIC << QStringLiteral("29-2-1990");
}

// The field cannot hold the day typed and would show another one (the
// month's last): the save is refused with the birth date's message.
void PatientWindowsTest::aBirthDateTheMonthLacksIsRefused()
{
    // Types an impossible date, checks that nothing is stored and that the dialog stays, then
    // corrects the day in the same dialog and saves. The second half shows that a refusal does not
    // stick to the field.
    QFETCH(Language, language);
    QFETCH(QString, typed);
    UiFixture::useLanguage(language);
    const auto english = qScopeGuard([] { UiFixture::useLanguage(Language::ENGLISH); });
    const QString name = QStringLiteral("Refused Birth ") + QString::fromLatin1(QTest::currentDataTag());
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    fill(dialog.get(), name, Text::male.value());
    auto* birthDate = child<QDateEdit>(dialog.get(), "birthDateEdit");
    birthDate->setFocus(Qt::TabFocusReason);
    typeKeys(birthDate, typed);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::birthDateNotValid));
    QVERIFY(!stored(Road::MainComputer, name));
    QVERIFY(dialog->isVisible());
    // A day typed again that the month has is taken.
    birthDate->setFocus(Qt::TabFocusReason);
    // Selects just the day, so the keys replace it and leave the month and year as they are. Every
    // month has a 28th, so one correction serves all the rows.
    birthDate->setSelectedSection(QDateTimeEdit::DaySection);
    typeKeys(birthDate, QStringLiteral("28"));
    // Typing the new day shows no message of its own; the next one may come only from the save.
    // The list holds the refusal by now, so last() has an entry to print.
    QVERIFY2(fixture.user().messages.size() == 1, qPrintable(fixture.user().messages.last().text));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QVERIFY2(fixture.user().messages.size() == 2, qPrintable(fixture.user().messages.last().text));
    const std::shared_ptr<Patient> patient = stored(Road::MainComputer, name);
    QVERIFY(patient);
    QCOMPARE(patient->birthDate->toLocalTime().date().day(), 28);
}

void PatientWindowsTest::tabLeavesTheBirthDateField_data()
{
    // An empty field and a filled one are tried in both languages.
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("empty");
    QTest::newRow("English, empty") << Language::ENGLISH << true;
    QTest::newRow("English, with a date") << Language::ENGLISH << false;
    QTest::newRow("Arabic, empty") << Language::ARABIC << true;
    QTest::newRow("Arabic, with a date") << Language::ARABIC << false;
}

// Tab and Shift+Tab move on from the birth date as from every other field,
// whether it holds a date or not, and leave its value as it was.
void PatientWindowsTest::tabLeavesTheBirthDateField()
{
    QFETCH(Language, language);
    QFETCH(bool, empty);
    UiFixture::useLanguage(language);
    const auto english = qScopeGuard([] { UiFixture::useLanguage(Language::ENGLISH); });
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* birthDate = child<QDateEdit>(dialog.get(), "birthDateEdit");
    // Runs before the value is remembered, so in these rows the remembered value is 17 November
    // 1985 and in the others it is none.
    if (!empty)
        Utilities::showDate(birthDate, QDateTime(QDate(1985, 11, 17), QTime(0, 0)));
    const std::optional<QDateTime> before = Utilities::dateOf(birthDate);
    // The first pass presses Tab and the second Shift+Tab. The focus is set anew each time, as the
    // first pass has moved it away.
    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        birthDate->setFocus(Qt::TabFocusReason);
        QVERIFY(birthDate->hasFocus());
        QTest::keyClick(birthDate, Qt::Key_Tab, modifier);
        QVERIFY2(!birthDate->hasFocus(), modifier == Qt::NoModifier ? "Tab stayed" : "Shift+Tab stayed");
        // Compares optionals, so an empty field must still be empty: leaving it must not turn the
        // date it holds inside into an entered one.
        QCOMPARE(Utilities::dateOf(birthDate), before);
    }
}

// Works on the item table of a dialog that has not been saved. Adding and removing change the
// table alone, and the item gets its patientId when the patient is stored.
void PatientWindowsTest::itemsAddedAndRemovedBeforeSaving()
{
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    fill(dialog.get(), QStringLiteral("With Items"), Text::male.value());
    const std::shared_ptr<Preset> problem = medicalProblemPreset();
    QVERIFY(problem);
    // The same problem is added twice, and both stay as rows of their own. The action is armed
    // anew in each pass, since whenModal() serves one opening.
    for (int added = 0; added < 2; ++added) {
        whenModal([&](QWidget* modal) {
            choose(child<QComboBox>(modal, "medicalProblemComboBox"), *problem->name);
            QTest::mouseClick(child<QPushButton>(modal, "okButton"), Qt::LeftButton);
        });
        // Does not return before the item dialog is closed, so the variables that the action
        // captured by reference are still alive when it runs.
        QTest::mouseClick(child<QPushButton>(dialog.get(), "addMedicalProblemButton"), Qt::LeftButton);
    }
    // A cancelled add changes nothing.
    whenModal([](QWidget* modal) { QTest::mouseClick(child<QPushButton>(modal, "cancelButton"), Qt::LeftButton); });
    QTest::mouseClick(child<QPushButton>(dialog.get(), "addMedicalProblemButton"), Qt::LeftButton);
    QTableView* table = child<QTableView>(dialog.get(), "medicalProblemsTableView");
    QCOMPARE(table->model()->rowCount(), 2);
    // Removing needs a current row, and adding has not made one.
    QVERIFY(!child<QPushButton>(dialog.get(), "removeMedicalProblemButton")->isEnabled());
    table->setCurrentIndex(table->model()->index(1, 0));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "removeMedicalProblemButton"), Qt::LeftButton);
    QCOMPARE(table->model()->rowCount(), 1);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);

    const std::shared_ptr<Patient> patient = stored(Road::MainComputer, QStringLiteral("With Items"));
    QVERIFY(patient);
    QCOMPARE(patient->medicalProblems->size(), 1);
    QCOMPARE(patient->medicalProblems->first()->medicalProblemPresetId, problem->presetId);
    // The item was made before the patient had a key, so the save must have filled this in.
    QCOMPARE(patient->medicalProblems->first()->patientId, patient->patientId);
    QVERIFY(!patient->medicalProblems->first()->endDate);
}

void PatientWindowsTest::addNewCityIsSelectedAndStored()
{
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    fill(dialog.get(), QStringLiteral("City Dweller"), Text::female.value());
    // The last entry of the box is not a city but the one that opens the add dialog. The action
    // has to be armed before that entry is selected, because selecting it runs the dialog at once.
    QComboBox* cities = child<QComboBox>(dialog.get(), "cityComboBox");
    whenModal([](QWidget* modal) { addPresetThere(modal, QStringLiteral("New Town")); });
    cities->setCurrentIndex(cities->count() - 1);
    QCOMPARE(cities->currentText(), QStringLiteral("New Town"));
    // The new town was put in before the entry for adding, which is still the last one and can be
    // used again.
    QVERIFY(ApplicationUtilities::isAddNewEntry(cities, cities->count() - 1));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    const std::shared_ptr<Patient> patient = stored(Road::MainComputer, QStringLiteral("City Dweller"));
    QVERIFY(patient);
    QVERIFY(patient->cityPresetId);
    // The stored key is that of the newest city in the shared cache, so the add dialog saved the
    // preset and cached it before the box selected it.
    QCOMPARE(patient->cityPresetId, ApplicationState::cities()->last()->presetId);
    QCOMPARE(patient->cityDisplayName(), QStringLiteral("New Town"));
}

void PatientWindowsTest::noteTemplatesAppendParagraphs()
{
    // The template is put in the cache alone and is never saved, which is enough for the chooser
    // to offer it.
    auto greeting = std::make_shared<Template>();
    greeting->templateType = value(TemplateType::PATIENT_PROFILE);
    greeting->text = QStringLiteral("Smoker");
    PickListCaches::templates(TemplateType::PATIENT_PROFILE)->append(greeting);
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    // Selects through the selection model, as a click on the first entry would, and confirms. It
    // is passed to whenModal() twice, once per opening.
    const auto chooseFirst = [](QWidget* chooser) {
        QListView* list = child<QListView>(chooser, "templatesListView");
        list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
        QTest::mouseClick(child<QPushButton>(chooser, "okButton"), Qt::LeftButton);
    };
    QPlainTextEdit* note = child<QPlainTextEdit>(dialog.get(), "profileNotePlainTextEdit");
    whenModal(chooseFirst);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "profileNoteTemplatesButton"), Qt::LeftButton);
    const QString once = note->toPlainText();
    // Only the beginning is compared, so the test does not fix what may follow the template's
    // text. The exact text is kept and used for the second round.
    QVERIFY(once.startsWith(QStringLiteral("Smoker")));
    whenModal(chooseFirst);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "profileNoteTemplatesButton"), Qt::LeftButton);
    // The second choice goes below the first on a new line; it neither replaces the note nor runs
    // on in the same paragraph.
    QCOMPARE(note->toPlainText(), once + QStringLiteral("\n") + once);
}

void PatientWindowsTest::retryAfterRolledBackSaveStoresEverything()
{
    std::unique_ptr<AddPatientDialog> dialog(MyQDialog::create<AddPatientDialog>());
    dialog->show();
    fill(dialog.get(), QStringLiteral("Second Try"), Text::male.value());
    // The items go straight into the tables' models, past the item dialogs. Those would refuse an
    // allergy without a preset, as allergyChecks shows, and the test needs one that fails only
    // while it is being saved.
    auto* problems = dynamic_cast<MyQTableModel<MedicalProblem>*>(
        child<QTableView>(dialog.get(), "medicalProblemsTableView")->model());
    auto* allergies = dynamic_cast<MyQTableModel<Allergy>*>(child<QTableView>(dialog.get(), "allergiesTableView")->model());
    auto problem = std::make_shared<MedicalProblem>();
    problem->medicalProblemPresetId = medicalProblemPreset()->presetId;
    problems->add(problem);
    // An item that its data access refuses after the patient and the first
    // item were written: the save rolls back.
    auto refused = std::make_shared<Allergy>();
    allergies->add(refused);
    const qint64 before = count(Road::MainComputer);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(count(Road::MainComputer), before);
    // The rollback must reach the objects in memory too. A key left over from the failed save
    // would make the item look stored, or tie it to a patient that does not exist.
    QVERIFY(!problem->medicalProblemId);
    QVERIFY(!problem->patientId);

    // The same dialog is used again with the cause of the failure taken out; nothing else is typed
    // anew.
    allergies->remove(refused);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    const std::shared_ptr<Patient> patient = stored(Road::MainComputer, QStringLiteral("Second Try"));
    QVERIFY(patient);
    // The problem is stored exactly once, under the patient that the second save created.
    QCOMPARE(patient->medicalProblems->size(), 1);
    QCOMPARE(patient->medicalProblems->first()->patientId, patient->patientId);
}

void PatientWindowsTest::editWithRemovedAllergy_data()
{
    minimalPatientIsStoredAndCurrent_data();
}

void PatientWindowsTest::editWithRemovedAllergy()
{
    QFETCH(Road, road);
    const QString name = road == Road::MainComputer ? QStringLiteral("Allergic") : QStringLiteral("Allergic Client");
    Patient patient = patientNamed(name, Gender::FEMALE);
    patient.allergies = QList<std::shared_ptr<Allergy>>();
    // Both allergies have the same preset and differ in their type, so they are two records and
    // not one.
    for (const QString& type : {QStringLiteral("Food"), QStringLiteral("Environment")}) {
        auto allergy = std::make_shared<Allergy>();
        allergy->allergyPresetId = cachedPreset(PresetType::ALLERGY, ApplicationState::allergies(), QStringLiteral("Dust"))->presetId;
        allergy->allergyType = type;
        patient.allergies->append(allergy);
    }
    store(road, patient);
    // Read back for the key, which store() does not return.
    const std::shared_ptr<Patient> before = stored(road, name);
    QCOMPARE(before->allergies->size(), 2);

    useRoad(road);
    std::unique_ptr<EditPatientDialog> dialog(MyQDialog::create<EditPatientDialog>(*before->patientId));
    dialog->show();
    QCOMPARE(child<QLineEdit>(dialog.get(), "nameLineEdit")->text(), name);
    QTableView* table = child<QTableView>(dialog.get(), "allergiesTableView");
    QCOMPARE(table->model()->rowCount(), 2);
    // The remove button works on the current row, so one is set first. The address typed next
    // makes the save carry a changed field as well as a removed item.
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "removeAllergyButton"), Qt::LeftButton);
    QLineEdit* address = child<QLineEdit>(dialog.get(), "addressLineEdit");
    QTest::keyClicks(address, QStringLiteral("Nile Street"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientEdited));

    const std::shared_ptr<Patient> after = stored(road, name);
    // Read from the road's own computer, so the removal is checked in what was stored and not in
    // the dialog's table.
    QCOMPARE(after->allergies->size(), 1);
    QCOMPARE(after->address, QStringLiteral("Nile Street"));
}

void PatientWindowsTest::editOfMissingPatientShowsMessage()
{
    // Creating the dialog inside operation() turns the missing patient into a message for the
    // user. The delete covers the case that a dialog comes back after all.
    MyQDialog::operation([] { delete MyQDialog::create<EditPatientDialog>(qint64(987654321)); });
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientNotSelected));
}

void PatientWindowsTest::editKeepsACityThisComputerHasNotCached_data()
{
    addRoadRows();
}

void PatientWindowsTest::editKeepsACityThisComputerHasNotCached()
{
    QFETCH(Road, road);
    // The caches as this test program filled them, put back afterwards: the
    // dialog loads the presets of the road anew.
    const std::shared_ptr<PresetList> cities = ApplicationState::cities();
    // These pointers keep the old lists alive and unchanged even when the dialog's loading puts
    // new lists in their place.
    const std::shared_ptr<PresetList> medicalProblems = ApplicationState::medicalProblems();
    const std::shared_ptr<PresetList> allergies = ApplicationState::allergies();
    const std::shared_ptr<PresetList> complaints = ApplicationState::complaints();
    const std::shared_ptr<PresetList> medicines = ApplicationState::medicines();
    // Runs however the test ends. It was declared before the dialog, so the dialog is deleted
    // first and does not see the caches change back.
    const auto restoreCaches = qScopeGuard([&] {
        ApplicationState::cities(cities);
        ApplicationState::medicalProblems(medicalProblems);
        ApplicationState::allergies(allergies);
        ApplicationState::complaints(complaints);
        ApplicationState::medicines(medicines);
    });

    // A city that another computer added after this one filled its cache.
    const QString town = road == Road::MainComputer ? QStringLiteral("Faraway") : QStringLiteral("Faraway Client");
    Preset city;
    city.presetType = value(PresetType::CITY);
    city.name = town;
    // Used on the client road alone. There the new key is found by asking for the city by type and
    // name, while on the main computer save() writes it into the preset.
    PresetSearch search;
    search.presetType = city.presetType;
    search.nameContains = town;
    std::optional<qint64> cityId;
    if (road == Road::MainComputer) {
        PresetDAO::instance()->save(city);
        cityId = city.presetId;
    } else {
        Payload envelope = roads.credentials;
        envelope.preset = std::make_shared<Preset>(city);
        roads.client->addPreset(envelope);
        Payload query = roads.credentials;
        query.presetSearch = std::make_shared<PresetSearch>(search);
        cityId = roads.client->presets(query).first()->presetId;
    }
    QVERIFY(cityId);
    // Makes sure that the test sets up what it claims: with the city in the cache, the box would
    // show it without any further loading.
    for (const std::shared_ptr<Preset>& cached : *ApplicationState::cities())
        QVERIFY(cached->presetId != cityId);
    const QString name = QStringLiteral("Moved Away %1").arg(town);
    Patient patient = patientNamed(name, Gender::MALE);
    patient.cityPresetId = cityId;
    store(road, patient);
    const std::shared_ptr<Patient> before = stored(road, name);
    QCOMPARE(before->cityPresetId, cityId);

    useRoad(road);
    std::unique_ptr<EditPatientDialog> dialog(MyQDialog::create<EditPatientDialog>(*before->patientId));
    dialog->show();
    // The box must name the city before the save. If it stood on no entry, saving would take the
    // city away from the patient.
    QCOMPARE(child<QComboBox>(dialog.get(), "cityComboBox")->currentText(), town);
    // Changes another field, so there is something to save while the city is left alone.
    QTest::keyClicks(child<QLineEdit>(dialog.get(), "addressLineEdit"), QStringLiteral("Harbour Road"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientEdited));

    const std::shared_ptr<Patient> after = stored(road, name);
    QCOMPARE(after->address, QStringLiteral("Harbour Road"));
    QCOMPARE(after->cityPresetId, cityId);
}

// The list is the way in and out of an item dialog: creating the dialog takes the record out and
// leaves the list empty, and a successful OK puts it back. A refused or cancelled edit therefore
// ends with an empty list, and the list is filled again before the second dialog is created.
void PatientWindowsTest::itemEditChangesOnlyOnSuccess()
{
    auto problem = std::make_shared<MedicalProblem>();
    // The two keys are made up and nothing is stored here. They only have to come out of the edit
    // unchanged.
    problem->medicalProblemId = 41;
    problem->patientId = 7;
    problem->medicalProblemPresetId = medicalProblemPreset()->presetId;
    problem->notes = QStringLiteral("kept");
    QList<std::shared_ptr<MedicalProblem>> collection{problem};
    std::unique_ptr<EditMedicalProblemDialog> dialog(MyQDialog::create<EditMedicalProblemDialog>(collection));
    QVERIFY(collection.isEmpty());
    dialog->show();
    // The first entry names no problem, so the OK that follows is refused with the message for a
    // missing one.
    child<QComboBox>(dialog.get(), "medicalProblemComboBox")->setCurrentIndex(0);
    child<QPlainTextEdit>(dialog.get(), "notePlainTextEdit")->setPlainText(QStringLiteral("changed"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::medicalProblemRequired));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "cancelButton"), Qt::LeftButton);
    // The record was not touched by the refused OK or by the cancel. The dialog may write into it
    // only after its checks have passed, as the caller's table shows the same object.
    QCOMPARE(problem->notes, QStringLiteral("kept"));
    QVERIFY(problem->medicalProblemPresetId);
    QVERIFY(collection.isEmpty());

    // A passing edit keeps the keys and puts the same record back.
    std::unique_ptr<EditMedicalProblemDialog> second(
        MyQDialog::create<EditMedicalProblemDialog>(collection = {problem}));
    second->show();
    // A problem that is no longer active has an end date, so clearing the box brings up that field
    // and the record gets a value from it.
    child<QCheckBox>(second.get(), "activeCheckBox")->setChecked(false);
    QVERIFY(child<QDateEdit>(second.get(), "endDateEdit")->isVisible());
    QTest::mouseClick(child<QPushButton>(second.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(collection.size(), 1);
    // Compares the pointers, not the contents, so the caller's other references see the edit too.
    QCOMPARE(collection.first(), problem);
    QCOMPARE(problem->medicalProblemId, qint64(41));
    QCOMPARE(problem->patientId, qint64(7));
    QVERIFY(problem->endDate);
}

void PatientWindowsTest::allergyChecks_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<bool>("type");
    QTest::addColumn<std::optional<TextKey>>("message");
    // With both missing the preset is asked for first, so this row expects the same message as the
    // one that lacks the preset alone.
    QTest::newRow("neither") << false << false << std::optional<TextKey>(TextKey::allergyRequired);
    QTest::newRow("no type") << true << false << std::optional<TextKey>(TextKey::allergyTypeRequired);
    QTest::newRow("no preset") << false << true << std::optional<TextKey>(TextKey::allergyRequired);
    // An empty optional: the dialog accepts the input and shows no message.
    QTest::newRow("both") << true << true << std::optional<TextKey>();
}

void PatientWindowsTest::allergyChecks()
{
    QFETCH(bool, preset);
    QFETCH(bool, type);
    QFETCH(std::optional<TextKey>, message);
    // Made before the dialog, so that the entry is in the box when the dialog is created.
    const std::shared_ptr<Preset> dust
        = cachedPreset(PresetType::ALLERGY, ApplicationState::allergies(), QStringLiteral("Dust"));
    // Starts with a record in it on purpose: the dialog must clear the list, or a cancelled add
    // would look like a successful one to the caller.
    QList<std::shared_ptr<Allergy>> collection{std::make_shared<Allergy>()};
    std::unique_ptr<AddAllergyDialog> dialog(MyQDialog::create<AddAllergyDialog>(collection));
    QVERIFY(collection.isEmpty());
    dialog->show();
    if (preset)
        choose(child<QComboBox>(dialog.get(), "allergyComboBox"), *dust->name);
    if (type)
        choose(child<QComboBox>(dialog.get(), "typeComboBox"), Text::food.value());
    QTest::keyClicks(child<QPlainTextEdit>(dialog.get(), "notePlainTextEdit"), QStringLiteral("  after meals  "));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    // The rows that expect a message end here. The list stays empty, which is how a caller knows
    // that nothing was added.
    if (message) {
        QCOMPARE(fixture.user().messages.size(), 1);
        QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(*message));
        QVERIFY(dialog->isVisible());
        QVERIFY(collection.isEmpty());
        return;
    }
    QVERIFY(fixture.user().messages.isEmpty());
    QCOMPARE(collection.size(), 1);
    QCOMPARE(collection.first()->allergyPresetId, dust->presetId);
    // The box was set by its displayed text, but the record keeps the fixed word "Food".
    QCOMPARE(collection.first()->allergyType, QStringLiteral("Food"));
    QCOMPARE(collection.first()->notes, QStringLiteral("after meals"));
    // The dialog hands the record back without saving it, so it has no key yet.
    QVERIFY(!collection.first()->allergyId);
}

void PatientWindowsTest::addItemDialogOffersNewPresetAndHidesEndDate()
{
    QList<std::shared_ptr<MedicalProblem>> collection;
    std::unique_ptr<AddMedicalProblemDialog> dialog(MyQDialog::create<AddMedicalProblemDialog>(collection));
    dialog->show();
    QCOMPARE(dialog->windowTitle(), Text::addMedicalProblem.value());
    // A new problem starts out as active, and the end date is out of sight as long as it is.
    QVERIFY(!child<QDateEdit>(dialog.get(), "endDateEdit")->isVisible());
    QComboBox* presets = child<QComboBox>(dialog.get(), "medicalProblemComboBox");
    whenModal([](QWidget* modal) { addPresetThere(modal, QStringLiteral("Gout")); });
    // Selecting the last entry opens the add dialog, and the line ends only after the action armed
    // above has typed the name and confirmed.
    presets->setCurrentIndex(presets->count() - 1);
    QCOMPARE(presets->currentText(), QStringLiteral("Gout"));
    QVERIFY(ApplicationUtilities::isAddNewEntry(presets, presets->count() - 1));
    // Switches the end date on and off again. The record must come back without one, although the
    // field was visible for a while.
    child<QCheckBox>(dialog.get(), "activeCheckBox")->setChecked(false);
    QVERIFY(child<QDateEdit>(dialog.get(), "endDateEdit")->isVisible());
    child<QCheckBox>(dialog.get(), "activeCheckBox")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(collection.size(), 1);
    QCOMPARE(collection.first()->displayName(), QStringLiteral("Gout"));
    QVERIFY(!collection.first()->endDate);
    // The start date defaults to the current day at 00:00, without a time of day.
    QCOMPARE(collection.first()->startDate, QDateTime(QDate::currentDate(), QTime(0, 0)));
}

void PatientWindowsTest::typedMedicationNamingNoEntryIsNoMedication()
{
    const std::shared_ptr<Preset> aspirin
        = cachedPreset(PresetType::MEDICINE, ApplicationState::medicines(), QStringLiteral("Aspirin"));
    QList<std::shared_ptr<Medication>> collection;
    std::unique_ptr<AddMedicationDialog> dialog(MyQDialog::create<AddMedicationDialog>(collection));
    dialog->show();
    QComboBox* presets = child<QComboBox>(dialog.get(), "medicationComboBox");
    QVERIFY(presets->isEditable());
    // A real entry is chosen first, because setEditText() changes the text and leaves the current
    // index on Aspirin. A dialog that went by the index alone would store Aspirin for a text that
    // says something else.
    choose(presets, *aspirin->name);
    presets->setEditText(QStringLiteral("Aspirin Forte"));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::medicationRequired));
    QVERIFY(collection.isEmpty());
}

void PatientWindowsTest::chooserHandsBackTheCurrentPatient_data()
{
    minimalPatientIsStoredAndCurrent_data();
}

void PatientWindowsTest::chooserHandsBackTheCurrentPatient()
{
    QFETCH(Road, road);
    if (!stored(road, QStringLiteral("Chosen One")))
        store(road, patientNamed(QStringLiteral("Chosen One"), Gender::MALE));
    useRoad(road);
    // The record in the list beforehand must be gone once the chooser is created, so that what is
    // in it afterwards is the user's choice.
    QList<std::shared_ptr<Patient>> chosen{std::make_shared<Patient>()};
    std::unique_ptr<ChoosePatientDialog> dialog(MyQDialog::create<ChoosePatientDialog>(chosen));
    QVERIFY(chosen.isEmpty());
    dialog->show();
    // Confirming without a current row gives a message, and the chooser stays usable: the same
    // dialog goes on to find and return the patient.
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientNotSelected));
    QTest::keyClicks(child<QLineEdit>(dialog.get(), "searchLineEdit"), QStringLiteral("chosen"));
    QTableView* table = child<QTableView>(dialog.get(), "patientsTableView");
    // On a client the answer comes from the worker pool.
    QTRY_VERIFY(table->model() != nullptr && table->model()->rowCount() == 1);
    // The answer does not pick a row by itself as far as this test relies on it, so the row is
    // made current before the confirmation.
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first()->name, QStringLiteral("Chosen One"));
}

void PatientWindowsTest::reportSavesPdfAndCancelledPrintPrintsNothing_data()
{
    minimalPatientIsStoredAndCurrent_data();
}

void PatientWindowsTest::reportSavesPdfAndCancelledPrintPrintsNothing()
{
    QFETCH(Road, road);
    Patient patient = patientNamed(QStringLiteral("Reported Patient"), Gender::MALE);
    // The row's road may already hold this patient, and the report needs just one.
    if (!stored(road, *patient.name))
        store(road, patient);
    useRoad(road);
    QTemporaryDir folder;
    std::unique_ptr<ViewPatientsDialog> dialog(MyQDialog::create<ViewPatientsDialog>());
    dialog->show();
    QVERIFY(fixture.user().messages.isEmpty());
    QVERIFY(child<QPushButton>(dialog.get(), "saveButton")->isVisible());
    QVERIFY(child<QTextBrowser>(dialog.get(), "patientsWebView")->toPlainText().contains(QStringLiteral("Reported Patient")));

    // The answer has to be set before the click, as the click asks for the file name. It is given
    // without an ending, and the file is expected as list.pdf.
    fixture.user().answerFileDialog(folder.filePath(QStringLiteral("list")));
    QTest::mouseClick(child<QPushButton>(dialog.get(), "saveButton"), Qt::LeftButton);
    QCOMPARE(fixture.user().messages.size(), 1);
    QCOMPARE(fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::reportSaved));
    const QString pdf = folder.filePath(QStringLiteral("list.pdf"));
    QVERIFY(QFile::exists(pdf));
    // Needs the pdftotext program on the path; without it waitForFinished() returns false and the
    // test fails. The "-" sends the text to standard output, where finding the name shows that the
    // PDF holds it as text and not as a picture.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Reported Patient")));

    fixture.user().answerPrintDialog(false);
    QTest::mouseClick(child<QPushButton>(dialog.get(), "printButton"), Qt::LeftButton);
    // The print dialog was shown once, and the message count below is still the one from saving: a
    // cancelled print is neither a success nor an error to report.
    QCOMPARE(fixture.user().printDialogParents.size(), 1);
    QCOMPARE(fixture.user().messages.size(), 1);

    // The preview's folder goes with the window.
    const QString preview = child<QTextBrowser>(dialog.get(), "patientsWebView")->source().toLocalFile();
    // The path is read while the window is open, since closing it removes the file.
    QVERIFY(QFile::exists(preview));
    dialog->close();
    QVERIFY(!QFile::exists(preview));
}

void PatientWindowsTest::reportShowsEachRowOnce_data()
{
    addRoadRows();
}

void PatientWindowsTest::reportShowsEachRowOnce()
{
    QFETCH(Road, road);
    const QString suffix = road == Road::MainComputer ? QStringLiteral("Main") : QStringLiteral("Client");
    // A preset stored on the road's computer, by its key.
    const auto preset = [&](PresetType type, const QString& name) {
        // The main computer's save() fills in the key. The client's way adds the preset and then
        // asks for it by type and name, so names have to be unique; the suffix for the road takes
        // care of that.
        Preset stored;
        stored.presetType = value(type);
        stored.name = QStringLiteral("%1 %2").arg(name, suffix);
        if (road == Road::MainComputer) {
            PresetDAO::instance()->save(stored);
            return stored.presetId;
        }
        Payload envelope = roads.credentials;
        envelope.preset = std::make_shared<Preset>(stored);
        roads.client->addPreset(envelope);
        PresetSearch search;
        search.presetType = stored.presetType;
        search.nameContains = stored.name;
        Payload query = roads.credentials;
        query.presetSearch = std::make_shared<PresetSearch>(search);
        return roads.client->presets(query).first()->presetId;
    };
    // Two medical problems and two diagnoses: four pairs, two rows shown.
    const QString name = QStringLiteral("Twice Troubled %1").arg(suffix);
    Patient patient = patientNamed(name, Gender::MALE);
    patient.medicalProblems = QList<std::shared_ptr<MedicalProblem>>();
    for (const QString& problem : {QStringLiteral("Gout"), QStringLiteral("Anaemia")}) {
        auto item = std::make_shared<MedicalProblem>();
        item->medicalProblemPresetId = preset(PresetType::MEDICAL_PROBLEM, problem);
        patient.medicalProblems->append(item);
    }
    store(road, patient);
    PatientVisit visit;
    // The visit refers to the patient by key, so the patient has to be stored and read back first.
    visit.patientId = stored(road, name)->patientId;
    visit.visitDate = QDateTime::currentDateTime();
    visit.diagnoses = QList<std::shared_ptr<Diagnosis>>();
    for (const QString& diagnosed : {QStringLiteral("Influenza"), QStringLiteral("Sinusitis")}) {
        auto item = std::make_shared<Diagnosis>();
        // Diagnoses draw on the same type of preset as the medical problems, so the four names
        // must differ for the counts at the end to mean anything.
        item->diagnosisPresetId = preset(PresetType::MEDICAL_PROBLEM, diagnosed);
        visit.diagnoses->append(item);
    }
    if (road == Road::MainComputer) {
        PatientVisitDAO::instance()->save(visit);
    } else {
        Payload envelope = roads.credentials;
        envelope.patientVisit = std::make_shared<PatientVisit>(visit);
        roads.client->addPatientVisit(envelope);
    }

    useRoad(road);
    std::unique_ptr<ViewPatientsDialog> dialog(MyQDialog::create<ViewPatientsDialog>());
    dialog->show();
    QVERIFY(fixture.user().messages.isEmpty());
    const QString shown = child<QTextBrowser>(dialog.get(), "patientsWebView")->toPlainText();
    // One row per medical problem, so the name stands there twice. Joining the problems with the
    // diagnoses without removing repeats would give 2 * 2 = 4 rows and show each problem twice.
    QCOMPARE(shown.count(name), 2);
    QCOMPARE(shown.count(QStringLiteral("Gout %1").arg(suffix)), 1);
    QCOMPARE(shown.count(QStringLiteral("Anaemia %1").arg(suffix)), 1);
}

void PatientWindowsTest::toolBarWaitsForACurrentRowAndHighlightShowsOnce()
{
    Patient patient = patientNamed(QStringLiteral("Toolbar Patient"), Gender::MALE);
    store(Road::MainComputer, patient);
    // Makes the next page believe that it is the first one ever opened, which is the condition for
    // the highlight.
    Preferences::open()->remove(TextConstant::FIRST_TIME_PREFERENCE_KEY);
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    page->show();
    page->searchButtonClicked();
    QWidget* options = child<QWidget>(page.get(), "optionsToolBar");
    // The options need a current patient, and a search leaves none. The report covers the whole
    // list, so its tool bar is enabled regardless.
    QVERIFY(!options->isEnabled());
    QVERIFY(child<QWidget>(page.get(), "reportToolBar")->isEnabled());
    QTableView* table = child<QTableView>(page.get(), "patientsTableView");
    table->selectRow(0);
    QVERIFY(options->isEnabled());
    page->searchButtonClicked();
    // Searching again takes the current row away, and the tool bar must follow; otherwise its
    // actions would have no patient to work on.
    QVERIFY(!options->isEnabled());

    QWidget* container = child<QWidget>(page.get(), "addPatientButtonContainerWidget");
    QTRY_VERIFY(container->styleSheet().contains(QStringLiteral("#FF9442")));
    // The default passed here is true, so false can come only from a value that the page has
    // written.
    QVERIFY(!Preferences::open()->value(TextConstant::FIRST_TIME_PREFERENCE_KEY, true).toBool());
    // The orange border is painted around the button, not only set. The
    // margin that holds it is laid out on the next pass of the event loop,
    // and a grab before that pass draws the button over the border.
    QPushButton* addButton = child<QPushButton>(page.get(), "addPatientButton");
    QTRY_VERIFY(addButton->geometry().left() >= 4);
    // The pixel two columns in, at half the height, lies inside the margin of at least 4 pixels
    // checked above, so it shows the border and not the button.
    const QImage drawn = container->grab().toImage();
    const QColor edge = drawn.pixelColor(2, drawn.height() / 2);
    // Allows for smoothing and styles. The pure colour #FF9442 has red 255, green 148 and blue 66:
    // red minus blue is 189, above 80, and green is below red.
    QVERIFY2(edge.red() > 150 && edge.red() - edge.blue() > 80 && edge.green() < edge.red(),
             qPrintable(edge.name()));
    QTest::mouseClick(addButton, Qt::LeftButton);
    // The click ends the highlight, though not necessarily at once, so the check is repeated for
    // up to four seconds.
    QTRY_VERIFY_WITH_TIMEOUT(container->styleSheet().contains(QStringLiteral("border: none")), 4000);

    // Later pages show no highlight.
    std::unique_ptr<SearchPatientDialog> later(MyQDialog::create<SearchPatientDialog>());
    QTest::qWait(400);
    // The first page appeared with its highlight after a delay, so the wait above gives this one
    // the time to show it as well. An empty style sheet means that it was never set.
    QVERIFY(child<QWidget>(later.get(), "addPatientButtonContainerWidget")->styleSheet().isEmpty());
}

void PatientWindowsTest::theReportButtonIsReachedWithTabAndRunsOnReturn()
{
    std::unique_ptr<SearchPatientDialog> page(MyQDialog::create<SearchPatientDialog>());
    page->show();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    // The tool bar makes the button for the action itself, so it has no name to look up and is
    // asked for through the action. The result is null if the action is not in that tool bar.
    QWidget* report = child<QToolBar>(page.get(), "reportToolBar")
                          ->widgetForAction(child<QAction>(page.get(), "patientsReportAction"));
    QVERIFY(report != nullptr);
    // Each key goes to the widget that has the focus at that moment, as for a user. The limit of
    // 20 steps makes an unreachable button fail the comparison below instead of looping forever.
    for (int step = 0; step < 20 && QApplication::focusWidget() != report; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), report);
    QTest::keyClick(report, Qt::Key_Return);
    // A QPointer, because closing a window may delete it. The loop looks for the report window
    // that the Return key should have opened.
    QPointer<QWidget> shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<ViewPatientsDialog*>(window) != nullptr && window->isVisible())
            shown = window;
    }
    QVERIFY(!shown.isNull());
    shown->close();
}

// Provides main() with a QApplication and runs the slots of the class. The include below it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PatientWindowsTest)
#include "tst_ui_patients.moc"
