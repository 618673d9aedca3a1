/*
 * Runs the data access objects for presets, templates, settings and application information
 * against a real database, checking stored rows as well as the errors raised. Before each test and
 * each data row, init() builds a container on a new temporary folder and registers it with
 * DataAccessObject, so the static instance() accessors reach that database; cleanup() undoes this
 * in reverse order. A test thus starts from the seeded rows alone and stores whatever else it
 * needs. The _data methods supply rows in which an invalid QVariant means an absent value and an
 * empty failure text means the call must pass. failureOf() turns a refusal into the error code's
 * name, which is compared with that text.
 */
#include "bean/ApplicationState.h"
#include "database/dao/ApplicationInformationDAO.h"
#include "database/dao/PresetDAO.h"
#include "database/dao/SettingsDAO.h"
#include "database/dao/TemplateDAO.h"
#include "database/DatabaseConnection.h"
#include "database/DatabaseException.h"
#include "database/DatabaseStatement.h"
#include "database/SpringConfiguration.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/ErrorCode.h"
#include "exception/ValidationException.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

const QByteArray testKey = QByteArrayLiteral("preset template settings test key");

using PresetEntry = QPair<QString, QString>; // type, name
using PresetEntries = QList<PresetEntry>;

// Maps an invalid QVariant to no value but keeps blank text as it is: QVariant("  ") gives an
// optional holding two blanks. The tests need that difference, because an absent and a blank value
// must both reach the data access object.
std::optional<QString> optionalText(const QVariant& value)
{
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A record built without an id has no key yet, so saving it inserts a row.
// saveCollectionIsOneTransaction() also passes 0, to show that this counts as no key.
std::shared_ptr<Preset> makePreset(const std::optional<QString>& type, const std::optional<QString>& name,
                                   std::optional<qint64> id = std::nullopt)
{
    auto preset = std::make_shared<Preset>();
    preset->presetId = id;
    preset->presetType = type;
    preset->name = name;
    return preset;
}

std::shared_ptr<Template> makeTemplate(const std::optional<QString>& type, const std::optional<QString>& text,
                                       std::optional<qint64> id = std::nullopt)
{
    auto entry = std::make_shared<Template>();
    entry->templateId = id;
    entry->templateType = type;
    entry->text = text;
    return entry;
}

// The name of the error code that the call raised, "" when it passed.
template <class Call>
QString failureOf(Call call)
{
    // Other exceptions, such as DatabaseException, pass through and fail the running test, so a
    // database fault cannot be mistaken for a broken rule.
    try {
        call();
    } catch (const ValidationException& failure) {
        // The error code is optional. An exception without one gets its own marker, so it cannot
        // look like the empty text that stands for success.
        return failure.errorCode() ? Enums::name(*failure.errorCode())
                                   : QStringLiteral("(no error code)");
    }
    // This is a null QString while the data rows hold "", and QString treats the two as equal, so
    // QCOMPARE accepts a passing call.
    return QString();
}

// Sorting frees the tests from the order in which find() returns its rows. An absent name shows up
// as "(none)" instead of being dropped, so the length of the list still equals the number of
// records.
QStringList sortedNames(const QList<std::shared_ptr<Preset>>& presets)
{
    QStringList names;
    for (const std::shared_ptr<Preset>& preset : presets)
        names.append(preset->name.value_or(QStringLiteral("(none)")));
    // The default sort is case-sensitive and goes by character code, so capitals come before small
    // letters; expected lists have to be written in that order.
    names.sort();
    return names;
}

QStringList sortedTexts(const QList<std::shared_ptr<Template>>& templates)
{
    QStringList texts;
    for (const std::shared_ptr<Template>& entry : templates)
        texts.append(entry->text.value_or(QStringLiteral("(none)")));
    texts.sort();
    return texts;
}

} // namespace

// QTest::addColumn and QFETCH carry the code in a QVariant, which needs the enumeration registered
// as a metatype. The macro has to stand at global scope, hence its place after the unnamed
// namespace. PresetEntries needs no such line, since Qt registers lists and pairs of known types
// by itself.
Q_DECLARE_METATYPE(ErrorCode)

class TestDaoPresetTemplateSettings : public QObject {
    Q_OBJECT

private:
    // Declared before m_container so that, if the fixture is destroyed while both are set, its
    // container reference goes first and the folder is deleted after it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<SpringConfiguration> m_container;

