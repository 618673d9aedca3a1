#include "StandInSession.h"
#include "UiFixture.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "bean/Text.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/MyQDialog.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/picklists/AddTemplateDialog.h"
#include "userinterface/picklists/ChooseTemplateDialog.h"
#include "userinterface/picklists/TemplateDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Every preset and template of the database gone.
void emptyPickLists(SpringConfiguration& container)
{
    // A null search sets no criteria, so find returns the records of every type and remove takes
    // them in one go.
    const std::shared_ptr<PresetDAO> presets = DataAccessObject::instanceOf<PresetDAO>(container);
    presets->remove(presets->find(nullptr));
    const std::shared_ptr<TemplateDAO> templates = DataAccessObject::instanceOf<TemplateDAO>(container);
    templates->remove(templates->find(nullptr));
}

// Asks the database behind the given container and not the cache, so a test can tell a record that
// was really stored from one that was only cached.
QList<std::shared_ptr<Preset>> storedPresets(SpringConfiguration& container, PresetType type)
{
    PresetSearch search;
    search.presetType = value(type);
    return DataAccessObject::instanceOf<PresetDAO>(container)->find(&search);
}


// A template without a text counts as an empty string, so the result has one entry per template
// and its size can be compared too.
QStringList texts(const TemplateList& templates)
{
    QStringList result;
    for (const std::shared_ptr<Template>& entry : templates)
        result.append(entry->text.value_or(QString()));
    return result;
}

// The view must already be shown and filled, because the click lands where the row is laid out. No
// modifier key is sent: the chooser test that clicks rows 2 and 0 and gets both texts relies on
// plain clicks adding to the selection.
void clickRow(QListView* view, int row)
{
    // visualRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the view itself.
    const QRect place = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
}

// Every text the window shows (title, labels, buttons, placeholders) that
// holds a Latin letter.
QStringList englishTexts(QWidget* window)
{
    // The list starts with the title. The searches below go through descendants at any depth but
    // leave out the window itself.
    QStringList shown{window->windowTitle()};
    for (const QLabel* label : window->findChildren<QLabel*>())
        shown.append(label->text());
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        shown.append(button->text());
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>())
        shown.append(edit->placeholderText());
    // Tooltips are gathered from each descendant widget, whatever its class, since any of them may
    // carry one.
    for (const QWidget* widget : window->findChildren<QWidget*>())
        shown.append(widget->toolTip());
    // Matches unaccented Latin letters only, so digits, punctuation, Arabic text and empty strings
    // pass. One such letter anywhere is enough to report the whole text.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList english;
    for (const QString& text : shown) {
        if (text.contains(latin))
            english.append(text);
    }
    return english;
}

// Holds a dialog for the length of a test and deletes it at the end of the scope, also when a
// failed check returns early. The arrow operator reaches the dialog's own members, and a test can
// delete the dialog sooner through dialog.reset(), after which the arrow must not be used.
template <class Dialog>
struct Owned {
    std::unique_ptr<Dialog> dialog;
    Dialog* operator->() const { return dialog.get(); }
};

// Shows the dialog without running a modal loop, so control comes straight back and the test can
// drive the widgets. The arguments are perfectly forwarded: a collection passed as a named
// variable arrives as a reference, and the editor tests depend on that to see their own list
// change.
template <class Dialog, typename... Arguments>
Owned<Dialog> openDialog(Arguments&&... arguments)
{
    Owned<Dialog> owned{std::unique_ptr<Dialog>(MyQDialog::create<Dialog>(std::forward<Arguments>(arguments)...))};
    owned->show();
    return owned;
}

} // namespace


// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus _data. initTestCase and cleanupTestCase run once, while init and cleanup run around
// each row, so a test with two rows gets a fresh state twice.
class PickListDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void addPresetStoresTheTrimmedName_data();
    void addPresetStoresTheTrimmedName();
    void addPresetRefusesAndStaysOpen_data();
    void addPresetRefusesAndStaysOpen();
    void addPresetTextsByType_data();
    void addPresetTextsByType();
    void cancelStoresNothing();
    void presetComboOffersANewPreset_data();
    void presetComboOffersANewPreset();

    void addTemplateStoresTheTrimmedText_data();
    void addTemplateStoresTheTrimmedText();
    void addTemplateRefusesABlankText_data();
    void addTemplateRefusesABlankText();

    void editorRefusesABlankText_data();
    void editorRefusesABlankText();
    void editorKeepsTheTextAsTyped();
    void editorCancelLeavesTheTemplate();

    void chooserHandsOnTheSelectedTextsInRowOrder_data();
    void chooserHandsOnTheSelectedTextsInRowOrder();
    void chooserRemovalIsStoredAfterClosing_data();
    void chooserRemovalIsStoredAfterClosing();
    void chooserStoresRemovalsOnEscape();
    void chooserBackgroundFailureIsOnlyLogged();
    void chooserPutsAnAddedTemplateInTextOrder_data();
    void chooserPutsAnAddedTemplateInTextOrder();
    void chooserStandsBesideItsOpener_data();
    void chooserStandsBesideItsOpener();

    void arabicWindowsRunRightToLeftWithoutEnglish_data();
    void arabicWindowsRunRightToLeftWithoutEnglish();

