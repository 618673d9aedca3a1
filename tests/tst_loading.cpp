#include "bean/ApplicationState.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseStatement.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/Template.h"
#include "database/SpringConfiguration.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"
#include "webservice/client/WebServiceClient.h"
#include "webservice/Payload.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

const QByteArray testKey = QByteArrayLiteral("loading test key");

// A null list gives an empty result, so a comparison with expected names fails with a readable
// difference instead of a crash. Null and empty therefore look alike here, and
// emptyDatabaseGivesEmptyLists() tests the pointers itself. Every preset must have a name, as it
// is dereferenced without a test.
QStringList namesOf(const std::shared_ptr<PresetList>& presets)
{
    QStringList names;
    if (presets) {
        for (const std::shared_ptr<Preset>& preset : *presets)
            names.append(*preset->name);
    }
    return names;
}

// Works as namesOf() does: a null list reads as empty, and the order of the list is kept, which
// the order checks rely on.
QStringList textsOf(const std::shared_ptr<TemplateList>& templates)
{
    QStringList texts;
    if (templates) {
        for (const std::shared_ptr<Template>& entry : *templates)
            texts.append(*entry->text);
    }
    return texts;
}

// The type is optional so that a record without one can be built. The caller fixes the id, which
// lets the tests know the key order in advance.
std::shared_ptr<Preset> preset(qint64 id, const std::optional<QString>& type, const QString& name)
{
    auto record = std::make_shared<Preset>();
    record->presetId = id;
    record->presetType = type;
    record->name = name;
    return record;
}

// Sets no owner; templatesOnTheMainComputerAreEveryUsers() gives one template an owner later,
// directly in the database.
std::shared_ptr<Template> textTemplate(qint64 id, const std::optional<QString>& type, const QString& text)
{
    auto record = std::make_shared<Template>();
    record->templateId = id;
    record->templateType = type;
    record->text = text;
    return record;
}

// Presets of every type, in key order, with types that differ from a known
// one only slightly.
PresetList samplePresets()
{
    // Keys 1 and 6 belong in the cities, 2 and 10 in the medicines, and 3, 4 and 5 each in a list
    // of their own. Keys 7, 8 and 9 must end up in no list at all.
    return {
        preset(1, QStringLiteral("City"), QStringLiteral("Cairo")),
        preset(2, QStringLiteral("Medicine"), QStringLiteral("Aspirin")),
        preset(3, QStringLiteral("Medical Problem"), QStringLiteral("Diabetes")),
        preset(4, QStringLiteral("Allergy"), QStringLiteral("Penicillin")),
        preset(5, QStringLiteral("Complaint"), QStringLiteral("Headache")),
        preset(6, QStringLiteral("City"), QStringLiteral("Giza")),
        preset(7, QStringLiteral("city"), QStringLiteral("lower case")),
        preset(8, QStringLiteral("City "), QStringLiteral("trailing blank")),
        preset(9, std::nullopt, QStringLiteral("no type")),
        preset(10, QStringLiteral("Medicine"), QStringLiteral("Panadol")),
    };
}

// The two "Treatment" texts have keys 2 ("rest") and 5 ("of another user"). By key "rest" comes
// first, by text it comes second, so the expected list tells the two orders apart. Keys 6 and 7
// belong to no list.
TemplateList sampleTemplates()
{
    return {
        textTemplate(1, QStringLiteral("Patient Visit"), QStringLiteral("visit")),
        textTemplate(2, QStringLiteral("Treatment"), QStringLiteral("rest")),
        textTemplate(3, QStringLiteral("Prescription Instruction"), QStringLiteral("twice a day")),
        textTemplate(4, QStringLiteral("Patient Profile"), QStringLiteral("profile")),
        textTemplate(5, QStringLiteral("Treatment"), QStringLiteral("of another user")),
        textTemplate(6, QStringLiteral("treatment"), QStringLiteral("lower case")),
        textTemplate(7, std::nullopt, QStringLiteral("no type")),
    };
}