    // Counts with plain SQL rather than through a data access object, so the check does not depend
    // on the find() code under test.
    int count(const QString& table)
    {
        // A table name cannot be a bound parameter, so it is joined into the statement; the
        // callers pass literals.
        DatabaseStatement statement(m_container->connection(), QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // COUNT(*) yields exactly one row even for an empty table, so a single step is enough to
        // read the result.
        statement.step();
        return static_cast<int>(statement.columnInt64(0));
    }

    // Seeds through the same save() that the tests examine, so the entries must obey the preset
    // rules themselves. A refused entry throws out of the test and fails it.
    void storePresets(const PresetEntries& entries)
    {
        for (const PresetEntry& entry : entries)
            PresetDAO::instance()->save(*makePreset(entry.first, entry.second));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set once for the whole run, as init() and cleanup() leave the bundle alone.
        // errorCodesAndTexts() expects the English wording.
        ApplicationState::textBundle(ApplicationState::defaultTextBundle());
    }

    // QtTest calls this before every data row too, not just once per test method. presetRules()
    // relies on that when it expects the row count to be exactly what the current row stored.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_container = std::make_shared<SpringConfiguration>(m_folder->filePath(QStringLiteral("data")), testKey);
        // Has to come before any instance() call in a test, since those hand out the components of
        // the container registered here.
        DataAccessObject::initializeSpringContainer(m_container);
    }

    void cleanup()
    {
        // The order matters: the container is first withdrawn from DataAccessObject, then this
        // fixture's reference is released, and last the folder goes, because the destructor of
        // QTemporaryDir deletes the directory in which the container was given its data path.
        DataAccessObject::shutdownSpringContainer();
        m_container.reset();
        m_folder.reset();
    }

    void instancesAreTheContainersOwn()
    {
        QVERIFY(PresetDAO::instance());
        QCOMPARE(PresetDAO::instance(), PresetDAO::instance());
        QCOMPARE(TemplateDAO::instance(), TemplateDAO::instance());
        QCOMPARE(SettingsDAO::instance(), SettingsDAO::instance());
        QCOMPARE(ApplicationInformationDAO::instance(), ApplicationInformationDAO::instance());
        // Ties the static accessor to the container: both ways of asking must yield the very same
        // object, not merely an equal one.
        QCOMPARE(m_container->component<PresetDAO>(), PresetDAO::instance());
        QCOMPARE(PresetDAO::instance()->tableName(), QStringLiteral("Preset"));
        QCOMPARE(PresetDAO::instance()->primaryKeyName(), QStringLiteral("presetId"));
        QCOMPARE(SettingsDAO::instance()->primaryKeyName(), QStringLiteral("settingsId"));
        QCOMPARE(ApplicationInformationDAO::instance()->primaryKeyName(), QStringLiteral("applicationInformationId"));
    }

    void errorCodesAndTexts_data()
    {
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("NAME_REQUIRED") << ErrorCode::NAME_REQUIRED << 1372 << "You need to enter the name";
        QTest::newRow("ERROR") << ErrorCode::ERROR << 1100 << "Error";
        QTest::newRow("NAME_ALREADY_EXIST") << ErrorCode::NAME_ALREADY_EXIST << 1390 << "The name already exist";
        QTest::newRow("DURATION_BETWEEN_BACKUPS_REQUIRED")
            << ErrorCode::DURATION_BETWEEN_BACKUPS_REQUIRED << 2551
            << "You need to specify the duration between backup operations";
        QTest::newRow("DURATION_BETWEEN_BACKUPS_NOT_VALID")
            << ErrorCode::DURATION_BETWEEN_BACKUPS_NOT_VALID << 2646
            << "The duration between backup operations is not valid";
        QTest::newRow("MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED")
            << ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED << 2658
            << "You need to specify the maximum number of backups";
        QTest::newRow("MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID")
            << ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID << 2753 << "The maximum number of backups is not valid";
        QTest::newRow("BACKUP_LOCATION_REQUIRED")
            << ErrorCode::BACKUP_LOCATION_REQUIRED << 1838 << "You need to specify the backup location";
    }

    void errorCodesAndTexts()
    {
        QFETCH(ErrorCode, code);
        QFETCH(int, number);
        QFETCH(QString, text);
        // The numbers are pinned here as literals, so renumbering the enumeration makes the row
        // fail.
        QCOMPARE(value(code), number);
        // QVERIFY leaves the method on failure, which keeps the next line from dereferencing an
        // empty optional.
        QVERIFY(textKey(code));
        QCOMPARE(ApplicationUtilities::text(*textKey(code)), text);
        // An exception built from a code alone must fill in the rest: BAD_REQUEST as its type and
        // the code's own text key.
        const ValidationException failure(code);
        QCOMPARE(failure.errorType(), std::optional<ErrorType>(ErrorType::BAD_REQUEST));
        QCOMPARE(failure.textKey(), textKey(code));
    }