private:
    void useRoad(Road road);
    // Returns the cache list itself and not a copy, so a test that keeps the pointer sees what a
    // dialog later adds or removes.
    std::shared_ptr<TemplateList> templatesInBothStores(Road road, TemplateType type, const QStringList& texts);
    // Gives the executor up to 20 seconds to finish. A QVERIFY that fails here marks the test as
    // failed but returns only from this helper, so the calling test runs on to its next line.
    static void waitForBackgroundWork() { QVERIFY(ApplicationUtilities::executorService().waitForDone(20000)); }

    RecordingUserInteraction& user() { return m_fixture.user(); }

    // The session is started in the fixture's folder, so the fixture is started first and stopped
    // last. Being declared first, it is also destroyed after the session.
    UiFixture m_fixture;
    StandInSession m_session;
};

void PickListDialogsTest::initTestCase()
{
    QVERIFY(m_fixture.start());
    QVERIFY(m_session.start(m_fixture.folder(), QByteArrayLiteral("pick list stand-in key")));
}

void PickListDialogsTest::init()
{
    // Drops the messages of the row before, because the tests compare the exact number of
    // messages.
    m_fixture.resetUser();
    ApplicationState::settings()->language = value(Language::ENGLISH);
    // Client and credentials are global application state, set again for each row whichever road
    // it takes, so that switching to the client road needs nothing more than useRoad.
    ApplicationUtilities::serviceClient(m_session.client);
    ApplicationState::username(QStringLiteral("admin"));
    ApplicationState::password(m_session.storedPassword);
    // The lists are emptied in place and not replaced, so code that already holds a pointer to one
    // keeps looking at the live cache. Tests count on this start: a size of 1 after one addition
    // only holds if the list was empty before.
    for (PresetType type : Enums::values<PresetType>())
        PickListCaches::presets(type)->clear();
    for (TemplateType type : Enums::values<TemplateType>())
        PickListCaches::templates(type)->clear();
}

void PickListDialogsTest::cleanup()
{
    // Must come first. Removals are stored on a background thread, and one still running would
    // otherwise meet a database being emptied, a changed mode or a cleared failure.
    waitForBackgroundWork();
    // Undoes the switch to Arabic, which would otherwise change the English texts that other tests
    // compare.
    UiFixture::useLanguage(Language::ENGLISH);
    // Back to standalone mode, on which the tests that never call useRoad run.
    ApplicationState::standaloneMode(true);
    // A failure that was injected but not used up would otherwise hit a request of a later test.
    m_session.standIn->clearInjectedFailures();
    // Every test starts from empty pick lists on both roads.
    emptyPickLists(storage(Road::MainComputer, *m_session.standIn));
    emptyPickLists(m_session.standIn->container());
}

void PickListDialogsTest::cleanupTestCase()
{
    ApplicationUtilities::serviceClient(nullptr);
    m_session.standIn->stop();
    m_fixture.stop();
}

// Only flips the mode that the dialogs go by: true for MainComputer, false for Client. It moves no
// data, so a test must fill the store of the same road itself, and cleanup sets the mode back.
void PickListDialogsTest::useRoad(Road road)
{
    ApplicationState::standaloneMode(road == Road::MainComputer);
}

// The templates stored on the road and, as a load would, in the cache.
std::shared_ptr<TemplateList> PickListDialogsTest::templatesInBothStores(Road road, TemplateType type,
                                                                        const QStringList& texts)
{
    // Works by the road argument and not by the current mode, so a caller on the client road still
    // has to call useRoad for its dialogs. It also expects both the store and the cache to hold
    // nothing of this type yet, which init and cleanup see to.
    const std::shared_ptr<TemplateList> cache = PickListCaches::templates(type);
    for (const QString& text : texts) {
        auto entry = std::make_shared<Template>();
        entry->templateType = value(type);
        entry->text = text;
        if (road == Road::MainComputer) {
            // Saving gives the entry its key, and the same object then goes into the cache, so
            // cache and database agree on the key without a second read.
            TemplateDAO::instance()->save(*entry);
        } else {
            Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
            payload.template_ = std::make_shared<Template>(*entry);
            m_session.client->addPreset(payload);
        }
        cache->append(entry);
    }
    if (road == Road::Client) {
        // The stand-in gave the keys: the cache takes its records, as a load does.
        Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
        payload.templateSearch = std::make_shared<TemplateSearch>();
        payload.templateSearch->templateType = value(type);
        TemplateList stored = m_session.client->userTemplates(payload);
        // Puts the records into the order the caller named, whatever order the answer came in.
        // With the texts T1, T2, T3 and an answer of T3, T1, T2 the positions are 2, 0, 1, so the
        // result is T1, T2, T3. A text not in the list would have position -1 and come first.
        std::sort(stored.begin(), stored.end(), [&](const auto& left, const auto& right) {
            return texts.indexOf(left->text.value_or(QString())) < texts.indexOf(right->text.value_or(QString()));
        });
        // Swaps the keyless entries for the stored ones inside the same list object, which the
        // application's cache and the returned pointer share.
        cache->clear();
        cache->append(stored);
    }
    return cache;
}

