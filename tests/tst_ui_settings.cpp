#include "StandInSession.h"
#include "UiFixture.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "database/dao/PatientDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/model/Patient.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/SystemUser.h"
#include "database/model/Template.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/ErrorCode.h"
#include "enumeration/Gender.h"
#include "enumeration/Language.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/mainwindow/AboutDialog.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/picklists/AddPresetDialog.h"
#include "userinterface/picklists/TemplateDialog.h"
#include "userinterface/settings/SettingsDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/ClientPreferences.h"

#include <QApplication>
#include <QListView>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// An HTTP server on the loopback address that answers every request with
// the same plain text, on a thread of its own (the client waits on the
// window thread).
class FixedAnswerServer : public QThread {
public:
    explicit FixedAnswerServer(QByteArray body) : m_body(std::move(body)) {}
    // Stops the event loop and waits for the thread, since destroying a running QThread aborts the
    // program. For a server that was never started both calls return at once, which
    // clientAddress() relies on in its rows without an answer.
    ~FixedAnswerServer() override
    {
        quit();
        wait();
    }
    // Starts the thread and blocks until run() has written m_port; without the semaphore the
    // caller could read the initial 0. It is meant to be called once per object, as run() releases
    // the semaphore once.
    quint16 startServing()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        // Created inside run() so that the server and its sockets belong to this thread and are
        // served by its event loop, even while the window thread is blocked waiting for the
        // answer.
        QTcpServer server;
        // Port 0 lets the system pick a free port, so the test does not collide with a service
        // already running.
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is read and dropped: the path and the method make no difference
                    // to the answer.
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Closes only after the pending bytes have been written, so the answer is not
                    // cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        // Released once the port is known, although the event loop is not yet running. A
        // connection made in between waits in the listening socket's queue and is taken up by
        // exec().
        m_ready.release();
        exec();
    }

private:
    QByteArray m_body;
    quint16 m_port = 0;
    QSemaphore m_ready;
};