    void presetRules_data()
    {
        QTest::addColumn<PresetEntries>("stored");
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("failure");

        const QVariant medicine = QStringLiteral("Medicine");
        const QVariant none;
        const PresetEntries nothing;
        QTest::newRow("new name") << nothing << medicine << QVariant(QStringLiteral("Aspirin")) << "";
        QTest::newRow("no name") << nothing << medicine << none << "NAME_REQUIRED";
        QTest::newRow("blank name") << nothing << medicine << QVariant(QStringLiteral(" \t\n")) << "NAME_REQUIRED";
        // With both values missing, the name is the one reported, which fixes the order of the two
        // checks.
        QTest::newRow("no name before no type") << nothing << none << none << "NAME_REQUIRED";
        QTest::newRow("no type") << nothing << none << QVariant(QStringLiteral("Aspirin")) << "ERROR";
        QTest::newRow("blank type") << nothing << QVariant(QStringLiteral("  ")) << QVariant(QStringLiteral("Aspirin"))
                                    << "ERROR";
        QTest::newRow("same name, same type")
            << PresetEntries{{"Medicine", "Aspirin"}} << medicine << QVariant(QStringLiteral("Aspirin"))
            << "NAME_ALREADY_EXIST";
        QTest::newRow("same name, other type")
            << PresetEntries{{"Complaint", "Aspirin"}} << medicine << QVariant(QStringLiteral("Aspirin")) << "";
        // Guards the duplicate check against pattern matching. Taken as a LIKE pattern, 50% would
        // match the stored "50 mg" and the save would be wrongly refused.
        QTest::newRow("50% beside 50 mg") << PresetEntries{{"Medicine", "50 mg"}} << medicine
                                          << QVariant(QStringLiteral("50%")) << "";
        QTest::newRow("50% beside 50%") << PresetEntries{{"Medicine", "50%"}} << medicine
                                        << QVariant(QStringLiteral("50%")) << "NAME_ALREADY_EXIST";
        // The reverse case: here the percent sign is in the stored name, which must not act as a
        // pattern either.
        QTest::newRow("50 mg beside 50%") << PresetEntries{{"Medicine", "50%"}} << medicine
                                          << QVariant(QStringLiteral("50 mg")) << "";
        // As a pattern a_c would match "abc", because an underscore stands for any one character.
        QTest::newRow("underscore is a plain character")
            << PresetEntries{{"Medicine", "abc"}} << medicine << QVariant(QStringLiteral("a_c")) << "";
        QTest::newRow("a_c beside a_c") << PresetEntries{{"Medicine", "a_c"}} << medicine
                                        << QVariant(QStringLiteral("a_c")) << "NAME_ALREADY_EXIST";
        // If the exclamation mark were read as an escape, a!b would mean "ab": it would miss its
        // own twin in this row and clash with a different name in the next one.
        QTest::newRow("escape character beside itself")
            << PresetEntries{{"Medicine", "a!b"}} << medicine << QVariant(QStringLiteral("a!b")) << "NAME_ALREADY_EXIST";
        QTest::newRow("escape character is a plain character")
            << PresetEntries{{"Medicine", "ab"}} << medicine << QVariant(QStringLiteral("a!b")) << "";
        QTest::newRow("backslash") << PresetEntries{{"Medicine", "a\\b"}} << medicine
                                   << QVariant(QStringLiteral("a\\b")) << "NAME_ALREADY_EXIST";
        // Uniqueness is case-sensitive, unlike the nameContains search in presetCriteria_data(),
        // which ignores case.
        QTest::newRow("letter case differs")
            << PresetEntries{{"Medicine", "aspirin"}} << medicine << QVariant(QStringLiteral("Aspirin")) << "";
        // Names are compared untrimmed. Blanks count for nothing only when the whole name consists
        // of them.
        QTest::newRow("trailing blank differs")
            << PresetEntries{{"Medicine", "Aspirin"}} << medicine << QVariant(QStringLiteral("Aspirin ")) << "";
        // The apostrophe would end a text literal early if the name were joined into the SQL, so
        // this row also shows that such a name can be stored and found again.
        QTest::newRow("quote") << PresetEntries{{"City", "Qasr al-Nil's"}} << QVariant(QStringLiteral("City"))
                               << QVariant(QStringLiteral("Qasr al-Nil's")) << "NAME_ALREADY_EXIST";
        QTest::newRow("arabic") << PresetEntries{{"City", "\u0627\u0644\u062c\u064a\u0632\u0629"}}
                                << QVariant(QStringLiteral("City"))
                                << QVariant(QStringLiteral("\u0627\u0644\u062c\u064a\u0632\u0629")) << "NAME_ALREADY_EXIST";
    }