// The main computer as a client computer sees it: records its requests and
// answers with the lists it was given.
class MainComputerStandIn : public WebServiceClient {
public:
    // Keeps a copy of the payload, because the caller's object need not live until the test looks
    // at it. The returned list shares its records with presetAnswer.
    QList<std::shared_ptr<Preset>> presets(const Payload& payload) override
    {
        received.append(payload);
        return presetAnswer;
    }
    QList<std::shared_ptr<Template>> userTemplates(const Payload& payload) override
    {
        received.append(payload);
        return templateAnswer;
    }
    // Returns the very object the test supplied, so that the test can check by pointer that the
    // answer itself became the held settings.
    std::shared_ptr<Settings> applicationSettings(const Payload& payload) override
    {
        received.append(payload);
        return settingsAnswer;
    }

    PresetList presetAnswer;
    TemplateList templateAnswer;
    std::shared_ptr<Settings> settingsAnswer;
    // In order of arrival, so an index here matches the order in which the test called the load
    // methods.
    QList<Payload> received;
};

} // namespace

// Each test runs against a new database in its own temporary folder. The caches, the login data
// and the service client are static and outlive a test, so whatever a test sets there has to be
// undone in cleanup().
class TestLoading : public QObject {
    Q_OBJECT

private:
    // Declared before the container, so that even without cleanup() the folder is destroyed after
    // this reference to the container.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<SpringConfiguration> m_container;

    // Sets null rather than empty lists, so that a test can tell a load that stored an empty list
    // from one that stored nothing. A cache added to ApplicationState and filled by a load has to
    // be cleared here too, or one test's data could satisfy the next.
    void clearCaches()
    {
        ApplicationState::cities(nullptr);
        ApplicationState::medicalProblems(nullptr);
        ApplicationState::allergies(nullptr);
        ApplicationState::complaints(nullptr);
        ApplicationState::medicines(nullptr);
        ApplicationState::patientVisitTemplates(nullptr);
        ApplicationState::treatmentTemplates(nullptr);
        ApplicationState::prescriptionInstructionTemplates(nullptr);
        ApplicationState::patientProfileTemplates(nullptr);
        ApplicationState::settings(nullptr);
    }

    // Through the data access, but the preset without a type, which it
    // refuses and an older database may still hold.
    void storePresets()
    {
        for (const std::shared_ptr<Preset>& entry : samplePresets()) {
            if (entry->presetType) {
                PresetDAO::instance()->save(*entry);
                continue;
            }
            // Plain SQL goes around the check in the data access. The statement names only the key
            // and the name, so the record gets no type.
            DatabaseStatement insert(m_container->connection(),
                                     QStringLiteral("INSERT INTO preset (preset_id, name) VALUES (?, ?)"));
            // Parameters are counted from 1, whereas columnInt64() below counts result columns
            // from 0.
            insert.bindInt64(1, *entry->presetId);
            insert.bindText(2, *entry->name);
            insert.execute();
        }
    }

    // Compares whole lists, so a missing entry, a wrong order and a stray "lower case" or
    // "trailing blank" each fail. A failing QCOMPARE returns from this helper only: the test
    // counts as failed, but its caller carries on.
    void comparePresetCaches()
    {
        QCOMPARE(namesOf(ApplicationState::cities()), (QStringList{"Cairo", "Giza"}));
        QCOMPARE(namesOf(ApplicationState::medicines()), (QStringList{"Aspirin", "Panadol"}));
        QCOMPARE(namesOf(ApplicationState::medicalProblems()), (QStringList{"Diabetes"}));
        QCOMPARE(namesOf(ApplicationState::allergies()), (QStringList{"Penicillin"}));
        QCOMPARE(namesOf(ApplicationState::complaints()), (QStringList{"Headache"}));
    }

    // Only the treatments are a parameter, because they alone differ between the main computer,
    // which loads two, and a client, which gets one.
    void compareTemplateCaches(const QStringList& treatments)
    {
        QCOMPARE(textsOf(ApplicationState::patientVisitTemplates()), (QStringList{"visit"}));
        QCOMPARE(textsOf(ApplicationState::treatmentTemplates()), treatments);
        QCOMPARE(textsOf(ApplicationState::prescriptionInstructionTemplates()), (QStringList{"twice a day"}));
        QCOMPARE(textsOf(ApplicationState::patientProfileTemplates()), (QStringList{"profile"}));
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // The data access needs the container before any load, so it is built first and then
        // handed to DataAccessObject. The test keeps its own reference to reach the connection for
        // plain SQL.
        m_container = std::make_shared<SpringConfiguration>(m_folder->filePath(QStringLiteral("data")), testKey);
        DataAccessObject::initializeSpringContainer(m_container);
        ApplicationState::standaloneMode(true);
        clearCaches();
    }