// Replaces the selection instead of adding to it. A test that needs two rows selected calls the
// selection model itself with the plain Select flag.
void selectRow(QListView* view, int row)
{
    view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

// Gives -1 when no row has the text. Tests look rows up this way where the order of the list is
// not what they are checking.
int rowOf(const QListView* view, const QString& text)
{
    return listRows(view).indexOf(text);
}

// The texts come in the order in which the boxes were shown, so comparing with a whole list also
// proves that no further message appeared.
QStringList messageTexts(const RecordingUserInteraction& user)
{
    QStringList texts;
    for (const MessageBoxRequest& message : user.messages)
        texts.append(message.text);
    return texts;
}

// A preset without a name gives an empty string rather than being skipped, so the result has one
// entry for each preset.
QStringList presetNames(const PresetList& presets)
{
    QStringList names;
    for (const std::shared_ptr<Preset>& preset : presets)
        names.append(preset->name.value_or(QString()));
    return names;
}

// Owns the dialog and passes member access through, so tests can write page->editButton; the
// dialog is deleted when the test function ends, also after a failed check.
struct Page {
    std::unique_ptr<SettingsDialog> dialog;
    SettingsDialog* operator->() const { return dialog.get(); }
};

// Shows the page without blocking. It is made non-modal first, so that
// QApplication::activeModalWidget() finds the dialogs opened from the page and not the page
// itself.
Page openPage()
{
    Page page{std::unique_ptr<SettingsDialog>(MyQDialog::create<SettingsDialog>())};
    page->setModal(false);
    page->show();
    return page;
}

// Answers the next modal window of the class, once it runs.
template <class Dialog, typename Action>
void whenModal(QObject* context, bool& answered, Action action)
{
    // Has to be called before the click that opens the dialog. That click blocks in the dialog's
    // own event loop, and the zero timer fires there, when the dialog is already the active modal
    // window. If a window of another class is active, nothing is done and the flag stays false, so
    // callers check it after the click. The flag is held by reference and must outlive the timer.
    QTimer::singleShot(0, context, [&answered, action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        action(dialog);
        answered = true;
    });
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name without the suffix, and
// QtTest runs that slot once per row, with init() before and cleanup() after each. Rows therefore
// do not see each other's changes.
class SettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensOnPresetsWithRemoveButtonsDisabled_data();
    void opensOnPresetsWithRemoveButtonsDisabled();
    void backupRules_data();
    void backupRules();
    void uncheckedBackupClearsItsValues();
    void chosenFolderBecomesTheLocation();
    void closingQuestion_data();
    void closingQuestion();
    void cancelDiscardsAndTheNextPageSwitchSavesNothing();
    void leavingThePageSavesIt();
    void aSavedPageIsNotSavedAgainOnLeaving_data();
    void aSavedPageIsNotSavedAgainOnLeaving();
    void aRefusedSaveLeavesNothingForTheNextOne();

    void addedPresetIsTrimmedAndListed_data();
    void addedPresetIsTrimmedAndListed();
    void presetInUseStaysListed_data();
    void presetInUseStaysListed();
    void removedPresetLeavesListStoreAndCache_data();
    void removedPresetLeavesListStoreAndCache();

    void editWithNothingSelected();
    void editorRefusesABlankText();
    void newTemplateIsStoredOnlyBySave_data();
    void newTemplateIsStoredOnlyBySave();
    void removedTemplateIsDeletedBySaveOnly_data();
    void removedTemplateIsDeletedBySaveOnly();
    void reloadForgetsAnUnsavedRemoval();
    void templatesAreListedByText_data();
    void templatesAreListedByText();

    void clientAddress_data();
    void clientAddress();
    void clientShowsItsOwnAddressAndStoresThroughTheTestedOne();
    void failedFillingIsShownAndThePageWorks();
    void unfilledClientPageSavesACorrectedAddress_data();
    void unfilledClientPageSavesACorrectedAddress();
    void refusedStoreKeepsTheClientsLanguage();

    void openedWindowIsNotModalAndGoesWhenClosed();
    void arabicAfterSaveOpensWindowsRightToLeft();
    void loggedInClientRebuildsTheMainWindow();

private:
    void useRoad(Road road);
    SpringConfiguration& storage(Road road);
    std::shared_ptr<Preset> storePreset(Road road, PresetType type, const QString& name);
    std::shared_ptr<Template> storeTemplate(Road road, TemplateType type, const QString& text);
    QStringList storedTemplateTexts(Road road, TemplateType type);
    std::shared_ptr<Settings> storedSettings();

    RecordingUserInteraction& user() { return m_fixture.user(); }

    // Declared before the session because the session is started in this fixture's folder; being
    // destroyed in reverse order, the session goes first.
    UiFixture m_fixture;
    StandInSession m_session;
};

void SettingsPageTest::initTestCase()
{
    QVERIFY(m_fixture.start());
    // Comes second because it needs the folder that the fixture has just set up.
    QVERIFY(m_session.start(m_fixture.folder(), QByteArrayLiteral("settings stand-in key")));
    // "127.0.0.1" is the stand-in; any other host is taken as "host:port".
    SettingsDialog::serviceAddress() = [this](const QString& host) {
        return host == QLatin1String("127.0.0.1") ? m_session.standIn->baseAddress()
                                                  : QStringLiteral("http://%1/").arg(host);
    };
}

// Works from the outside in: first the program state and the client preferences, then the records
// in both stores, and last the caches, which must be loaded after the stores have been emptied or
// they would still offer the presets and templates of the previous test.
void SettingsPageTest::init()
{
    m_fixture.resetUser();
    ApplicationState::standaloneMode(true);
    ApplicationState::username(std::nullopt);
    ApplicationState::password(std::nullopt);
    ClientPreferences::storeMainComputerAddress(std::nullopt);
    ClientPreferences::storeLanguage(std::nullopt);
    // Some tests swap in a client for a dead address, or save a page that installs a client of its
    // own, so the session's client is set again each time.
    ApplicationUtilities::serviceClient(m_session.client);
    for (SpringConfiguration* container :
         {DataAccessObject::applicationContext().get(), &m_session.standIn->container()}) {
        const std::shared_ptr<SettingsDAO> settingsDAO = DataAccessObject::instanceOf<SettingsDAO>(*container);
        // A null search returns the records without a filter. The settings record is changed and
        // never deleted here, so there is one to take; constFirst() must not be called on an empty
        // list.
        const std::shared_ptr<Settings> stored = settingsDAO->find(nullptr).constFirst();
        stored->language = value(Language::ENGLISH);
        stored->automaticBackup = false;
        stored->durationBetweenBackupsInDays.reset();
        stored->maximumNumberOfBackups.reset();
        stored->backupLocation.reset();
        settingsDAO->change(*stored);
        const std::shared_ptr<PresetDAO> presets = DataAccessObject::instanceOf<PresetDAO>(*container);
        const std::shared_ptr<PatientDAO> patients = DataAccessObject::instanceOf<PatientDAO>(*container);
        // Patients go before presets, because a patient can refer to a preset as his city and a
        // preset in use cannot be removed; presetInUseStaysListed() leaves just such a pair
        // behind.
        patients->remove(patients->ids());
        presets->remove(presets->find(nullptr));
        const std::shared_ptr<TemplateDAO> templates = DataAccessObject::instanceOf<TemplateDAO>(*container);
        templates->remove(templates->find(nullptr));
    }
    ApplicationUtilities::loadSettings();
    UiFixture::useLanguage(Language::ENGLISH);
    ApplicationUtilities::loadPresets();
    ApplicationUtilities::loadTemplates();
}

void SettingsPageTest::cleanup()
{
    // Standalone mode is restored before the settings are loaded again, so that the loading no
    // longer runs in the client state of the finished test.
    ApplicationState::standaloneMode(true);
    ApplicationUtilities::loadSettings();
    UiFixture::useLanguage(Language::ENGLISH);
    // A failure that was injected but not used up, for instance because a check failed early,
    // would otherwise hit a request of the next test.
    m_session.standIn->clearInjectedFailures();
}

void SettingsPageTest::cleanupTestCase()
{
    ApplicationUtilities::serviceClient(nullptr);
    m_session.standIn->stop();
    m_fixture.stop();
}

// Does nothing for the main computer, since init() has already set standalone mode with nobody
// logged in. For a client it makes up the state after a login: user, password, id and kept
// address, then the settings as the main computer reports them.
void SettingsPageTest::useRoad(Road road)
{
    if (road == Road::MainComputer)
        return;
    ApplicationState::standaloneMode(false);
    ApplicationState::username(QStringLiteral("admin"));
    ApplicationState::password(m_session.storedPassword);
    ApplicationState::id(m_session.administratorId);
    ClientPreferences::storeMainComputerAddress(QStringLiteral("127.0.0.1"));
    // Must come after the user name, password and id have been set, because the payload for this
    // request is built with the authentication details.
    ApplicationState::settings(
        m_session.client->applicationSettings(ApplicationUtilities::payLoadWithAuthenticationDetails()));
}

SpringConfiguration& SettingsPageTest::storage(Road road)
{
    // The leading :: picks the free function; inside the class the member of the same name hides
    // it.
    return ::storage(road, *m_session.standIn);
}

// Puts the preset into the store of the given road and into the program's cache, as if it had been
// there when the caches were loaded. The store and the cache must agree, because the tests compare
// the page with both.
std::shared_ptr<Preset> SettingsPageTest::storePreset(Road road, PresetType type, const QString& name)
{
    auto preset = std::make_shared<Preset>();
    preset->presetType = value(type);
    preset->name = name;
    // Saved before it goes into the cache. The caller may need the key as well:
    // presetInUseStaysListed() reads presetId from the returned object to tie a patient to it.
    DataAccessObject::instanceOf<PresetDAO>(storage(road))->save(*preset);
    PickListCaches::presets(type)->append(preset);
    return preset;
}

// Unlike storePreset() this writes only to the store; a test that looks at the cached templates
// before any save has to call loadTemplates() itself.
std::shared_ptr<Template> SettingsPageTest::storeTemplate(Road road, TemplateType type, const QString& text)
{
    auto entry = std::make_shared<Template>();
    entry->templateType = value(type);
    entry->text = text;
    if (road == Road::MainComputer) {
        DataAccessObject::instanceOf<TemplateDAO>(storage(road))->save(*entry);
    } else {
        // Through the service, so that the stand-in knows its owner.
        Payload payload = ApplicationUtilities::payLoadWithAuthenticationDetails();
        // Templates travel through the same service call as presets, in a field of their own in
        // the payload.
        payload.template_ = entry;
        m_session.client->addPreset(payload);
    }
    return entry;
}

QStringList SettingsPageTest::storedTemplateTexts(Road road, TemplateType type)
{
    return ::storedTemplateTexts(storage(road), type);
}

// Takes no road because it reads through the program's own SettingsDAO; the tests that use it all
// stay on the main computer.
std::shared_ptr<Settings> SettingsPageTest::storedSettings()
{
    return SettingsDAO::instance()->find(nullptr).constFirst();
}

void SettingsPageTest::opensOnPresetsWithRemoveButtonsDisabled_data()
{
    // Adds one row for each road, which the test fetches as "road".
    addRoadRows();
}

void SettingsPageTest::opensOnPresetsWithRemoveButtonsDisabled()
{
    QFETCH(Road, road);
    useRoad(road);
    storePreset(road, PresetType::COMPLAINT, QStringLiteral("Fever"));
    storePreset(road, PresetType::CITY, QStringLiteral("Basra"));
    Page page = openPage();

    QCOMPARE(page->tabWidget->currentWidget(), page->presetsWidget);
    const QList<QPushButton*> removeButtons{page->removeComplaintButton, page->removeMedicalProblemButton,
                                            page->removeMedicineButton, page->removeCityButton,
                                            page->removeAllergyButton};
    for (const QPushButton* button : removeButtons)
        QVERIFY(!button->isEnabled());
    QCOMPARE(listRows(page->complaintsListView), QStringList{QStringLiteral("Fever")});
    QCOMPARE(listRows(page->citiesListView), QStringList{QStringLiteral("Basra")});
    // The two roads show opposite parts: only a client has an address to enter, and only the main
    // computer has backups to set up.
    QCOMPARE(page->mainComputerAddressLineEdit->isHidden(), road == Road::MainComputer);
    QCOMPARE(page->automaticBackupWidget->isHidden(), road == Road::Client);

    selectRow(page->citiesListView, 0);
    // Covers both directions in one comparison: the city button must have become enabled, and the
    // four others must have stayed disabled.
    for (const QPushButton* button : removeButtons)
        QCOMPARE(button->isEnabled(), button == page->removeCityButton);
    QVERIFY(user().messages.isEmpty());
}

// Each refused row breaks one rule and keeps the other values valid, so the message expected can
// come from that rule alone. The mark <program> stands for the program's folder, which is known
// only when the test runs.
void SettingsPageTest::backupRules_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("message");
    const QString valid = QStringLiteral("backups");
    QTest::newRow("empty interval") << QString() << QStringLiteral("5") << valid
                                    << QStringLiteral("You need to specify the duration between backup operations");
    QTest::newRow("interval 0") << QStringLiteral("0") << QStringLiteral("5") << valid
                                << QStringLiteral("The duration between backup operations is not valid");
    QTest::newRow("empty count") << QStringLiteral("7") << QString() << valid
                                 << QStringLiteral("You need to specify the maximum number of backups");
    QTest::newRow("no such folder") << QStringLiteral("7") << QStringLiteral("5") << QStringLiteral("no-such-dir")
                                    << QStringLiteral("The specified backup location does not exist");
    QTest::newRow("empty location") << QStringLiteral("7") << QStringLiteral("5") << QString()
                                    << QStringLiteral("You need to specify the backup location");
    // The folder exists, yet it is treated like an empty location: relative to the program's
    // folder nothing is left of the path.
    QTest::newRow("program folder only") << QStringLiteral("7") << QStringLiteral("5") << QStringLiteral("<program>")
                                         << QStringLiteral("You need to specify the backup location");
    QTest::newRow("valid") << QStringLiteral("7") << QStringLiteral("5") << valid
                           << QStringLiteral("The settings have been successfully saved");
    // The mark is followed directly by the name, so this relies on programLocation() ending in a
    // separator. The typed path is then absolute, but the stored value must still be "backups",
    // the same as in the row above.
    QTest::newRow("valid below the program folder")
        << QStringLiteral("7") << QStringLiteral("5") << QStringLiteral("<program>backups")
        << QStringLiteral("The settings have been successfully saved");
}