// ---- add preset ---------------------------------------------------------------------

void PickListDialogsTest::addPresetStoresTheTrimmedName_data()
{
    // Supplies the road column that the test fetches. The data slots of two other tests call this
    // one to run on the same rows.
    addRoadRows();
}

void PickListDialogsTest::addPresetStoresTheTrimmedName()
{
    QFETCH(Road, road);
    useRoad(road);
    QList<std::shared_ptr<Preset>> notified;
    // Noted inside the callback, because after the click the order of events can no longer be
    // seen: 1 means the preset was already cached when the observer ran, 0 would mean that it was
    // told too early.
    QList<qsizetype> cacheSizeWhenNotified;
    auto dialog = openDialog<AddPresetDialog>(PresetType::COMPLAINT, [&](const std::shared_ptr<Preset>& preset) {
        notified.append(preset);
        cacheSizeWhenNotified.append(ApplicationState::complaints()->size());
    });
    // Only the outer blanks may go. The two spaces inside the name have to survive, which tells
    // trimming from collapsing white space.
    QTest::keyClicks(dialog->presetLineEdit, QStringLiteral("  Cough  two  "));
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);

    QVERIFY(user().messages.isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(notified.size(), 1);
    QCOMPARE(notified.first()->name, std::optional<QString>(QStringLiteral("Cough  two")));
    QCOMPARE(notified.first()->presetType, std::optional<QString>(QStringLiteral("Complaint")));
    QVERIFY(notified.first()->presetId);
    // The cache holds the very record the observer got, before it got it.
    QCOMPARE(cacheSizeWhenNotified, QList<qsizetype>{1});
    // Compares addresses and not contents, so a second object with equal fields would fail.
    QCOMPARE(ApplicationState::complaints()->constLast().get(), notified.first().get());
    const QList<std::shared_ptr<Preset>> stored = storedPresets(storage(road, *m_session.standIn), PresetType::COMPLAINT);
    QCOMPARE(stored.size(), 1);
    // The keys must match as well as the names: on the client road this shows that the record
    // handed to the observer is the one the main computer stored.
    QCOMPARE(stored.first()->presetId, notified.first()->presetId);
    QCOMPARE(stored.first()->name, notified.first()->name);
}

void PickListDialogsTest::addPresetRefusesAndStaysOpen_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Three refusals on each of the two roads make six rows.
    for (const Road road : {Road::MainComputer, Road::Client}) {
        const char* name = road == Road::MainComputer ? "main computer" : "client";
        // The typed name has a leading space and the stored one has none, so the duplicate is only
        // found if the name is trimmed before it is compared.
        QTest::addRow("%s, duplicate", name) << road << QStringLiteral(" Cough") << QStringLiteral("The name already exist");
        QTest::addRow("%s, blank", name) << road << QStringLiteral("   ") << QStringLiteral("You need to enter the name");
        QTest::addRow("%s, empty", name) << road << QString() << QStringLiteral("You need to enter the name");
    }
}

void PickListDialogsTest::addPresetRefusesAndStaysOpen()
{
    QFETCH(Road, road);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    useRoad(road);
    SpringConfiguration& container = storage(road, *m_session.standIn);
    // Goes into the store but not into the cache. The duplicate must therefore be found by the
    // store, and the cache can be expected to stay empty to the end.
    auto existing = std::make_shared<Preset>();
    existing->presetType = value(PresetType::COMPLAINT);
    existing->name = QStringLiteral("Cough");
    DataAccessObject::instanceOf<PresetDAO>(container)->save(*existing);

    int notified = 0;
    auto dialog = openDialog<AddPresetDialog>(PresetType::COMPLAINT, [&](const std::shared_ptr<Preset>&) { ++notified; });
    QTest::keyClicks(dialog->presetLineEdit, typed);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);

    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, message);
    QCOMPARE(user().messages.first().icon, QMessageBox::Critical);
    QVERIFY(dialog->isVisible());
    // The refused text stays exactly as typed, blanks included, so the user can correct it.
    QCOMPARE(dialog->presetLineEdit->text(), typed);
    QCOMPARE(notified, 0);
    QVERIFY(ApplicationState::complaints()->isEmpty());
    // The one record is the one saved above; a second would mean that the refusal came after the
    // save.
    QCOMPARE(storedPresets(container, PresetType::COMPLAINT).size(), 1);
}