    void cleanup()
    {
        ApplicationState::standaloneMode(true);
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
        ApplicationState::id(std::nullopt);
        ApplicationUtilities::serviceClient(nullptr);
        clearCaches();
        // Two tests have already shut the container down by now, so this call has to work a second
        // time. The order matters: first the data access lets go of the container, then this class
        // does, and only then is the folder deleted with the database files in it.
        DataAccessObject::shutdownSpringContainer();
        m_container.reset();
        m_folder.reset();
    }

    void emptyDatabaseGivesEmptyLists()
    {
        ApplicationUtilities::loadPresets();
        ApplicationUtilities::loadTemplates();
        for (const auto& cache : {ApplicationState::cities(), ApplicationState::medicalProblems(),
                                  ApplicationState::allergies(), ApplicationState::complaints(),
                                  ApplicationState::medicines()}) {
            // init() left the caches null, so a pointer that is set proves that the load stored a
            // list even though it found no rows.
            QVERIFY(cache);
            QVERIFY(cache->isEmpty());
        }
        for (const auto& cache : {ApplicationState::patientVisitTemplates(), ApplicationState::treatmentTemplates(),
                                  ApplicationState::prescriptionInstructionTemplates(),
                                  ApplicationState::patientProfileTemplates()}) {
            QVERIFY(cache);
            QVERIFY(cache->isEmpty());
        }
    }

    void presetsOnTheMainComputer()
    {
        storePresets();
        ApplicationUtilities::loadPresets();
        comparePresetCaches();

        // Every load builds new lists, replaced whole.
        const std::shared_ptr<PresetList> cities = ApplicationState::cities();
        const std::shared_ptr<PresetList> medicines = ApplicationState::medicines();
        PresetDAO::instance()->save(*preset(11, QStringLiteral("City"), QStringLiteral("Luxor")));
        ApplicationUtilities::loadPresets();
        QVERIFY(ApplicationState::cities() != cities);
        QVERIFY(ApplicationState::medicines() != medicines);
        // A load that added to the existing list would show "Luxor" here as well. Code that still
        // holds an old list must see it unchanged.
        QCOMPARE(namesOf(cities), (QStringList{"Cairo", "Giza"}));
        QCOMPARE(namesOf(ApplicationState::cities()), (QStringList{"Cairo", "Giza", "Luxor"}));
        QCOMPARE(namesOf(ApplicationState::medicines()), namesOf(medicines));
    }

    void templatesOnTheMainComputerAreEveryUsers()
    {
        for (const std::shared_ptr<Template>& entry : sampleTemplates())
            TemplateDAO::instance()->save(*entry);
        {
            // The block ends the life of both statements before the load, so no half-read query is
            // open on the connection at that time.
            DatabaseConnection& connection = m_container->connection();
            DatabaseStatement user(connection, QStringLiteral("SELECT system_user_id FROM system_user LIMIT 1"));
            // Relies on a new database already holding at least one user.
            QVERIFY(user.step());
            const qint64 userId = user.columnInt64(0);
            DatabaseStatement owner(connection,
                                    QStringLiteral("UPDATE template SET system_user_id = ? WHERE template_id = 5"));
            owner.bindInt64(1, userId);
            owner.execute();
            // Makes the current user one who does not own template 5: with user 1 as its owner,
            // the current id is 1001. A load that filtered by the current user would lose that
            // template and fail the comparison.
            ApplicationState::id(userId + 1000);
        }
        ApplicationUtilities::loadTemplates();
        // Every list in the order of its texts, whatever the keys.
        compareTemplateCaches({"of another user", "rest"});
    }

    void settingsOnTheMainComputer()
    {
        // Nothing was saved before, so a new database must already hold the settings row with key
        // 1.
        const std::shared_ptr<Settings> settings = ApplicationUtilities::loadSettings();
        QVERIFY(settings);
        QCOMPARE(settings->settingsId, std::optional<qint64>(1));
        QCOMPARE(ApplicationState::settings(), settings);

        // The returned object is also the cached one, so this edit shows in the cache at once.
        // Only the reload, which must give a different object, proves that the value reached the
        // database.
        settings->backupLocation = QStringLiteral("elsewhere");
        ApplicationUtilities::saveSettings(*settings);
        const std::shared_ptr<Settings> reloaded = ApplicationUtilities::loadSettings();
        QVERIFY(reloaded != settings);
        QCOMPARE(reloaded->backupLocation, std::optional<QString>(QStringLiteral("elsewhere")));
    }