void SettingsPageTest::backupRules()
{
    QFETCH(QString, interval);
    QFETCH(QString, count);
    QFETCH(QString, location);
    QFETCH(QString, message);
    // Created up front because a location that does not exist is refused, which would spoil the
    // rows that are meant to succeed.
    QVERIFY(QDir(ApplicationState::programLocation()).mkpath(QStringLiteral("backups")));
    location.replace(QStringLiteral("<program>"), ApplicationState::programLocation());
    Page page = openPage();
    page->automaticBackupCheckBox->setChecked(true);
    page->durationBetweenBackupsInDaysLineEdit->setText(interval);
    page->maximumNumberOfBackupsLineEdit->setText(count);
    page->backupLocationLineEdit->setText(location);

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(messageTexts(user()), QStringList{message});
    // The expected message also decides the rest: after a success the page is hidden and the
    // record changed, after a refusal the page stays open and the record keeps the false that
    // init() wrote.
    const bool saved = message == QLatin1String("The settings have been successfully saved");
    QCOMPARE(page->isVisible(), !saved);
    const std::shared_ptr<Settings> stored = storedSettings();
    QCOMPARE(stored->automaticBackup.value_or(false), saved);
    if (saved) {
        QCOMPARE(stored->durationBetweenBackupsInDays, std::optional<int>(7));
        QCOMPARE(stored->maximumNumberOfBackups, std::optional<int>(5));
        // A folder inside the program's folder is kept relative to it.
        QCOMPARE(stored->backupLocation, std::optional<QString>(QStringLiteral("backups")));
    }
}

void SettingsPageTest::uncheckedBackupClearsItsValues()
{
    // Written to the store after init() has loaded the settings, and before the page opens; the
    // page is expected to show the 3 stored here.
    std::shared_ptr<Settings> stored = storedSettings();
    stored->automaticBackup = true;
    stored->durationBetweenBackupsInDays = 3;
    stored->maximumNumberOfBackups = 9;
    stored->backupLocation = QStringLiteral(".");
    SettingsDAO::instance()->change(*stored);
    Page page = openPage();
    QCOMPARE(page->durationBetweenBackupsInDaysLineEdit->text(), QStringLiteral("3"));
    QVERIFY(!page->backupLocationLineEdit->isHidden());
    page->automaticBackupCheckBox->setChecked(false);
    QVERIFY(page->backupLocationLineEdit->isHidden());

    // The hidden fields were not emptied by hand. Saving has to drop the interval, the count and
    // the location itself, so that switching the backup off leaves no old values in the record.
    QTest::mouseClick(page->editButton, Qt::LeftButton);

    stored = storedSettings();
    QCOMPARE(stored->automaticBackup, std::optional<bool>(false));
    QCOMPARE(stored->durationBetweenBackupsInDays, std::optional<int>());
    QCOMPARE(stored->maximumNumberOfBackups, std::optional<int>());
    QCOMPARE(stored->backupLocation, std::optional<QString>());
}

void SettingsPageTest::chosenFolderBecomesTheLocation()
{
    Page page = openPage();
    page->automaticBackupCheckBox->setChecked(true);
    page->backupLocationLineEdit->setText(QStringLiteral("backups"));
    // The answers are used in order: the first click meets a cancelled dialog and must leave
    // "backups" in the field, the second receives the new folder.
    user().answerFileDialog(std::nullopt);
    user().answerFileDialog(QStringLiteral("/srv/backups"));

    QTest::mouseClick(page->backLocationChooseButton, Qt::LeftButton);
    QCOMPARE(page->backupLocationLineEdit->text(), QStringLiteral("backups"));
    QTest::mouseClick(page->backLocationChooseButton, Qt::LeftButton);

    QCOMPARE(page->backupLocationLineEdit->text(), QStringLiteral("/srv/backups"));
    QCOMPARE(user().fileDialogs.size(), 2);
}

void SettingsPageTest::closingQuestion_data()
{
    // The answer is the position of the button pressed, 0 for yes and 1 for no; Escape has a
    // special value, converted so that it fits the int column.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stored");
    QTest::newRow("yes saves") << 0 << true;
    QTest::newRow("no stores nothing") << 1 << false;
    QTest::newRow("escape stores nothing") << int(RecordingUserInteraction::PressEscape) << false;
}