void PickListDialogsTest::addPresetTextsByType_data()
{
    QTest::addColumn<PresetType>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("placeholder");
    // The placeholder names the kind of entry and the title names the action, so a new preset type
    // needs a row with both.
    QTest::newRow("city") << PresetType::CITY << QStringLiteral("Add new city") << QStringLiteral("City");
    QTest::newRow("complaint") << PresetType::COMPLAINT << QStringLiteral("Add new complaint")
                               << QStringLiteral("Complaint");
    QTest::newRow("medical problem") << PresetType::MEDICAL_PROBLEM << QStringLiteral("Add new medical problem")
                                     << QStringLiteral("Medical Problem");
    QTest::newRow("medicine") << PresetType::MEDICINE << QStringLiteral("Add new medicine") << QStringLiteral("Medicine");
    QTest::newRow("allergy") << PresetType::ALLERGY << QStringLiteral("Add new allergy") << QStringLiteral("Allergy");
}

void PickListDialogsTest::addPresetTextsByType()
{
    QFETCH(PresetType, type);
    QFETCH(QString, title);
    QFETCH(QString, placeholder);
    // An empty observer will do, since nothing is confirmed here and so nobody has to be told.
    auto dialog = openDialog<AddPresetDialog>(type, AddPresetDialog::Observer());
    QCOMPARE(dialog->windowTitle(), title);
    QCOMPARE(dialog->presetLineEdit->placeholderText(), placeholder);
    QCOMPARE(dialog->okButton->text(), QStringLiteral("Add"));
    QCOMPARE(dialog->cancelButton->text(), QStringLiteral("Cancel"));
}

// Covers two ways out, the cancel button on a preset and closing the window on a template. Both
// dialogs hold typed text at that moment, so leaving must not be taken for confirming.
void PickListDialogsTest::cancelStoresNothing()
{
    int notified = 0;
    auto presetDialog = openDialog<AddPresetDialog>(PresetType::CITY, [&](const std::shared_ptr<Preset>&) { ++notified; });
    QTest::keyClicks(presetDialog->presetLineEdit, QStringLiteral("Basra"));
    QTest::mouseClick(presetDialog->cancelButton, Qt::LeftButton);
    QVERIFY(!presetDialog->isVisible());

    auto templateDialog =
        openDialog<AddTemplateDialog>(TemplateType::TREATMENT, [&](const std::shared_ptr<Template>&) { ++notified; });
    QTest::keyClicks(templateDialog->presetLineEdit, QStringLiteral("Rest"));
    templateDialog->close();

    QCOMPARE(notified, 0);
    QVERIFY(ApplicationState::cities()->isEmpty());
    QVERIFY(ApplicationState::treatmentTemplates()->isEmpty());
    QVERIFY(storedPresets(storage(Road::MainComputer, *m_session.standIn), PresetType::CITY).isEmpty());
    QVERIFY(storedTemplateTexts(storage(Road::MainComputer, *m_session.standIn), TemplateType::TREATMENT).isEmpty());
}

void PickListDialogsTest::presetComboOffersANewPreset_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("main computer, added") << Road::MainComputer << true;
    QTest::newRow("client, added") << Road::Client << true;
    QTest::newRow("client, cancelled") << Road::Client << false;
}

void PickListDialogsTest::presetComboOffersANewPreset()
{
    QFETCH(Road, road);
    QFETCH(bool, confirm);
    useRoad(road);
    auto cairo = std::make_shared<Preset>();
    cairo->presetType = value(PresetType::CITY);
    cairo->name = QStringLiteral("Cairo");
    DataAccessObject::instanceOf<PresetDAO>(storage(road, *m_session.standIn))->save(*cairo);
    // The cached object is the saved one, as after a load, and the box below is filled from this
    // cache.
    ApplicationState::cities()->append(cairo);

    QComboBox box;
    // Lays the box out as an empty entry, the presets and the add entry at the end. With only
    // Cairo cached that makes three entries, the add entry at index 2.
    ApplicationUtilities::poplulateComboBoxWithPresets(&box, *ApplicationState::cities(), PresetType::CITY);
    // Connected after the box is filled, so the index changes of filling do not open the dialog.
    // When the selection moves on after the dialog, the handler can be called again and must then
    // find an ordinary entry.
    connect(&box, &QComboBox::currentIndexChanged, this, [&] { AddPresetDialog::offerNewPreset(&box, PresetType::CITY); });
    bool answered = false;
    // Has to be queued before the index changes. The change opens a modal dialog and does not
    // return until it is closed, so only its nested event loop can run this answer.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<AddPresetDialog*>(QApplication::activeModalWidget());
        // With no such dialog open, the answer gives up and the flag stays false, so the test
        // fails at the check below instead of using a null pointer.
        if (dialog == nullptr)
            return;
        QTest::keyClicks(dialog->presetLineEdit, QStringLiteral("Basra"));
        QTest::mouseClick(confirm ? dialog->okButton : dialog->cancelButton, Qt::LeftButton);
        answered = true;
    });
    // Blocks here until the timer has confirmed or cancelled the dialog; the lines after it see
    // the final state of the box.
    box.setCurrentIndex(box.count() - 1);

    QVERIFY(answered);
    QStringList entries;
    for (int index = 0; index < box.count(); ++index)
        entries.append(box.itemText(index));
    // Once confirmed, the new preset stands before the add entry and is selected. Once cancelled,
    // the box falls back to the empty entry at index 0, so the add entry never remains as the
    // choice.
    if (confirm) {
        QCOMPARE(entries, (QStringList{QString(), QStringLiteral("Cairo"), QStringLiteral("Basra"), QStringLiteral("Add new city")}));
        QCOMPARE(box.currentText(), QStringLiteral("Basra"));
        const std::shared_ptr<Preset> chosen = Utilities::selectedItem<Preset>(&box);
        // The entry must carry the stored preset with its key and not just the display text,
        // because callers read the record from the selected item.
        QVERIFY(chosen && chosen->presetId);
        QVERIFY(!ApplicationUtilities::addNewEntrySelected(&box));
    } else {
        QCOMPARE(entries, (QStringList{QString(), QStringLiteral("Cairo"), QStringLiteral("Add new city")}));
        QCOMPARE(box.currentIndex(), 0);
    }
}