    void noSettingsRowFailsAndKeepsTheHeldSettings()
    {
        const std::shared_ptr<Settings> held = ApplicationUtilities::loadSettings();
        {
            DatabaseStatement remove(m_container->connection(), QStringLiteral("DELETE FROM settings"));
            remove.execute();
        }
        // The cache may be replaced only after the row has been read; clearing it first would lose
        // the settings still in use.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ApplicationUtilities::loadSettings());
        QCOMPARE(ApplicationState::settings(), held);
    }

    void failedLoadKeepsTheCaches()
    {
        storePresets();
        ApplicationUtilities::loadPresets();
        const std::shared_ptr<PresetList> cities = ApplicationState::cities();
        DataAccessObject::shutdownSpringContainer();
        // Without a container the data access throws std::logic_error, unlike the
        // std::runtime_error for a missing settings row. The five caches must survive the failure
        // as they were.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ApplicationUtilities::loadPresets());
        QCOMPARE(ApplicationState::cities(), cities);
        comparePresetCaches();
    }

    void clientComputerAsksTheMainComputer()
    {
        auto mainComputer = std::make_shared<MainComputerStandIn>();
        mainComputer->presetAnswer = samplePresets();
        TemplateList templates = sampleTemplates();
        templates.removeAt(4); // the main computer answers with this user's templates only
        mainComputer->templateAnswer = templates;
        mainComputer->settingsAnswer = std::make_shared<Settings>();
        // The answer is in another language than the settings held so far, which shows from which
        // of the two a request took its language.
        mainComputer->settingsAnswer->language = QStringLiteral("Arabic");
        ApplicationUtilities::serviceClient(mainComputer);

        ApplicationState::standaloneMode(false);
        ApplicationState::username(QStringLiteral("doctor"));
        ApplicationState::password(QStringLiteral("stored form"));
        auto current = std::make_shared<Settings>();
        current->language = QStringLiteral("English");
        // Has to be set before the loads, since the requests take their language from the held
        // settings. The settings request goes out before its answer replaces them, so it still
        // says English.
        ApplicationState::settings(current);
        DataAccessObject::shutdownSpringContainer(); // a client computer has no container

        // The order of these three calls fixes which request is found at index 0, 1 and 2 below.
        ApplicationUtilities::loadPresets();
        ApplicationUtilities::loadTemplates();
        const std::shared_ptr<Settings> settings = ApplicationUtilities::loadSettings();

        comparePresetCaches();
        compareTemplateCaches({"rest"});
        QCOMPARE(settings, mainComputer->settingsAnswer);
        QCOMPARE(ApplicationState::settings(), mainComputer->settingsAnswer);

        // One request for each load: the five preset lists come from a single request, and so do
        // the four template lists.
        QCOMPARE(mainComputer->received.size(), 3);
        for (const Payload& payload : mainComputer->received) {
            QCOMPARE(payload.language, std::optional<QString>(QStringLiteral("English")));
            QCOMPARE(payload.username, std::optional<QString>(QStringLiteral("doctor")));
            QCOMPARE(payload.password, std::optional<QString>(QStringLiteral("stored form")));
        }
        const Payload& presetRequest = mainComputer->received.at(0);
        QVERIFY(presetRequest.presetSearch);
        // The search is present but empty, which asks for presets of every type without a limit.
        QVERIFY(!presetRequest.presetSearch->presetType && !presetRequest.presetSearch->name
                && !presetRequest.presetSearch->limit);
        QVERIFY(!presetRequest.templateSearch);
        const Payload& templateRequest = mainComputer->received.at(1);
        QVERIFY(templateRequest.templateSearch);
        // No user id is sent. The user is named only by the login data in the payload.
        QVERIFY(!templateRequest.templateSearch->systemUserId && !templateRequest.templateSearch->templateType);
        const Payload& settingsRequest = mainComputer->received.at(2);
        QVERIFY(!settingsRequest.presetSearch && !settingsRequest.templateSearch
                && !settingsRequest.applicationSettingsSearch);
    }
};

// Runs with a QCoreApplication, so no display is needed. The include after it is required because
// the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLoading)
#include "tst_loading.moc"