void SettingsPageTest::closingQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, stored);
    Page page = openPage();
    page->automaticBackupCheckBox->setChecked(true);
    page->durationBetweenBackupsInDaysLineEdit->setText(QStringLiteral("7"));
    page->maximumNumberOfBackupsLineEdit->setText(QStringLiteral("5"));
    page->backupLocationLineEdit->setText(QStringLiteral("."));
    // Queued before close(), because the question is asked and answered inside that call.
    user().answerMessage(answer);

    page->close();

    QVERIFY(!page->isVisible());
    QCOMPARE(user().messages.constFirst().text,
             QStringLiteral("Do you want to save the changes that have been made?"));
    // The values typed above are valid, so "yes" can save them. For "no" and Escape the record
    // still has the false from init().
    QCOMPARE(storedSettings()->automaticBackup.value_or(false), stored);
    // Saved or not, the page does not ask again.
    user().messages.clear();
    user().answerMessage(1);
    page->show();
    page->close();
    // After "yes" the page matches the record and closes silently. After "no" or Escape the second
    // closing brings one question, which the answer 1 queued above answers with "no".
    QCOMPARE(user().messages.size(), stored ? 0 : 1);
}

void SettingsPageTest::cancelDiscardsAndTheNextPageSwitchSavesNothing()
{
    MainWindow::feedbackDecision() = [] { return false; };
    // Builds a new main window, so its settings page starts from the records that init() has just
    // written and not from an earlier test's input.
    auto* window = MainWindow::reloadInstance();
    auto* page = qobject_cast<SettingsDialog*>(window->settingsDialog.data());
    QVERIFY(page != nullptr);
    window->settingsActionTriggered();
    page->automaticBackupCheckBox->setChecked(true);
    page->durationBetweenBackupsInDaysLineEdit->setText(QStringLiteral("7"));
    page->maximumNumberOfBackupsLineEdit->setText(QStringLiteral("5"));
    page->backupLocationLineEdit->setText(QStringLiteral("."));

    // Cancelling puts the stored values back into the fields without asking. That is what keeps
    // the following steps quiet: neither the page switch nor close() finds a difference to save or
    // to ask about.
    QTest::mouseClick(page->cancelButton, Qt::LeftButton);

    QVERIFY(user().messages.isEmpty());
    QVERIFY(page->isHidden());
    QVERIFY(!page->automaticBackupCheckBox->isChecked());
    QVERIFY(page->durationBetweenBackupsInDaysLineEdit->text().isEmpty());
    // Switching to another page of the main window normally saves the settings page, as
    // leavingThePageSavesIt() shows; after Cancel it must neither store nor report anything.
    window->searchPatientActionTriggered();
    QVERIFY(user().messages.isEmpty());
    QCOMPARE(storedSettings()->automaticBackup, std::optional<bool>(false));
    page->close();
    QVERIFY(user().messages.isEmpty());
    window->hide();
}

void SettingsPageTest::leavingThePageSavesIt()
{
    auto* window = MainWindow::reloadInstance();
    auto* page = qobject_cast<SettingsDialog*>(window->settingsDialog.data());
    window->settingsActionTriggered();
    page->automaticBackupCheckBox->setChecked(true);
    page->durationBetweenBackupsInDaysLineEdit->setText(QStringLiteral("7"));
    page->maximumNumberOfBackupsLineEdit->setText(QStringLiteral("5"));
    page->backupLocationLineEdit->setText(QStringLiteral("."));

    // No save button is pressed here: the switch to another page alone has to store the input and
    // show the usual message.
    window->searchPatientActionTriggered();

    QCOMPARE(messageTexts(user()), QStringList{QStringLiteral("The settings have been successfully saved")});
    QCOMPARE(storedSettings()->automaticBackup, std::optional<bool>(true));
    window->hide();
}

void SettingsPageTest::aSavedPageIsNotSavedAgainOnLeaving_data()
{
    addRoadRows();
}

void SettingsPageTest::aSavedPageIsNotSavedAgainOnLeaving()
{
    QFETCH(Road, road);
    useRoad(road);
    MainWindow::feedbackDecision() = [] { return false; };
    auto* window = MainWindow::reloadInstance();
    auto* page = qobject_cast<SettingsDialog*>(window->settingsDialog.data());
    QVERIFY(page != nullptr);
    window->settingsActionTriggered();
    bool answered = false;
    whenModal<TemplateDialog>(this, answered, [](TemplateDialog* dialog) {
        dialog->templatePlainTextEdit->setPlainText(QStringLiteral("Rest"));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });
    // The click returns only after the dialog has been closed by the prepared answer, so the new
    // template is in the list, though not yet in the store, when the next line runs.
    QTest::mouseClick(page->addTreatmentTemplateButton, Qt::LeftButton);
    QVERIFY(answered);

    QTest::mouseClick(page->editButton, Qt::LeftButton);
    // The page hides but stays current: leaving it has nothing to store.
    window->searchPatientActionTriggered();

    // One message for two possible saves: the button stored the page, and leaving it afterwards
    // added nothing.
    QCOMPARE(messageTexts(user()), QStringList{QStringLiteral("The settings have been successfully saved")});
    QCOMPARE(storedTemplateTexts(road, TemplateType::TREATMENT), QStringList{QStringLiteral("Rest")});
    // What the page holds now is what is stored, keys included.
    QCOMPARE(listRows(page->treatmentTemplatesListView), QStringList{QStringLiteral("Rest")});
    // The key shows that the page now holds the stored template. Had it kept the unsaved one, the
    // next save would take it for new and store "Rest" a second time.
    auto* model = static_cast<MyQListModel<Template>*>(page->treatmentTemplatesListView->model());
    QVERIFY(model->item(0)->templateId.has_value());

    // Filled again, the page saves again, and stores nothing twice.
    window->settingsActionTriggered();
    window->examinationHistoryActionTriggered();
    // Opening the page again makes it ready to save again, so leaving it adds the second message,
    // while the store still has a single "Rest".
    QCOMPARE(messageTexts(user()).size(), 2);
    QCOMPARE(storedTemplateTexts(road, TemplateType::TREATMENT), QStringList{QStringLiteral("Rest")});
    window->hide();
}