// ---- add template ---------------------------------------------------------------------

void PickListDialogsTest::addTemplateStoresTheTrimmedText_data()
{
    addPresetStoresTheTrimmedName_data();
}

void PickListDialogsTest::addTemplateStoresTheTrimmedText()
{
    QFETCH(Road, road);
    useRoad(road);
    // A template of the same text already known: the new one is another.
    templatesInBothStores(road, TemplateType::TREATMENT, {QStringLiteral("Rest at home")});
    // Kept before the dialog runs, while the known template is the only one in the cache and
    // constFirst is sure to find it.
    const std::optional<qint64> knownId = ApplicationState::treatmentTemplates()->constFirst()->templateId;

    QList<std::shared_ptr<Template>> notified;
    auto dialog = openDialog<AddTemplateDialog>(TemplateType::TREATMENT,
                                                [&](const std::shared_ptr<Template>& entry) { notified.append(entry); });
    QCOMPARE(dialog->windowTitle(), QStringLiteral("New Template"));
    QVERIFY(dialog->presetLineEdit->placeholderText().isEmpty());
    QTest::keyClicks(dialog->presetLineEdit, QStringLiteral("  Rest at home "));
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);

    QVERIFY(user().messages.isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(notified.size(), 1);
    QCOMPARE(notified.first()->text, std::optional<QString>(QStringLiteral("Rest at home")));
    QVERIFY(notified.first()->templateId);
    // Unlike presets, templates may share a text, so only a different key shows that a second
    // record was made and not the first one returned.
    QVERIFY(notified.first()->templateId != knownId);
    QCOMPARE(ApplicationState::treatmentTemplates()->size(), 2);
    // Two templates of one text stand in the order of their keys, which are
    // drawn at random.
    const qsizetype expectedPosition = *notified.first()->templateId > *knownId ? 1 : 0;
    // With a known key of 900 and a new key of 300 the new template is expected at position 0; the
    // other way round, at position 1. Addresses are compared, so the cache must hold the very
    // object that the observer received.
    QCOMPARE(ApplicationState::treatmentTemplates()->at(expectedPosition).get(), notified.first().get());
    QCOMPARE(storedTemplateTexts(storage(road, *m_session.standIn), TemplateType::TREATMENT),
             (QStringList{QStringLiteral("Rest at home"), QStringLiteral("Rest at home")}));
}

void PickListDialogsTest::addTemplateRefusesABlankText_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("typed");
    QTest::newRow("main computer, empty") << Road::MainComputer << QString();
    QTest::newRow("main computer, blank") << Road::MainComputer << QStringLiteral("   ");
    QTest::newRow("client, blank") << Road::Client << QStringLiteral("   ");
}

void PickListDialogsTest::addTemplateRefusesABlankText()
{
    QFETCH(Road, road);
    QFETCH(QString, typed);
    useRoad(road);
    int notified = 0;
    auto dialog =
        openDialog<AddTemplateDialog>(TemplateType::PATIENT_VISIT, [&](const std::shared_ptr<Template>&) { ++notified; });
    // An empty string sends no key at all, so that row presses the button on an untouched field.
    QTest::keyClicks(dialog->presetLineEdit, typed);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);

    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, QStringLiteral("The template has not been specified"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(notified, 0);
    QVERIFY(ApplicationState::patientVisitTemplates()->isEmpty());
    QVERIFY(storedTemplateTexts(storage(road, *m_session.standIn), TemplateType::PATIENT_VISIT).isEmpty());
}

// ---- template editor --------------------------------------------------------------------

void PickListDialogsTest::editorRefusesABlankText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    // Tabs and line breaks count as blank too, which matters here because the editor takes several
    // lines.
    QTest::newRow("blanks, tabs and line breaks") << QStringLiteral("  \t\n \n");
}