    void presetRules()
    {
        QFETCH(PresetEntries, stored);
        QFETCH(QVariant, type);
        QFETCH(QVariant, name);
        QFETCH(QString, failure);
        storePresets(stored);

        const auto preset = makePreset(optionalText(type), optionalText(name));
        // The lambda holds the record by reference, so whatever save() changes in it can be seen
        // below.
        QCOMPARE(failureOf([&preset] { PresetDAO::instance()->save(*preset); }), failure);
        // One row more than was stored if the save passed, none more if it was refused: with one
        // stored entry the count is 2 or 1.
        QCOMPARE(count(QStringLiteral("preset")), int(stored.size()) + (failure.isEmpty() ? 1 : 0));
        // The fetched column still holds the original blanks, while the record's name has been
        // cleared. This holds even though the save was refused, as in the row "blank name".
        if (name.isValid() && AbstractModel::isBlank(name.toString()))
            QVERIFY(!preset->name); // the blanked name stays blanked in the caller's record
    }

    void changeKeepsOrTakesAName()
    {
        storePresets({{"Medicine", "Aspirin"}, {"Medicine", "Panadol"}});
        PresetSearch search;
        search.name = QStringLiteral("Panadol");
        const std::shared_ptr<Preset> panadol = PresetDAO::instance()->find(&search).value(0);
        // value(0) gives a null pointer for an empty list, so this catches a failed search before
        // the record is used.
        QVERIFY(panadol);

        // The duplicate check must leave out the record's own row; otherwise no preset could be
        // changed without being renamed. An exception here would escape and fail the test.
        PresetDAO::instance()->change(*panadol); // keeps its own name
        panadol->name = QStringLiteral("Aspirin");
        QCOMPARE(failureOf([&panadol] { PresetDAO::instance()->change(*panadol); }),
                 QStringLiteral("NAME_ALREADY_EXIST"));
        // The record in memory now says Aspirin, so the names are read back from the database to
        // show that the refused change was not stored.
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Aspirin", "Panadol"}));
    }

    void saveCollectionIsOneTransaction()
    {
        storePresets({{"City", "Cairo"}});
        // The first twin would be accepted by itself; the second clashes with it inside the same
        // list. Cairo being the only name afterwards shows that the first was not kept either.
        const PresetDAO::RecordList twins = {makePreset(QStringLiteral("City"), QStringLiteral("Giza")),
                                             makePreset(QStringLiteral("City"), QStringLiteral("Giza"))};
        QCOMPARE(failureOf([&twins] { PresetDAO::instance()->save(twins); }), QStringLiteral("NAME_ALREADY_EXIST"));
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Cairo"}));

        std::shared_ptr<Preset> cairo = PresetDAO::instance()->find(nullptr).value(0);
        cairo->name = QStringLiteral("Cairo City");
        const auto giza = makePreset(QStringLiteral("City"), QStringLiteral("Giza"));
        // A key of 0 is treated like a missing one, so this record is to be inserted and given a
        // real key.
        const auto noKey = makePreset(QStringLiteral("City"), QStringLiteral("Luxor"), 0);
        // One list mixes both kinds of write: cairo carries a key and is updated, while giza and
        // noKey are inserted. That makes 1 + 2 = 3 rows, and the new keys are written back into
        // the caller's records.
        PresetDAO::instance()->save(PresetDAO::RecordList{cairo, giza, noKey});
        QVERIFY(giza->presetId);
        QVERIFY(*noKey->presetId != 0);
        QCOMPARE(count(QStringLiteral("preset")), 3);
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Cairo City", "Giza", "Luxor"}));
    }

    void removeCollection()
    {
        storePresets({{"City", "Cairo"}, {"City", "Giza"}, {"City", "Luxor"}});
        // An empty list must remove nothing; it must not be read as a request without criteria
        // that covers every row.
        PresetDAO::instance()->remove(PresetDAO::RecordList());
        QCOMPARE(count(QStringLiteral("preset")), 3);
        PresetDAO::RecordList all = PresetDAO::instance()->find(nullptr);
        // Sorted by name so the positions below are known: 0 is Cairo, 1 is Giza, 2 is Luxor.
        // Dereferencing the names is fine because each entry stored above has one.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return *a->name < *b->name; });
        PresetDAO::instance()->remove(PresetDAO::RecordList{all.at(0), all.at(2)});
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Giza"}));
    }

