/*
 * Tests the program-wide state: its initial values, its caches of presets, templates and settings,
 * the logged-in user's fields and the paths built on the program's folder. The state is static and
 * shared by all the tests here, so the check of initial values has to come first, and the cache
 * tests set back to null what they wrote. The preset and template caches are reached through
 * tables of function pointers, which lets one test body serve every cache. One test swaps lists on
 * a worker thread while the main thread reads them, to show that a reader never meets a null or
 * half-replaced list.
 */
#include "bean/ApplicationState.h"
#include "database/model/Preset.h"
#include "database/model/Settings.h"
#include "database/model/Template.h"
#include "enumeration/SoftwarePackage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

// One cache as a pair of functions. Reader and writer share a name in ApplicationState, and the
// pointer type of each field picks the right overload.
struct PresetCache {
    const char* name;
    std::shared_ptr<PresetList> (*read)();
    void (*write)(std::shared_ptr<PresetList>);
};

// A cache listed here is covered by both the initial-value test and the identity test; nothing
// else has to be added for it.
const PresetCache presetCaches[] = {
    {"complaints", &ApplicationState::complaints, &ApplicationState::complaints},
    {"medicalProblems", &ApplicationState::medicalProblems, &ApplicationState::medicalProblems},
    {"allergies", &ApplicationState::allergies, &ApplicationState::allergies},
    {"medicines", &ApplicationState::medicines, &ApplicationState::medicines},
    {"cities", &ApplicationState::cities, &ApplicationState::cities},
};

// The same pairing for template lists; a separate type is needed because the list type is part of
// both signatures.
struct TemplateCache {
    const char* name;
    std::shared_ptr<TemplateList> (*read)();
    void (*write)(std::shared_ptr<TemplateList>);
};

const TemplateCache templateCaches[] = {
    {"patientVisitTemplates", &ApplicationState::patientVisitTemplates, &ApplicationState::patientVisitTemplates},
    {"treatmentTemplates", &ApplicationState::treatmentTemplates, &ApplicationState::treatmentTemplates},
    {"prescriptionInstructionTemplates", &ApplicationState::prescriptionInstructionTemplates,
     &ApplicationState::prescriptionInstructionTemplates},
    {"patientProfileTemplates", &ApplicationState::patientProfileTemplates,
     &ApplicationState::patientProfileTemplates},
};

// Only the id is set, as it is the only field these tests look at.
std::shared_ptr<Preset> preset(qint64 id)
{
    auto made = std::make_shared<Preset>();
    made->presetId = id;
    return made;
}

// A list whose every preset carries the size of the list as its id, so that
// a reader can tell a whole list from a mixture of two.
std::shared_ptr<PresetList> selfDescribingList(int size)
{
    auto list = std::make_shared<PresetList>();
    for (int i = 0; i < size; ++i)
        list->append(preset(size));
    return list;
}

// Compares every id with the length of the list: a list of 3 whose ids are all 3 passes, while one
// with an id of 5 among them, or a null entry, fails. An empty list passes.
bool isWhole(const PresetList& list)
{
    for (const std::shared_ptr<Preset>& item : list) {
        if (!item || item->presetId != list.size())
            return false;
    }
    return true;
}

} // namespace