void PickListDialogsTest::editorRefusesABlankText()
{
    QFETCH(QString, typed);
    auto entry = std::make_shared<Template>();
    entry->templateType = value(TemplateType::TREATMENT);
    // The editor keeps a reference to this list and may write to it when a button is pressed. The
    // list is declared before the dialog so that it outlives it.
    TemplateList collection{entry};
    auto dialog = openDialog<TemplateDialog>(collection);
    // Opening the editor takes the template out of the list, and only an accepted text puts it
    // back. After the call, an empty list therefore means that nothing was accepted.
    QVERIFY(collection.isEmpty());
    QCOMPARE(dialog->windowTitle(), QStringLiteral(" "));
    dialog->templatePlainTextEdit->setPlainText(typed);
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);

    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, QStringLiteral("The template has not been specified"));
    QVERIFY(dialog->isVisible());
    QVERIFY(collection.isEmpty());
    // The text is still unset and not merely empty, so the refusal came before anything was
    // written to the template.
    QVERIFY(!entry->text);
}

// In contrast to the add dialogs, the editor does not trim: the leading space and the final line
// break reach the template unchanged.
void PickListDialogsTest::editorKeepsTheTextAsTyped()
{
    auto entry = std::make_shared<Template>();
    entry->text = QStringLiteral("old");
    TemplateList collection{entry};
    auto dialog = openDialog<TemplateDialog>(collection);
    QCOMPARE(dialog->templatePlainTextEdit->toPlainText(), QStringLiteral("old"));
    dialog->templatePlainTextEdit->setPlainText(QStringLiteral(" new text\n"));
    QTest::mouseClick(dialog->okButton, Qt::LeftButton);

    QVERIFY(user().messages.isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(collection.size(), 1);
    // The list gets back the same object, edited in place, so others who hold the template see the
    // new text as well.
    QCOMPARE(collection.first().get(), entry.get());
    QCOMPARE(entry->text, std::optional<QString>(QStringLiteral(" new text\n")));
}

void PickListDialogsTest::editorCancelLeavesTheTemplate()
{
    auto entry = std::make_shared<Template>();
    entry->text = QStringLiteral("old");
    TemplateList collection{entry};
    auto dialog = openDialog<TemplateDialog>(collection);
    dialog->templatePlainTextEdit->setPlainText(QStringLiteral("changed"));
    QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // The template does not return to the list on cancel, which is how the caller learns that the
    // edit was dropped. The template itself keeps its old text.
    QVERIFY(collection.isEmpty());
    QCOMPARE(entry->text, std::optional<QString>(QStringLiteral("old")));
}

// ---- template chooser ---------------------------------------------------------------------

void PickListDialogsTest::chooserHandsOnTheSelectedTextsInRowOrder_data()
{
    QTest::addColumn<QList<int>>("clickedRows");
    QTest::addColumn<QString>("handedOn");
    // Rows count from zero, so the clicks hit T3 and then T1. The texts still come out in list
    // order, each followed by a space.
    QTest::newRow("third, then first") << QList<int>{2, 0} << QStringLiteral("T1 T3 ");
    QTest::newRow("one") << QList<int>{1} << QStringLiteral("T2 ");
    // With nothing selected the observer is still called once, with an empty text.
    QTest::newRow("none") << QList<int>{} << QString();
}

void PickListDialogsTest::chooserHandsOnTheSelectedTextsInRowOrder()
{
    QFETCH(QList<int>, clickedRows);
    QFETCH(QString, handedOn);
    const std::shared_ptr<TemplateList> cache = templatesInBothStores(
        Road::MainComputer, TemplateType::PATIENT_VISIT, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
    QStringList received;
    bool visibleWhenNotified = false;
    // Declared before it is filled because the observer captures it by reference to ask whether
    // the window is visible. That works only because the observer first runs on the OK click, when
    // the dialog is already in place.
    Owned<ChooseTemplateDialog> chooser;
    chooser = openDialog<ChooseTemplateDialog>(cache, TemplateType::PATIENT_VISIT, [&](const QString& text) {
        received.append(text);
        visibleWhenNotified = chooser->isVisible();
    });
    QCOMPARE(listRows(chooser->templatesListView), (QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}));
    QVERIFY(!chooser->removeTemplateButton->isEnabled());
    for (const int row : clickedRows)
        clickRow(chooser->templatesListView, row);
    QTest::mouseClick(chooser->okButton, Qt::LeftButton);

    QCOMPARE(received, QStringList{handedOn});
    // The text is handed on while the chooser is still open, and the window closes afterwards.
    QVERIFY(visibleWhenNotified);
    QVERIFY(!chooser->isVisible());
    // Choosing a template only passes on its text and takes nothing out of the cache.
    QCOMPARE(cache->size(), 3);
}

void PickListDialogsTest::chooserRemovalIsStoredAfterClosing_data()
{
    addPresetStoresTheTrimmedName_data();
}

void PickListDialogsTest::chooserRemovalIsStoredAfterClosing()
{
    QFETCH(Road, road);
    useRoad(road);
    const std::shared_ptr<TemplateList> cache = templatesInBothStores(
        road, TemplateType::TREATMENT, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
    QString received;
    auto chooser = openDialog<ChooseTemplateDialog>(cache, TemplateType::TREATMENT,
                                                    [&](const QString& text) { received = text; });
    clickRow(chooser->templatesListView, 1);
    QVERIFY(chooser->removeTemplateButton->isEnabled());
    QTest::mouseClick(chooser->removeTemplateButton, Qt::LeftButton);
    QCOMPARE(listRows(chooser->templatesListView), (QStringList{QStringLiteral("T1"), QStringLiteral("T3")}));
    // Gone from the cache at once: a chooser opened now no longer offers it.
    QCOMPARE(texts(*cache), (QStringList{QStringLiteral("T1"), QStringLiteral("T3")}));
    // A second chooser on the same cache while the first is still open. It is closed without a
    // removal, so it has nothing to store.
    auto next = openDialog<ChooseTemplateDialog>(PickListCaches::templates(TemplateType::TREATMENT),
                                                 TemplateType::TREATMENT, ChooseTemplateDialog::Observer());
    QCOMPARE(listRows(next->templatesListView), (QStringList{QStringLiteral("T1"), QStringLiteral("T3")}));
    next->close();

    // Pressing remove with nothing selected changes nothing.
    chooser->templatesListView->clearSelection();
    QTest::mouseClick(chooser->removeTemplateButton, Qt::LeftButton);
    QCOMPARE(listRows(chooser->templatesListView).size(), 2);

    // Row 1 is now T3, since T2 has left the list; the text handed on confirms that rows and
    // templates still match after the removal.
    clickRow(chooser->templatesListView, 1);
    QTest::mouseClick(chooser->okButton, Qt::LeftButton);
    QCOMPARE(received, QStringLiteral("T3 "));
    // The store runs after the chooser has gone.
    chooser.dialog.reset();
    // Without this wait the check of the store would race with the background removal and could
    // still find T2.
    waitForBackgroundWork();
    QVERIFY(user().messages.isEmpty());
    QCOMPARE(storedTemplateTexts(storage(road, *m_session.standIn), TemplateType::TREATMENT),
             (QStringList{QStringLiteral("T1"), QStringLiteral("T3")}));
}

void PickListDialogsTest::chooserStoresRemovalsOnEscape()
{
    const std::shared_ptr<TemplateList> cache =
        templatesInBothStores(Road::MainComputer, TemplateType::PATIENT_PROFILE, {QStringLiteral("T1"), QStringLiteral("T2")});
    auto chooser = openDialog<ChooseTemplateDialog>(cache, TemplateType::PATIENT_PROFILE, ChooseTemplateDialog::Observer());
    clickRow(chooser->templatesListView, 0);
    QTest::mouseClick(chooser->removeTemplateButton, Qt::LeftButton);
    // Escape goes to the dialog itself and rejects it without touching a button. The removal must
    // be stored on this way out as well, since the template has already left the cache.
    QTest::keyClick(chooser.dialog.get(), Qt::Key_Escape);
    QVERIFY(!chooser->isVisible());
    waitForBackgroundWork();
    QCOMPARE(storedTemplateTexts(storage(Road::MainComputer, *m_session.standIn), TemplateType::PATIENT_PROFILE), QStringList{QStringLiteral("T2")});
}

void PickListDialogsTest::chooserBackgroundFailureIsOnlyLogged()
{
    useRoad(Road::Client);
    const std::shared_ptr<TemplateList> cache =
        templatesInBothStores(Road::Client, TemplateType::TREATMENT, {QStringLiteral("T1"), QStringLiteral("T2")});
    m_session.standIn->injectFailure(MainComputerStandIn::InjectedFailure::withStatus(500));
    auto chooser = openDialog<ChooseTemplateDialog>(cache, TemplateType::TREATMENT, ChooseTemplateDialog::Observer());
    clickRow(chooser->templatesListView, 0);
    QTest::mouseClick(chooser->removeTemplateButton, Qt::LeftButton);
    // The third way out, after OK and Escape, and it too starts the background removal. The dialog
    // is then deleted, so the failure arrives when there is no window left to report it.
    QTest::mouseClick(chooser->closeButton, Qt::LeftButton);
    chooser.dialog.reset();
    waitForBackgroundWork();

    QVERIFY(user().messages.isEmpty());
    // The cache keeps the removal until the next load; the main computer kept the template.
    QCOMPARE(texts(*cache), QStringList{QStringLiteral("T2")});
    QCOMPARE(storedTemplateTexts(m_session.standIn->container(), TemplateType::TREATMENT),
             (QStringList{QStringLiteral("T1"), QStringLiteral("T2")}));
}

void PickListDialogsTest::chooserPutsAnAddedTemplateInTextOrder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("first") << "After meals" << QStringList{"After meals", "before bed", "Twice a day"};
    // The order ignores case: b, o, t. Compared by character code, the capital T would come before
    // both small letters and the expected rows would differ.
    QTest::newRow("between, whatever its case") << "once daily" << QStringList{"before bed", "once daily", "Twice a day"};
    QTest::newRow("last") << "With water" << QStringList{"before bed", "Twice a day", "With water"};
}

// The list reads in the order of the next start at once, and so does the
// cache that the next chooser opens on.
void PickListDialogsTest::chooserPutsAnAddedTemplateInTextOrder()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    // The starting texts are given in sorted order already, because the helper caches them just as
    // listed. Each row then shows only where the new template goes.
    const std::shared_ptr<TemplateList> cache = templatesInBothStores(
        Road::MainComputer, TemplateType::PRESCRIPTION_INSTRUCTION, {QStringLiteral("before bed"), QStringLiteral("Twice a day")});
    auto chooser = openDialog<ChooseTemplateDialog>(cache, TemplateType::PRESCRIPTION_INSTRUCTION,
                                                    ChooseTemplateDialog::Observer());
    bool answered = false;
    // Queued ahead of the click for the same reason as with the preset box: the add dialog is
    // modal and holds the click until it is answered.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<AddTemplateDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        QTest::keyClicks(dialog->presetLineEdit, typed);
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(chooser->addTemplateButton, Qt::LeftButton);

    QVERIFY(answered);
    QCOMPARE(listRows(chooser->templatesListView), rows);
    // The cache itself must be in the new order, not only the visible rows, since the next chooser
    // reads the cache.
    QCOMPARE(texts(*cache), rows);
    QCOMPARE(storedTemplateTexts(storage(Road::MainComputer, *m_session.standIn), TemplateType::PRESCRIPTION_INSTRUCTION).size(), 3);
}