void SettingsPageTest::aRefusedSaveLeavesNothingForTheNextOne()
{
    QVERIFY(QDir(ApplicationState::programLocation()).mkpath(QStringLiteral("backups")));
    // The settings record that the rest of the program shares. Keeping a pointer to it lets the
    // test see whether the page writes into that object.
    const std::shared_ptr<Settings> held = ApplicationState::settings();
    Page page = openPage();
    page->automaticBackupCheckBox->setChecked(true);
    // The interval is left empty on purpose, so the first save is refused although the other
    // backup values are valid.
    page->maximumNumberOfBackupsLineEdit->setText(QStringLiteral("5"));
    page->backupLocationLineEdit->setText(QStringLiteral("backups"));
    QTest::mouseClick(page->editButton, Qt::LeftButton);
    const QString required = QStringLiteral("You need to specify the duration between backup operations");
    QCOMPARE(messageTexts(user()), QStringList{required});
    // Nobody else's record was touched by the refusal.
    QCOMPARE(held->automaticBackup, std::optional<bool>(false));

    page->durationBetweenBackupsInDaysLineEdit->setText(QStringLiteral("3"));
    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(messageTexts(user()), (QStringList{required, QStringLiteral("The settings have been successfully saved")}));
    QCOMPARE(storedSettings()->durationBetweenBackupsInDays, std::optional<int>(3));
    // Still false after the successful save: the new values went into another record, and whoever
    // held the old one sees no half-made or unexpected change.
    QCOMPARE(held->automaticBackup, std::optional<bool>(false));

    // Unticked after another refusal, the page saves as well.
    user().messages.clear();
    Page next = openPage();
    // The page opens with the saved interval 3. Emptying it brings the same refusal as before, but
    // once the box is unticked the interval is no longer required and the save goes through.
    next->durationBetweenBackupsInDaysLineEdit->clear();
    QTest::mouseClick(next->editButton, Qt::LeftButton);
    QCOMPARE(messageTexts(user()), QStringList{required});
    next->automaticBackupCheckBox->setChecked(false);
    QTest::mouseClick(next->editButton, Qt::LeftButton);
    QCOMPARE(messageTexts(user()), (QStringList{required, QStringLiteral("The settings have been successfully saved")}));
    QCOMPARE(storedSettings()->automaticBackup, std::optional<bool>(false));
}

void SettingsPageTest::addedPresetIsTrimmedAndListed_data()
{
    addRoadRows();
}

void SettingsPageTest::addedPresetIsTrimmedAndListed()
{
    QFETCH(Road, road);
    useRoad(road);
    storePreset(road, PresetType::COMPLAINT, QStringLiteral("Fever"));
    Page page = openPage();
    bool answered = false;
    whenModal<AddPresetDialog>(this, answered, [](AddPresetDialog* dialog) {
        // Typed with two spaces on either side; the list, the store and the cache must all have
        // plain "Cough".
        QTest::keyClicks(dialog->presetLineEdit, QStringLiteral("  Cough  "));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });

    QTest::mouseClick(page->addComplaintButton, Qt::LeftButton);

    QVERIFY(answered);
    // The list keeps the new preset at the end, after the one that was there before. A preset is
    // stored as soon as its dialog is confirmed, without the page's save button, unlike a
    // template.
    QCOMPARE(listRows(page->complaintsListView), (QStringList{QStringLiteral("Fever"), QStringLiteral("Cough")}));
    PresetSearch search;
    search.presetType = value(PresetType::COMPLAINT);
    QStringList stored = presetNames(DataAccessObject::instanceOf<PresetDAO>(storage(road))->find(&search));
    // Sorted because only the content matters here, not the order in which the store returns the
    // records.
    stored.sort();
    QCOMPARE(stored, (QStringList{QStringLiteral("Cough"), QStringLiteral("Fever")}));
    QVERIFY(presetNames(*ApplicationState::complaints()).contains(QStringLiteral("Cough")));
    QVERIFY(user().messages.isEmpty());
}

void SettingsPageTest::presetInUseStaysListed_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("message");
    // The same refusal reads differently on the two roads, so the text is part of the row.
    QTest::newRow("main computer") << Road::MainComputer << QStringLiteral("This item cannot be removed");
    // The main computer refuses it with its general code, whose text is shown.
    QTest::newRow("client") << Road::Client << ApplicationUtilities::text(*textKey(ErrorCode::ERROR));
}

void SettingsPageTest::presetInUseStaysListed()
{
    QFETCH(Road, road);
    QFETCH(QString, message);
    useRoad(road);
    // Two cities are stored, but only this one is in use. The second makes the count of 2 at the
    // end meaningful: neither was deleted.
    const std::shared_ptr<Preset> city = storePreset(road, PresetType::CITY, QStringLiteral("Basra"));
    storePreset(road, PresetType::CITY, QStringLiteral("Mosul"));
    Patient patient;
    patient.patientId = 7;
    patient.name = QStringLiteral("Samir");
    patient.gender = value(Gender::MALE);
    // This reference is what makes the preset impossible to remove.
    patient.cityPresetId = city->presetId;
    DataAccessObject::instanceOf<PatientDAO>(storage(road))->copy(patient);
    Page page = openPage();
    selectRow(page->citiesListView, rowOf(page->citiesListView, QStringLiteral("Basra")));

    QTest::mouseClick(page->removeCityButton, Qt::LeftButton);

    QCOMPARE(messageTexts(user()), QStringList{message});
    // The row may leave the list only after the store has agreed, so after a refusal the list, the
    // store and the cache must all still have the city.
    QVERIFY(listRows(page->citiesListView).contains(QStringLiteral("Basra")));
    QCOMPARE(DataAccessObject::instanceOf<PresetDAO>(storage(road))->find(nullptr).size(), 2);
    QVERIFY(presetNames(*ApplicationState::cities()).contains(QStringLiteral("Basra")));
}

void SettingsPageTest::removedPresetLeavesListStoreAndCache_data()
{
    addRoadRows();
}

void SettingsPageTest::removedPresetLeavesListStoreAndCache()
{
    QFETCH(Road, road);
    useRoad(road);
    storePreset(road, PresetType::MEDICINE, QStringLiteral("Aspirin"));
    storePreset(road, PresetType::MEDICINE, QStringLiteral("Paracetamol"));
    Page page = openPage();
    // Nothing selected: nothing happens.
    QTest::mouseClick(page->removeMedicineButton, Qt::LeftButton);
    // The click on the button without a selection must have left both medicines in place, and it
    // must not have produced a message, which the check after the real removal covers as well.
    QCOMPARE(listRows(page->medicinesListView).size(), 2);

    selectRow(page->medicinesListView, rowOf(page->medicinesListView, QStringLiteral("Aspirin")));
    QTest::mouseClick(page->removeMedicineButton, Qt::LeftButton);

    QVERIFY(user().messages.isEmpty());
    QCOMPARE(listRows(page->medicinesListView), QStringList{QStringLiteral("Paracetamol")});
    PresetSearch search;
    search.presetType = value(PresetType::MEDICINE);
    // Removal takes effect at once, as adding does; the page's save button is not pressed in this
    // test.
    QCOMPARE(presetNames(DataAccessObject::instanceOf<PresetDAO>(storage(road))->find(&search)),
             QStringList{QStringLiteral("Paracetamol")});
    // Other windows stop offering it at once.
    QCOMPARE(presetNames(*ApplicationState::medicines()), QStringList{QStringLiteral("Paracetamol")});
}

void SettingsPageTest::editWithNothingSelected()
{
    storeTemplate(Road::MainComputer, TemplateType::TREATMENT, QStringLiteral("Rest"));
    Page page = openPage();
    // A second filling, as on every visit of the main window's page, does
    // not connect the buttons again: one press, one message.
    page->initialize();

    QTest::mouseClick(page->editTreatmentTemplateButton, Qt::LeftButton);
    QTest::mouseClick(page->removeTreatmentTemplateButton, Qt::LeftButton);

    // The two buttons differ when nothing is selected: Edit asks for a selection, Remove does
    // nothing. The single message therefore belongs to Edit, and it also shows that the second
    // filling did not connect the button twice.
    QCOMPARE(messageTexts(user()), QStringList{QStringLiteral("You need to select an item first")});
    QCOMPARE(listRows(page->treatmentTemplatesListView), QStringList{QStringLiteral("Rest")});
}