// QTest calls the slots in the order of their declaration, which the first one relies on.
class TestApplicationState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing has written the state yet.
    void initialValues()
    {
        for (const PresetCache& cache : presetCaches)
            QVERIFY2(cache.read() == nullptr, cache.name);
        for (const TemplateCache& cache : templateCaches)
            QVERIFY2(cache.read() == nullptr, cache.name);
        QVERIFY(ApplicationState::settings() == nullptr);
        QVERIFY(ApplicationState::textBundle() == nullptr);
        QCOMPARE(ApplicationState::username(), std::nullopt);
        QCOMPARE(ApplicationState::password(), std::nullopt);
        QCOMPARE(ApplicationState::id(), std::nullopt);
        QCOMPARE(ApplicationState::privileges(), std::nullopt);
        QCOMPARE(ApplicationState::name(), std::nullopt);
        QCOMPARE(ApplicationState::connectionURL(), std::nullopt);

        // These have a fixed default instead of being empty.
        QVERIFY(ApplicationState::standaloneMode());
        QVERIFY(!ApplicationState::developmentStage());
        QCOMPARE(ApplicationState::softwarePackage(), SoftwarePackage::CLINIVERON);
        QCOMPARE(ApplicationState::versionName(), QStringLiteral("1.08"));
        QCOMPARE(ApplicationState::versionCode(), 19);
        QCOMPARE(ApplicationState::dateTimeFormat(), QStringLiteral("d MMM yyyy hh:mm AP"));
        QCOMPARE(ApplicationState::dateFormat(), QStringLiteral("d MMM yyyy"));
    }

    void nullDateTimeIsOneFixedObject()
    {
        const QDateTime& first = ApplicationState::nullDateTime();
        QCOMPARE(first, QDateTime(QDate(2000, 3, 2), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(first.timeSpec(), Qt::LocalTime);
        // Compares addresses, not values: each call must return a reference to the same object.
        QCOMPARE(&ApplicationState::nullDateTime(), &first);
    }

    void presetCacheKeepsTheGivenList_data()
    {
        // The row carries an index into the table, since an int needs no meta-type declaration of
        // its own; the row is named after the cache.
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(presetCaches)); ++i)
            QTest::newRow(presetCaches[i].name) << i;
    }

    void presetCacheKeepsTheGivenList()
    {
        QFETCH(int, index);
        const PresetCache& cache = presetCaches[index];
        auto list = std::make_shared<PresetList>();
        cache.write(list);
        // The pointers must be equal: the cache shares the caller's list and makes no copy.
        QCOMPARE(cache.read().get(), list.get());

        // The add-preset dialog appends to the list it read.
        cache.read()->append(preset(7));
        // The append went through the pointer that was read, yet shows in the list that was
        // written.
        QCOMPARE(list->size(), 1);
        QCOMPARE(cache.read()->first()->presetId, 7);

        // Empties the cache again, which also shows that null is an accepted value.
        cache.write(nullptr);
        QVERIFY(cache.read() == nullptr);
    }

    void templateCacheKeepsTheGivenList_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(templateCaches)); ++i)
            QTest::newRow(templateCaches[i].name) << i;
    }

    void templateCacheKeepsTheGivenList()
    {
        QFETCH(int, index);
        const TemplateCache& cache = templateCaches[index];
        auto list = std::make_shared<TemplateList>();
        cache.write(list);
        cache.read()->append(std::make_shared<Template>());
        QCOMPARE(cache.read().get(), list.get());
        QCOMPARE(list->size(), 1);
        cache.write(nullptr);
    }

    void settingsKeepTheGivenRecord()
    {
        auto settings = std::make_shared<Settings>();
        ApplicationState::settings(settings);
        // Changes the record through the accessor; the local pointer sees the change because both
        // refer to one object.
        ApplicationState::settings()->language = QStringLiteral("Arabic");
        QCOMPARE(settings->language, QStringLiteral("Arabic"));
        QCOMPARE(ApplicationState::settings().get(), settings.get());
        ApplicationState::settings(nullptr);
    }

    // A worker replaces the cache over and over, as the reload of presets
    // after a client login does, while this thread reads it: every read must
    // give a whole list, and a list once read must stay intact after the
    // cache has moved on.
    void workerSwapsCacheWhileWindowThreadReads()
    {
        constexpr int swaps = 20000;
        // Both values are set before the worker starts, so any null seen in the loop below counts
        // as a fault.
        ApplicationState::complaints(selfDescribingList(1));
        ApplicationState::settings(std::make_shared<Settings>());
        std::atomic<bool> done{false};
        std::thread worker([&done] {
            for (int i = 0; i < swaps; ++i) {
                // The length runs from 1 to 8 and differs from one swap to the next, so a mixture
                // of two lists would not match its own ids.
                ApplicationState::complaints(selfDescribingList(1 + i % 8));
                ApplicationState::settings(std::make_shared<Settings>());
            }
            done = true;
        });

        int reads = 0;
        int torn = 0;
        std::shared_ptr<PresetList> kept = ApplicationState::complaints();
        // Goes on for at least 1000 reads even when the worker finishes early.
        while (!done.load() || reads < 1000) {
            const std::shared_ptr<PresetList> list = ApplicationState::complaints();
            if (!list || !isWhole(*list))
                ++torn;
            if (!ApplicationState::settings())
                ++torn;
            // Holds on to a list now and then while the cache is replaced underneath; it is
            // examined after the worker has ended.
            if (reads % 97 == 0)
                kept = list;
            ++reads;
        }
        // Joined before any check, because a failing QCOMPARE returns, and destroying a thread
        // that is still joinable ends the process.
        worker.join();
        QCOMPARE(torn, 0);
        QVERIFY(isWhole(*kept));
        QVERIFY(isWhole(*ApplicationState::complaints()));
        // The last swap has i = 19999, and 19999 % 8 is 7, so the final list has 8 entries.
        QCOMPARE(ApplicationState::complaints()->size(), 1 + (swaps - 1) % 8);
        ApplicationState::complaints(nullptr);
        ApplicationState::settings(nullptr);
    }

    // Clearing one field must leave the others alone. The id and name stay set afterwards, which
    // no later test here depends on.
    void userFieldsAreReplacedOneByOne()
    {
        ApplicationState::id(42);
        ApplicationState::name(QStringLiteral("Dr Samir"));
        ApplicationState::username(QStringLiteral("samir"));
        ApplicationState::privileges(qint64(1) << 27);
        // A logout clears the login but keeps who it was.
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
        ApplicationState::privileges(std::nullopt);
        QCOMPARE(ApplicationState::privileges(), std::nullopt);
        QCOMPARE(ApplicationState::id(), 42);
        QCOMPARE(ApplicationState::name(), QStringLiteral("Dr Samir"));
    }

    // The location is the executable's folder whatever the file is called.
    void programLocationIsTheExecutablesFolder()
    {
        const QString location = ApplicationState::programLocation();
        QCOMPARE(location, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        // The same folder the fallback (no application object) would find.
        QCOMPARE(location,
                 QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath()
                     + QLatin1Char('/'));
        QVERIFY(QFileInfo(location).isAbsolute());
        // Both paths are the location with a name added, so the location has to end in a slash.
        QCOMPARE(ApplicationState::loginDetailsFile(), location + QStringLiteral("ldet"));
        QCOMPARE(ApplicationState::subreportDirectory(), location + QStringLiteral("reports/"));
        // A second call gives the same answer as the first.
        QCOMPARE(ApplicationState::programLocation(), location);
    }
};

QTEST_GUILESS_MAIN(TestApplicationState)
#include "tst_application_state.moc"