void PickListDialogsTest::chooserStandsBesideItsOpener_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("atTheLeft");
    QTest::newRow("English") << QStringLiteral("English") << false;
    QTest::newRow("Arabic") << QStringLiteral("Arabic") << true;
}

void PickListDialogsTest::chooserStandsBesideItsOpener()
{
    QFETCH(QString, language);
    QFETCH(bool, atTheLeft);
    // Only the setting changes here; texts and layout direction stay as they are. The position is
    // thus shown to follow the setting, which init puts back for the next row.
    ApplicationState::settings()->language = language;
    // Created but not shown, because the position is already fixed at creation and a window
    // manager cannot move the window before it is read.
    std::unique_ptr<ChooseTemplateDialog> chooser(MyQDialog::create<ChooseTemplateDialog>(
        PickListCaches::templates(TemplateType::TREATMENT), TemplateType::TREATMENT, ChooseTemplateDialog::Observer()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen of 1920 by 1080, a chooser of 400 by 600 stands at x = 1520 in English and x = 0
    // in Arabic, with y = 240 in both. The full screen size counts, with no allowance for a task
    // bar.
    QCOMPARE(chooser->pos().x(), atTheLeft ? 0 : screen.width() - chooser->width());
    QCOMPARE(chooser->pos().y(), (screen.height() - chooser->height()) / 2);
}

void PickListDialogsTest::arabicWindowsRunRightToLeftWithoutEnglish_data()
{
    QTest::addColumn<QString>("window");
    // The name labels the row and also picks the window to build, so a new name needs its own
    // branch in the test.
    for (const char* window : {"AddPresetDialog", "AddTemplateDialog", "TemplateDialog", "ChooseTemplateDialog"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void PickListDialogsTest::arabicWindowsRunRightToLeftWithoutEnglish()
{
    QFETCH(QString, window);
    // Has to come before the dialog is created, so that its texts are already looked up in Arabic
    // while it is built.
    UiFixture::useLanguage(Language::ARABIC);
    // Gives the editor one template to take out. The list is declared before the dialog because
    // the editor refers to it for as long as it exists.
    TemplateList collection{std::make_shared<Template>()};
    std::unique_ptr<QWidget> dialog;
    // The last branch catches any other name, so a row without a branch of its own would test the
    // chooser again and still pass.
    if (window == QLatin1String("AddPresetDialog"))
        dialog.reset(MyQDialog::create<AddPresetDialog>(PresetType::MEDICINE, AddPresetDialog::Observer()));
    else if (window == QLatin1String("AddTemplateDialog"))
        dialog.reset(MyQDialog::create<AddTemplateDialog>(TemplateType::TREATMENT, AddTemplateDialog::Observer()));
    else if (window == QLatin1String("TemplateDialog"))
        dialog.reset(MyQDialog::create<TemplateDialog>(collection));
    else
        dialog.reset(MyQDialog::create<ChooseTemplateDialog>(PickListCaches::templates(TemplateType::TREATMENT),
                                                             TemplateType::TREATMENT, ChooseTemplateDialog::Observer()));
    QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
    // The caches are empty and the template has no text, so any Latin letter found belongs to the
    // window itself, such as a label that was left untranslated.
    QCOMPARE(englishTexts(dialog.get()), QStringList());
}

// Creates the application object that widgets need before running the slots. The class is declared
// in a source file and not in a header, so its generated meta-object code has to be included here
// at the end.
QTEST_MAIN(PickListDialogsTest)
#include "tst_ui_pick_list_dialogs.moc"