void SettingsPageTest::editorRefusesABlankText()
{
    storeTemplate(Road::MainComputer, TemplateType::TREATMENT, QStringLiteral("Rest"));
    Page page = openPage();
    selectRow(page->treatmentTemplatesListView, 0);
    bool answered = false;
    whenModal<TemplateDialog>(this, answered, [](TemplateDialog* dialog) {
        // Spaces and a line break only, which must count as no text at all.
        dialog->templatePlainTextEdit->setPlainText(QStringLiteral("   \n "));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // Confirming has left the dialog open, so it must be closed here, or the click that opened
        // it would never return.
        QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
    });

    QTest::mouseClick(page->editTreatmentTemplateButton, Qt::LeftButton);

    QVERIFY(answered);
    QCOMPARE(messageTexts(user()), QStringList{QStringLiteral("The template has not been specified")});
    QCOMPARE(listRows(page->treatmentTemplatesListView), QStringList{QStringLiteral("Rest")});
}

void SettingsPageTest::newTemplateIsStoredOnlyBySave_data()
{
    addRoadRows();
}

void SettingsPageTest::newTemplateIsStoredOnlyBySave()
{
    QFETCH(Road, road);
    useRoad(road);
    // One template is stored beforehand, so the test covers a change to an existing template and a
    // new one within a single save.
    storeTemplate(road, TemplateType::PATIENT_PROFILE, QStringLiteral("Smoker"));
    Page page = openPage();
    bool answered = false;
    whenModal<TemplateDialog>(this, answered, [](TemplateDialog* dialog) {
        dialog->templatePlainTextEdit->setPlainText(QStringLiteral("Diabetic since 2010"));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });
    QTest::mouseClick(page->addPatientProfileTemplateButton, Qt::LeftButton);
    QVERIFY(answered);
    // Edited in place: the list shows the new text at once.
    selectRow(page->patientProfileTemplatesListView, rowOf(page->patientProfileTemplatesListView, "Smoker"));
    // Reset so that the check after the next click speaks for the second dialog and not for the
    // first.
    answered = false;
    whenModal<TemplateDialog>(this, answered, [](TemplateDialog* dialog) {
        dialog->templatePlainTextEdit->setPlainText(QStringLiteral("Former smoker"));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });
    QTest::mouseClick(page->editPatientProfileTemplateButton, Qt::LeftButton);
    QVERIFY(answered);

    // The edited template keeps its row and the new one is added below. The store still has only
    // the old "Smoker", because the page collects template changes until it is saved.
    QCOMPARE(listRows(page->patientProfileTemplatesListView),
             (QStringList{QStringLiteral("Former smoker"), QStringLiteral("Diabetic since 2010")}));
    QCOMPARE(storedTemplateTexts(road, TemplateType::PATIENT_PROFILE), QStringList{QStringLiteral("Smoker")});

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(messageTexts(user()), QStringList{QStringLiteral("The settings have been successfully saved")});
    const QStringList expected{QStringLiteral("Diabetic since 2010"), QStringLiteral("Former smoker")};
    QCOMPARE(storedTemplateTexts(road, TemplateType::PATIENT_PROFILE), expected);
    // The caches follow the save on both roads, logged in or not.
    QStringList cached;
    for (const std::shared_ptr<Template>& entry : *ApplicationState::patientProfileTemplates())
        cached.append(entry->text.value_or(QString()));
    // Sorted to match the expected list, since the order in the cache is not the point here;
    // templatesAreListedByText() covers it.
    cached.sort();
    QCOMPARE(cached, expected);
}

void SettingsPageTest::removedTemplateIsDeletedBySaveOnly_data()
{
    addRoadRows();
}

void SettingsPageTest::removedTemplateIsDeletedBySaveOnly()
{
    QFETCH(Road, road);
    useRoad(road);
    storeTemplate(road, TemplateType::PATIENT_VISIT, QStringLiteral("A"));
    storeTemplate(road, TemplateType::PATIENT_VISIT, QStringLiteral("B"));
    storeTemplate(road, TemplateType::PATIENT_VISIT, QStringLiteral("C"));
    Page page = openPage();
    QListView* view = page->patientVisitTemplatesListView;
    // Select adds to the selection, so after the two calls A and C are selected with B between
    // them. Such a gap matters: once row 0 is gone, C has moved from row 2 to row 1, and removing
    // by the old row numbers would miss it.
    view->selectionModel()->select(view->model()->index(rowOf(view, "A"), 0), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(rowOf(view, "C"), 0), QItemSelectionModel::Select);

    QTest::mouseClick(page->removePatientVisitTemplateButton, Qt::LeftButton);

    QCOMPARE(listRows(view), QStringList{QStringLiteral("B")});
    // The list is already down to one row while the store still has all three; only the save
    // deletes A and C.
    QCOMPARE(storedTemplateTexts(road, TemplateType::PATIENT_VISIT).size(), 3);
    QTest::mouseClick(page->editButton, Qt::LeftButton);
    QCOMPARE(storedTemplateTexts(road, TemplateType::PATIENT_VISIT), QStringList{QStringLiteral("B")});
}

void SettingsPageTest::reloadForgetsAnUnsavedRemoval()
{
    storeTemplate(Road::MainComputer, TemplateType::TREATMENT, QStringLiteral("Rest"));
    Page page = openPage();
    selectRow(page->treatmentTemplatesListView, 0);
    QTest::mouseClick(page->removeTreatmentTemplateButton, Qt::LeftButton);
    QVERIFY(listRows(page->treatmentTemplatesListView).isEmpty());

    // Filling the page again must also discard the removal that was waiting. If only the list were
    // refreshed, the save below would still delete "Rest" although the page shows it.
    page->initialize();
    QCOMPARE(listRows(page->treatmentTemplatesListView), QStringList{QStringLiteral("Rest")});
    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(storedTemplateTexts(Road::MainComputer, TemplateType::TREATMENT), QStringList{QStringLiteral("Rest")});
}

void SettingsPageTest::templatesAreListedByText_data()
{
    addRoadRows();
}