    // The schema keeps no foreign keys on the preset columns: the data
    // access refuses, as the database would, to leave a record pointing at
    // nothing.
    void aPresetStillReferredToStays_data()
    {
        // Each row names a table and the column in it that holds a preset key. A new column of
        // that kind needs a row here, as the schema itself does not guard it.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("a patient's city") << "patient" << "city_preset_id";
        QTest::newRow("a complaint") << "complaint" << "complaint_preset_id";
        QTest::newRow("a diagnosis") << "diagnosis" << "diagnosis_preset_id";
        QTest::newRow("a prescription") << "prescription" << "medicine_preset_id";
        QTest::newRow("a medical problem") << "medical_problem" << "medical_problem_preset_id";
        QTest::newRow("a medication") << "medication" << "medication_preset_id";
        QTest::newRow("an allergy") << "allergy" << "allergy_preset_id";
    }

    void aPresetStillReferredToStays()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        storePresets({{"City", "Cairo"}, {"City", "Giza"}});
        PresetDAO::RecordList all = PresetDAO::instance()->find(nullptr);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return *a->name < *b->name; });
        // The referring row is written with plain SQL and fills just the one column. Table and
        // column names cannot be bound, so they go in through arg(), while the key is bound at
        // index 1, the first parameter.
        DatabaseStatement insert(m_container->connection(),
                                 QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column));
        insert.bindInt64(1, *all.at(0)->presetId);
        insert.execute();

        // Written out instead of using QVERIFY_THROWS_EXCEPTION because the exception itself has
        // to be asked for its reason.
        try {
            PresetDAO::instance()->remove(*all.at(0));
            QFAIL("a preset still referred to was removed");
        } catch (const DatabaseException& failure) {
            QVERIFY(failure.isStillReferredTo());
        }
        // The list holds both Cairo, which is referred to, and Giza, which is not. The refusal
        // must cover the whole list, so both names are still there afterwards.
        QVERIFY_THROWS_EXCEPTION(DatabaseException, PresetDAO::instance()->remove(all));
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Cairo", "Giza"}));
        // Giza alone can go, which shows that the guard looks at the given preset and not at
        // whether the table is referred to at all.
        PresetDAO::instance()->remove(*all.at(1));
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Cairo"}));
    }

    // A null element is refused before anything is written or removed.
    void nullElementsAreRefused()
    {
        storePresets({{"City", "Cairo"}});
        const std::shared_ptr<Preset> cairo = PresetDAO::instance()->find(nullptr).value(0);
        // The null comes after a valid element on purpose: Giza must not be stored although it
        // stands first. The removal below does the same with cairo.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 PresetDAO::instance()->save(PresetDAO::RecordList{
                                     makePreset(QStringLiteral("City"), QStringLiteral("Giza")), nullptr}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 PresetDAO::instance()->remove(PresetDAO::RecordList{cairo, nullptr}));
        QCOMPARE(sortedNames(PresetDAO::instance()->find(nullptr)), (QStringList{"Cairo"}));

        const auto rest = makeTemplate(QStringLiteral("Treatment"), QStringLiteral("Rest"));
        TemplateDAO::instance()->save(TemplateDAO::RecordList{rest});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 TemplateDAO::instance()->save(TemplateDAO::RecordList{
                                     makeTemplate(QStringLiteral("Treatment"), QStringLiteral("Walk")), nullptr}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 TemplateDAO::instance()->remove(TemplateDAO::RecordList{rest, nullptr}));
        QCOMPARE(sortedTexts(TemplateDAO::instance()->find(nullptr)), (QStringList{"Rest"}));
        // The refusals must not leave a transaction open, since later work on the same connection
        // would then run inside it.
        QVERIFY(!m_container->connection().inTransaction());
    }

    void presetCriteria_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("nameContains");
        QTest::addColumn<QStringList>("expected");
        const QVariant none;
        // Written in the order that sortedNames() produces: the blank in "50 mg" sorts before the
        // percent sign, the underscore before a small "a", and "aspirin forte" comes last because
        // small letters follow capitals.
        const QStringList all = {"50 mg", "50%", "Aspirin", "Cairo", "Giza", "Head_ache", "Headache", "aspirin forte"};
        QTest::newRow("nothing") << none << none << none << all;
        QTest::newRow("type") << QVariant(QStringLiteral("Medicine")) << none << none
                              << QStringList{"50 mg", "50%", "Aspirin", "aspirin forte"};
        QTest::newRow("type exactly") << QVariant(QStringLiteral("medicine")) << none << none << QStringList{};
        QTest::newRow("name exactly") << none << QVariant(QStringLiteral("Cairo")) << none << QStringList{"Cairo"};
        // A name from a request is compared, never matched as a pattern.
        QTest::newRow("percent in a name is no wildcard") << none << QVariant(QStringLiteral("50%")) << none
                                                          << QStringList{"50%"};
        // As a pattern this would find "Headache", with the underscore standing for the d. No
        // preset bears the literal name, so the result is empty.
        QTest::newRow("underscore in a name is no wildcard") << none << QVariant(QStringLiteral("Hea_ache")) << none
                                                             << QStringList{};
        // With the exclamation mark as an escape, 50!% would mean the text 50% and find that
        // preset.
        QTest::newRow("exclamation mark in a name escapes nothing") << none << QVariant(QStringLiteral("50!%"))
                                                                    << none << QStringList{};
        QTest::newRow("name is not trimmed") << none << QVariant(QStringLiteral(" Cairo")) << none << QStringList{};
        // A blank name is dropped as a criterion, so all presets are found. That differs from
        // save(), which refuses a blank name.
        QTest::newRow("blank name") << none << QVariant(QStringLiteral("   ")) << none << all;
        QTest::newRow("contains ignores case") << none << none << QVariant(QStringLiteral("ASPIRIN"))
                                               << QStringList{"Aspirin", "aspirin forte"};
        QTest::newRow("contains underscore literally") << none << none << QVariant(QStringLiteral("_"))
                                                       << QStringList{"Head_ache"};
        // As a wildcard the percent sign would find all eight presets instead of the one that
        // contains it.
        QTest::newRow("contains percent literally") << none << none << QVariant(QStringLiteral("%"))
                                                    << QStringList{"50%"};
        // The blank is not searched for: "50 mg" and "aspirin forte" alone contain one, yet all
        // eight are expected.
        QTest::newRow("blank contains") << none << none << QVariant(QStringLiteral(" ")) << all;
        // Aspirin contains an i as well and is left out by its type, so the two criteria must both
        // hold.
        QTest::newRow("type and contains") << QVariant(QStringLiteral("City")) << none << QVariant(QStringLiteral("i"))
                                           << QStringList{"Cairo", "Giza"};
    }

    void presetCriteria()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, name);
        QFETCH(QVariant, nameContains);
        QFETCH(QStringList, expected);
        storePresets({{"Medicine", "50 mg"},
                      {"Medicine", "50%"},
                      {"Medicine", "Aspirin"},
                      {"Medicine", "aspirin forte"},
                      {"City", "Cairo"},
                      {"City", "Giza"},
                      {"Complaint", "Head_ache"},
                      {"Complaint", "Headache"}});
        PresetSearch search;
        search.presetType = optionalText(type);
        search.name = optionalText(name);
        search.nameContains = optionalText(nameContains);
        QCOMPARE(sortedNames(PresetDAO::instance()->find(&search)), expected);
        // find() clears a blank name in the caller's own search object, so a search that is used
        // again no longer holds the blanks.
        if (name.isValid() && AbstractModel::isBlank(name.toString()))
            QVERIFY(!search.name);
    }

    void presetById()
    {
        storePresets({{"City", "Cairo"}, {"City", "Giza"}});
        // The database hands out the key, so it is looked up by name first and then used as the
        // sole criterion.
        PresetSearch byName;
        byName.name = QStringLiteral("Giza");
        const qint64 giza = *PresetDAO::instance()->find(&byName).value(0)->presetId;
        PresetSearch byId;
        byId.presetId = giza;
        QCOMPARE(sortedNames(PresetDAO::instance()->find(&byId)), (QStringList{"Giza"}));
    }

    void templates()
    {
        const auto treatment = makeTemplate(QStringLiteral("Treatment"), QStringLiteral("Rest"));
        // Templates have no required fields: blank text is cleared to no value and still stored,
        // and a record with neither type nor text is accepted too.
        const auto blank = makeTemplate(QStringLiteral("Treatment"), QStringLiteral("  \t"));
        const auto visit = makeTemplate(QStringLiteral("Patient Visit"), QStringLiteral("Follow-up"));
        const auto empty = makeTemplate(std::nullopt, std::nullopt);
        TemplateDAO::instance()->save(TemplateDAO::RecordList{treatment, blank, visit, empty});
        QVERIFY(!blank->text);
        QCOMPARE(count(QStringLiteral("template")), 4);
        {
            // The inner block destroys the statement before the data access calls that follow.
            DatabaseStatement statement(m_container->connection(),
                                        QStringLiteral("SELECT COUNT(*) FROM template WHERE system_user_id IS NULL"));
            statement.step();
            QCOMPARE(statement.columnInt64(0), qint64(4)); // a template stored here names no user
        }

        // The user does not narrow the search: no stored row names one, and still all four come
        // back for an arbitrary number.
        TemplateSearch byUser;
        byUser.systemUserId = 12345;
        QCOMPARE(TemplateDAO::instance()->find(&byUser).size(), 4);
        TemplateSearch byType;
        byType.templateType = QStringLiteral("Treatment");
        QCOMPARE(sortedTexts(TemplateDAO::instance()->find(&byType)), (QStringList{"(none)", "Rest"}));

        // The first save wrote the key into this record, so saving it again updates its row. The
        // list below still has two texts, not three.
        treatment->text = QStringLiteral("Rest for a week");
        TemplateDAO::instance()->save(TemplateDAO::RecordList{treatment});
        QCOMPARE(sortedTexts(TemplateDAO::instance()->find(&byType)), (QStringList{"(none)", "Rest for a week"}));

        TemplateDAO::instance()->remove(TemplateDAO::RecordList{blank, empty});
        QCOMPARE(sortedTexts(TemplateDAO::instance()->find(nullptr)), (QStringList{"Follow-up", "Rest for a week"}));
    }

    void settingsRules_data()
    {
        QTest::addColumn<QVariant>("automaticBackup");
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QVariant>("backups");
        QTest::addColumn<QVariant>("location");
        QTest::addColumn<QString>("failure");
        const QVariant none;
        const QVariant on(true);
        const QVariant folder(QStringLiteral("backups"));
        QTest::newRow("off, nothing else") << QVariant(false) << none << none << none << "";
        QTest::newRow("never set, nothing else") << none << none << none << none << "";
        // Together with the next row this fixes the accepted ranges, both ends included: 1 to 100
        // days and 1 to 1000 backups. The rows with 0, 101 and 1001 lie just outside.
        QTest::newRow("upper bounds") << on << QVariant(100) << QVariant(1000) << folder << "";
        QTest::newRow("lower bounds") << on << QVariant(1) << QVariant(1) << folder << "";
        // Everything is missing here and the duration is reported, so it is checked before the
        // number of backups and the location.
        QTest::newRow("no duration first") << on << none << none << none << "DURATION_BETWEEN_BACKUPS_REQUIRED";
        QTest::newRow("0 days") << on << QVariant(0) << QVariant(5) << folder << "DURATION_BETWEEN_BACKUPS_NOT_VALID";
        QTest::newRow("101 days") << on << QVariant(101) << QVariant(5) << folder
                                  << "DURATION_BETWEEN_BACKUPS_NOT_VALID";
        QTest::newRow("no number of backups") << on << QVariant(7) << none << folder
                                              << "MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED";
        QTest::newRow("0 backups") << on << QVariant(7) << QVariant(0) << folder
                                   << "MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID";
        QTest::newRow("1001 backups") << on << QVariant(7) << QVariant(1001) << folder
                                      << "MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID";
        QTest::newRow("no location") << on << QVariant(7) << QVariant(5) << none << "BACKUP_LOCATION_REQUIRED";
        QTest::newRow("blank location") << on << QVariant(7) << QVariant(5) << QVariant(QStringLiteral("  "))
                                        << "BACKUP_LOCATION_REQUIRED";
    }

    void settingsRules()
    {
        QFETCH(QVariant, automaticBackup);
        QFETCH(QVariant, days);
        QFETCH(QVariant, backups);
        QFETCH(QVariant, location);
        QFETCH(QString, failure);

        // A new database already holds one settings record, so the test changes that one instead
        // of saving its own.
        std::shared_ptr<Settings> settings = SettingsDAO::instance()->find(nullptr).value(0);
        QVERIFY(settings);
        // Noted before the change so that a refused one can be shown to have left the stored row
        // alone.
        const QDateTime storedTime = *settings->lastUpdateDate;
        settings->automaticBackup = automaticBackup.isValid() ? std::optional<bool>(automaticBackup.toBool())
                                                              : std::nullopt;
        settings->durationBetweenBackupsInDays = days.isValid() ? std::optional<int>(days.toInt()) : std::nullopt;
        settings->maximumNumberOfBackups = backups.isValid() ? std::optional<int>(backups.toInt()) : std::nullopt;
        settings->backupLocation = optionalText(location);
        settings->lastUpdateDate.reset();

        QCOMPARE(failureOf([&settings] { SettingsDAO::instance()->change(*settings); }), failure);
        if (location.isValid() && AbstractModel::isBlank(location.toString()))
            QVERIFY(!settings->backupLocation);
        const std::shared_ptr<Settings> stored = SettingsDAO::instance()->find(nullptr).value(0);
        if (failure.isEmpty()) {
            // These compare optionals, so a value that was never set must also come back as absent
            // and not as false or 0.
            QCOMPARE(stored->automaticBackup, settings->automaticBackup);
            QCOMPARE(stored->durationBetweenBackupsInDays, settings->durationBetweenBackupsInDays);
            QCOMPARE(stored->maximumNumberOfBackups, settings->maximumNumberOfBackups);
            QCOMPARE(stored->backupLocation, settings->backupLocation);
        } else {
            QCOMPARE(*stored->lastUpdateDate, storedTime);
            // The refused rows all ask for automatic backup to be on, so reading false shows that
            // the seeded value survived.
            QCOMPARE(stored->automaticBackup, std::optional<bool>(false));
        }
    }

    void settingsAreNeverRemoved()
    {
        std::shared_ptr<Settings> settings = SettingsDAO::instance()->find(nullptr).value(0);
        QVERIFY(settings);
        // Removing by record is refused with an exception rather than ignored. Removing by key,
        // used in settingsSearch(), still works.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SettingsDAO::instance()->remove(*settings));
        QCOMPARE(count(QStringLiteral("settings")), 1);
    }

    void settingsSearch()
    {
        const SettingsDAO::RecordList seeded = SettingsDAO::instance()->find(nullptr);
        QCOMPARE(seeded.size(), 1);
        QCOMPARE(seeded.constFirst()->settingsId, std::optional<qint64>(1));
        QCOMPARE(seeded.constFirst()->language, std::optional<QString>(QStringLiteral("English")));
        QVERIFY(!seeded.constFirst()->mainComputerAddress);

        auto second = std::make_shared<Settings>();
        // A key chosen by the caller is kept even though no such row exists yet: save() inserts it
        // as 5, as the list of ids below shows.
        second->settingsId = 5;
        second->language = QStringLiteral("Arabic");
        second->automaticBackup = false;
        second->mainComputerAddress = QStringLiteral("192.168.1.20"); // travels, is not stored
        SettingsDAO::instance()->save(*second);

        ApplicationSettingsSearch search;
        // Asking for the order by key lets the ids be compared directly, without sorting them in
        // the test.
        search.orderById = true;
        QList<qint64> ids;
        for (const std::shared_ptr<Settings>& settings : SettingsDAO::instance()->find(&search))
            ids.append(*settings->settingsId);
        QCOMPARE(ids, (QList<qint64>{1, 5}));
        // A lower bound on the key: of 1 and 5, just 5 is left. The bound need not be an existing
        // key.
        search.fromId = 2;
        const SettingsDAO::RecordList fromTwo = SettingsDAO::instance()->find(&search);
        QCOMPARE(fromTwo.size(), 1);
        QCOMPARE(fromTwo.constFirst()->language, std::optional<QString>(QStringLiteral("Arabic")));
        QVERIFY(!fromTwo.constFirst()->mainComputerAddress);

        // The base's delete by keys is not refused.
        SettingsDAO::instance()->remove(QList<qint64>{5});
        QCOMPARE(SettingsDAO::instance()->ids(), (QList<qint64>{1}));
    }

    void applicationInformation()
    {
        const auto dao = ApplicationInformationDAO::instance();
        std::shared_ptr<ApplicationInformation> information = dao->find(nullptr).value(0);
        QVERIFY(information);
        QCOMPARE(information->versionName, std::optional<QString>(QStringLiteral("1.08")));
        QCOMPARE(information->versionCode, std::optional<int>(19));

        information->versionName = QStringLiteral("1.09");
        // The code stays the same while the name changes, so a change to one field must go through
        // without the other.
        information->versionCode = 19;
        dao->change(*information);
        const std::shared_ptr<ApplicationInformation> changed = dao->find(nullptr).value(0);
        QCOMPARE(changed->versionName, std::optional<QString>(QStringLiteral("1.09")));
        QCOMPARE(changed->versionCode, std::optional<int>(19));

        // Neither field is required. The blank name is cleared in the caller's record, and both
        // fields read back as absent rather than as empty text or 0.
        changed->versionName = QStringLiteral("   ");
        changed->versionCode.reset();
        dao->change(*changed);
        QVERIFY(!changed->versionName);
        const std::shared_ptr<ApplicationInformation> blanked = dao->find(nullptr).value(0);
        QVERIFY(!blanked->versionName);
        QVERIFY(!blanked->versionCode);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The include after it brings
// in the moc output, which is required here because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestDaoPresetTemplateSettings)
#include "tst_dao_preset_template_settings.moc"