void SettingsPageTest::templatesAreListedByText()
{
    QFETCH(Road, road);
    useRoad(road);
    // Stored out of order and in mixed case. Sorting by character code would give Antipyretic,
    // Fluids, bed rest, fluids, rest, because capitals come first; the expected order ignores case
    // and puts "Fluids" before "fluids".
    for (const char* text : {"rest", "Fluids", "bed rest", "Antipyretic", "fluids"})
        storeTemplate(road, TemplateType::TREATMENT, QString::fromLatin1(text));
    // storeTemplate() does not touch the cache, and this test compares the cached order before
    // anything is saved, so the cache is loaded here.
    ApplicationUtilities::loadTemplates();
    const QStringList expected{QStringLiteral("Antipyretic"), QStringLiteral("bed rest"), QStringLiteral("Fluids"),
                               QStringLiteral("fluids"), QStringLiteral("rest")};

    Page page = openPage();
    QCOMPARE(listRows(page->treatmentTemplatesListView), expected);
    // A second filling must give the same five rows, neither appended twice nor in another order.
    page->initialize();
    QCOMPARE(listRows(page->treatmentTemplatesListView), expected);
    QStringList cached;
    for (const std::shared_ptr<Template>& entry : *ApplicationState::treatmentTemplates())
        cached.append(entry->text.value_or(QString()));
    QCOMPARE(cached, expected);

    // A new template shows last until the lists are read again.
    bool answered = false;
    whenModal<TemplateDialog>(this, answered, [](TemplateDialog* dialog) {
        dialog->templatePlainTextEdit->setPlainText(QStringLiteral("Cold compress"));
        QTest::mouseClick(dialog->okButton, Qt::LeftButton);
    });
    QTest::mouseClick(page->addTreatmentTemplateButton, Qt::LeftButton);
    QVERIFY(answered);
    // By its text it would belong between "bed rest" and "Fluids"; it stays at the end because
    // adding does not sort the list again.
    QCOMPARE(listRows(page->treatmentTemplatesListView).last(), QStringLiteral("Cold compress"));
}

void SettingsPageTest::clientAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // the body of a server of our own; empty: none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedAddress");
    QTest::newRow("scheme removed") << QStringLiteral("http://127.0.0.1") << QString()
                                    << QStringLiteral("The settings have been successfully saved")
                                    << QStringLiteral("127.0.0.1");
    // The quotation marks around the answer are accepted. The save as a whole cannot succeed, as
    // this server sends the same text to later requests too, yet the checked address is kept.
    QTest::newRow("quoted answer") << QStringLiteral("<server>") << QStringLiteral("\"Server is running\"")
                                   << QStringLiteral("<server-result>") << QStringLiteral("<server>");
    // Differs from the accepted answer only in the small "s", so the comparison has to respect
    // letter case.
    QTest::newRow("other letter case") << QStringLiteral("<server>") << QStringLiteral("server is running")
                                       << QStringLiteral("The main computer response is invalid")
                                       << QStringLiteral("127.0.0.1");
    QTest::newRow("dead port") << QStringLiteral("127.0.0.1:1") << QString()
                               << QStringLiteral("Unable to connect to the main computer")
                               << QStringLiteral("127.0.0.1");
}

void SettingsPageTest::clientAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QString, storedAddress);
    useRoad(Road::Client);
    // Constructed in each row, but its thread is started only when the row has an answer to give.
    FixedAnswerServer server(answer.toUtf8());
    if (!answer.isEmpty()) {
        const QString address = QStringLiteral("127.0.0.1:%1").arg(server.startServing());
        typed.replace(QStringLiteral("<server>"), address);
        storedAddress.replace(QStringLiteral("<server>"), address);
    }
    Page page = openPage();
    QCOMPARE(page->mainComputerAddressLineEdit->text(), QStringLiteral("127.0.0.1"));
    page->mainComputerAddressLineEdit->setText(typed);

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    if (message == QLatin1String("<server-result>")) {
        // The check passed; what our server answers to the rest is no record.
        QVERIFY(!user().messages.isEmpty());
        QVERIFY(!messageTexts(user()).contains(QStringLiteral("The main computer response is invalid")));
    } else {
        QCOMPARE(messageTexts(user()), QStringList{message});
    }
    // Checked for refused addresses too: a failed check must leave the address written by
    // useRoad() in place.
    QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>(storedAddress));
}

void SettingsPageTest::clientShowsItsOwnAddressAndStoresThroughTheTestedOne()
{
    useRoad(Road::Client);
    // The main computer's record carries no address of this computer.
    QVERIFY(m_session.client->applicationSettings(ApplicationUtilities::payLoadWithAuthenticationDetails()));
    storeTemplate(Road::Client, TemplateType::TREATMENT, QStringLiteral("Rest"));
    Page page = openPage();
    QCOMPARE(page->mainComputerAddressLineEdit->text(), QStringLiteral("127.0.0.1"));
    // The address the page was opened with has gone dead.
    ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(QStringLiteral("http://127.0.0.1:1/"), 2000));
    // By now the program's service client points at a port where nobody answers, while the field
    // still shows the good address. The save can work only if the page goes through a client made
    // for the address in the field.
    const auto arabic = page->languageComboBox->findData(QVariant::fromValue(Language::ARABIC));
    // findData() gives -1 for a missing entry, and setting that index would merely clear the
    // choice, so it is ruled out first.
    QVERIFY(arabic >= 0);
    page->languageComboBox->setCurrentIndex(arabic);

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(messageTexts(user()).constFirst(), QStringLiteral("The settings have been successfully saved"));
    QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>(QStringLiteral("127.0.0.1")));
    QCOMPARE(ClientPreferences::language(), std::optional<QString>(QStringLiteral("Arabic")));
    QCOMPARE(ApplicationState::settings()->mainComputerAddress, std::optional<QString>(QStringLiteral("127.0.0.1")));
    // The tested client has also replaced the dead one for the rest of the program, not only for
    // this save.
    QCOMPARE(ApplicationUtilities::serviceClient()->baseAddress(), m_session.standIn->baseAddress());
    QCOMPARE(storedTemplateTexts(Road::Client, TemplateType::TREATMENT), QStringList{QStringLiteral("Rest")});
    // Saving as a logged-in client rebuilds and shows the main window, so it is hidden to keep it
    // from disturbing later tests.
    MainWindow::reloadInstance()->hide();
}

void SettingsPageTest::failedFillingIsShownAndThePageWorks()
{
    useRoad(Road::Client);
    ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(QStringLiteral("http://127.0.0.1:1/"), 2000));
    std::unique_ptr<SettingsDialog> page;
    page.reset(MyQDialog::create<SettingsDialog>());

    // The message is already there before show(), because the page is filled while it is being
    // created.
    QCOMPARE(messageTexts(user()), QStringList{QStringLiteral("Unable to connect to the main computer")});
    // The lists have a model even though the filling failed; it is just empty. Without one this
    // line and the click on Edit below would have nothing to work on.
    QCOMPARE(page->complaintsListView->model()->rowCount(), 0);
    QTest::mouseClick(page->editPatientVisitTemplateButton, Qt::LeftButton);
    QCOMPARE(messageTexts(user()).last(), QStringLiteral("You need to select an item first"));
    // Cancel closes the window without reading again.
    page->show();
    QTest::mouseClick(page->cancelButton, Qt::LeftButton);
    QVERIFY(!page->isVisible());
    // Exactly the two messages from above, the failed connection and the missing selection. Had
    // Cancel tried to restore the page from the main computer, the connection message would have
    // come again.
    QCOMPARE(user().messages.size(), 2);
}

void SettingsPageTest::unfilledClientPageSavesACorrectedAddress_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("before a login") << false;
    QTest::newRow("logged in") << true;
}

void SettingsPageTest::unfilledClientPageSavesACorrectedAddress()
{
    QFETCH(bool, loggedIn);
    useRoad(Road::Client);
    if (!loggedIn) {
        // useRoad() has logged the client in, so the user and password are taken away again for
        // the row that plays the time before a login.
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
    }
    // The connection problem's Settings button: the kept address is dead,
    // and so is the one the program holds since its start.
    ClientPreferences::storeMainComputerAddress(QStringLiteral("127.0.0.1:1"));
    // A copy is changed and then set as the current record, so the object that others may already
    // hold stays as it was.
    auto held = std::make_shared<Settings>(*ApplicationState::settings());
    held->mainComputerAddress = QStringLiteral("127.0.0.1:1");
    ApplicationState::settings(held);
    ApplicationUtilities::serviceClient(Utilities::createWebServiceClient(QStringLiteral("http://127.0.0.1:1/"), 2000));
    std::unique_ptr<SettingsDialog> page(MyQDialog::create<SettingsDialog>());
    page->show();
    const QStringList fillMessages = messageTexts(user());
    // Before a login the page does not try to fetch anything and opens silently; logged in, it
    // tries the dead address and reports the failure.
    QCOMPARE(fillMessages.isEmpty(), !loggedIn);
    QCOMPARE(page->mainComputerAddressLineEdit->text(), QStringLiteral("127.0.0.1:1"));
    page->mainComputerAddressLineEdit->setText(QStringLiteral("127.0.0.1"));

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    // Skips the messages of the filling, so both rows can expect the same single message from the
    // save.
    QCOMPARE(messageTexts(user()).mid(fillMessages.size()),
             QStringList{QStringLiteral("The settings have been successfully saved")});
    QVERIFY(!page->isVisible());
    QCOMPARE(ClientPreferences::mainComputerAddress(), std::optional<QString>(QStringLiteral("127.0.0.1")));
    QCOMPARE(ApplicationState::settings()->mainComputerAddress, std::optional<QString>(QStringLiteral("127.0.0.1")));
    QCOMPARE(ApplicationUtilities::serviceClient()->baseAddress(), m_session.standIn->baseAddress());
    // Whether there is a main window at this point depends on the row and on earlier tests, hence
    // the check for null.
    MainWindow* window = MainWindow::existingInstance();
    if (window != nullptr)
        window->hide();
}

void SettingsPageTest::refusedStoreKeepsTheClientsLanguage()
{
    useRoad(Road::Client);
    // Set explicitly because init() clears the kept language, and the test needs a known value
    // that must survive the refusal.
    ClientPreferences::storeLanguage(value(Language::ENGLISH));
    Page page = openPage();
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData(QVariant::fromValue(Language::ARABIC)));
    // Plays a main computer that refuses with status 400 and the error code as a number in the
    // body.
    MainComputerStandIn::InjectedFailure failure = MainComputerStandIn::InjectedFailure::withStatus(
        400, QByteArray::number(value(ErrorCode::NOT_AUTHORIZED)));
    // Limited to the storing operation, so that the other requests of the save still succeed and
    // the refusal comes from the store itself.
    failure.operation = QStringLiteral("edit_application_settings");
    m_session.standIn->injectFailure(failure);

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(messageTexts(user()).size(), 1);
    QVERIFY(messageTexts(user()).constFirst() != QStringLiteral("The settings have been successfully saved"));
    // The language may be kept on this computer only after the main computer has accepted the
    // settings; written earlier, it would be Arabic here although nothing was stored.
    QCOMPARE(ClientPreferences::language(), std::optional<QString>(QStringLiteral("English")));
    QVERIFY(page->isVisible());

    // Accepted, the language is kept.
    QTest::mouseClick(page->editButton, Qt::LeftButton);
    // The same click succeeds now, as the injected failure was used up by the first attempt. The
    // page still had the chosen language, so nothing had to be entered again.
    QCOMPARE(messageTexts(user()).last(), QStringLiteral("The settings have been successfully saved"));
    QCOMPARE(ClientPreferences::language(), std::optional<QString>(QStringLiteral("Arabic")));
    if (MainWindow* window = MainWindow::existingInstance())
        window->hide();
}

void SettingsPageTest::openedWindowIsNotModalAndGoesWhenClosed()
{
    // A QPointer turns null when the window is deleted, which lets the test observe the deletion
    // without owning the window.
    const QPointer<SettingsDialog> window = SettingsDialog::openWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QCOMPARE(window->tabWidget->currentWidget(), window->presetsWidget);

    QTest::mouseClick(window->cancelButton, Qt::LeftButton);

    QVERIFY(user().messages.isEmpty());
    // The deletion may come only when the event loop runs again, so the check is repeated for a
    // while instead of being made once.
    QTRY_VERIFY(window.isNull());
}

void SettingsPageTest::arabicAfterSaveOpensWindowsRightToLeft()
{
    Page page = openPage();
    // May be null, or a window left by an earlier test; only the pointer is compared later, to
    // show that this save did not build another one.
    const MainWindow* before = MainWindow::existingInstance();
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData(QVariant::fromValue(Language::ARABIC)));

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    QCOMPARE(storedSettings()->language, std::optional<QString>(QStringLiteral("Arabic")));
    QVERIFY(ApplicationUtilities::isArabic());
    // Nobody logged in on the main computer: the main window stays.
    QCOMPARE(MainWindow::existingInstance(), before);
    // Created after the save, because the new direction is expected of windows opened from then
    // on; the page that was already open is not checked.
    const std::unique_ptr<AboutDialog> about(MyQDialog::create<AboutDialog>());
    QVERIFY(about->isRightToLeft());
    const std::unique_ptr<SettingsDialog> next(MyQDialog::create<SettingsDialog>());
    QVERIFY(next->isRightToLeft());
    // The direction alone would not prove the change of language, so the text of a button is
    // compared as well.
    QCOMPARE(next->editButton->text(), QStringLiteral("\u062A\u0639\u062F\u064A\u0644"));
}

void SettingsPageTest::loggedInClientRebuildsTheMainWindow()
{
    useRoad(Road::Client);
    // There has to be a main window before the save, so that its replacement can be told from a
    // first creation.
    MainWindow* before = MainWindow::reloadInstance();
    Page page = openPage();
    page->languageComboBox->setCurrentIndex(page->languageComboBox->findData(QVariant::fromValue(Language::ARABIC)));

    QTest::mouseClick(page->editButton, Qt::LeftButton);

    MainWindow* after = MainWindow::existingInstance();
    // The old pointer is only compared and never followed, since the window it pointed to may have
    // been deleted by the rebuild.
    QVERIFY(after != nullptr && after != before);
    QVERIFY(after->isVisible());
    QVERIFY(after->isRightToLeft());
    after->hide();
}

// Supplies main() with the application object that widgets need, and runs the private slots in the
// order of their declaration.
QTEST_MAIN(SettingsPageTest)
#include "tst_ui_settings.moc"
