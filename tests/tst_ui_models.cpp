/*
 * Checks the table and list models that the user interface puts over lists of records. Small
 * in-memory Preset and Patient records are placed in a model, which is then read through the usual
 * Qt calls or changed through add, remove and clear. A signal spy counts the modelReset signals,
 * so the tests pin down both the resulting rows and how often views are told to reload. One
 * UiFixture serves the whole class, and a test that changes the language has to set it back.
 */
#include "UiFixture.h"

#include "database/model/Patient.h"
#include "database/model/Preset.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Gender.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/framework/MyQTableModel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// The id decides whether two presets count as equal, so the tests choose it on purpose: the same
// id for equal records, and no id for records that equal only themselves.
std::shared_ptr<Preset> preset(std::optional<qint64> id, const QString& name)
{
    auto record = std::make_shared<Preset>();
    record->presetId = id;
    record->name = name;
    return record;
}

// Pairs the name of a field with the key of its header. The last column has no key and so gets no
// header text, but it still counts as a column.
const TableColumns presetColumns = {{QStringLiteral("name"), TextKey::name},
                                    {QStringLiteral("presetType"), TextKey::type},
                                    {QStringLiteral("presetId"), std::nullopt}};

// Reduces records to their names so that rows can be compared as strings. A record without a name
// gives an empty entry, which keeps the positions aligned.
QStringList namesOf(const QList<std::shared_ptr<Preset>>& presets)
{
    QStringList names;
    for (const std::shared_ptr<Preset>& record : presets)
        names << record->name.value_or(QString());
    return names;
}

} // namespace

class TestModels : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;

private Q_SLOTS:
    // Runs once before all tests, not before each one, so the loaded language carries over from
    // one test to the next.
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void cleanupTestCase() { m_fixture.stop(); }

    void aTableShowsItsColumnsInOrderWithHeadersFromTheBundle()
    {
        MyQTableModel<Preset> model(QList<std::shared_ptr<Preset>>(), presetColumns);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), ApplicationUtilities::text(TextKey::name));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), ApplicationUtilities::text(TextKey::type));
        // A column without a key answers with an invalid value instead of an empty string. The
        // vertical header and other roles do the same, which leaves Qt to its defaults.
        QVERIFY(!model.headerData(2, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void aHeaderFollowsTheBundleOfTheMoment()
    {
        MyQTableModel<Preset> model(QList<std::shared_ptr<Preset>>(), presetColumns);
        UiFixture::useLanguage(Language::ARABIC);
        // Both Arabic texts are taken before the language goes back to English, and the checks
        // come only after that. A failing check returns at once and would otherwise leave Arabic
        // loaded for the tests that follow.
        const QString arabicHeader = model.headerData(0, Qt::Horizontal).toString();
        const QString arabicText = ApplicationUtilities::text(TextKey::name);
        UiFixture::useLanguage(Language::ENGLISH);
        QCOMPARE(arabicHeader, arabicText);
        // The same model object now gives a different header, so the text is looked up on each
        // request and not kept from construction.
        QVERIFY(arabicHeader != model.headerData(0, Qt::Horizontal).toString());
    }

    void cellsShowFieldsOperationsAndNothingForOtherRoles()
    {
        auto patient = std::make_shared<Patient>();
        patient->name = QStringLiteral("Mona Salah");
        patient->gender = value(Gender::FEMALE);
        // The first column reads a field, the second the result of an operation on the patient.
        // Both are addressed by name in the same way, and the edit role gives the same text as the
        // display role.
        MyQTableModel<Patient> model(QList<std::shared_ptr<Patient>>{patient},
                                     TableColumns{{QStringLiteral("name"), TextKey::name},
                                                  {QStringLiteral("displayName"), TextKey::name}});
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Mona Salah"));
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(), QStringLiteral("Mona Salah"));
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
        // The model holds the creator's record: a change in place shows once announced.
        patient->name = QStringLiteral("Mona Salah Adel");
        // The spy is created after the record was changed, so the one reset it counts can only
        // come from changed().
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.changed();
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Mona Salah Adel"));
        QCOMPARE(model.record(0), std::static_pointer_cast<AbstractModel>(patient));
    }

    void operationsChangeTheRowsAndAnnounceThemOnce_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("announcements");
        const QStringList all = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("b")};
        QTest::newRow("add one") << "add one" << (all + QStringList{QStringLiteral("d")}) << 1;
        // Two records added in one call still cause a single reset.
        QTest::newRow("add several") << "add several" << (all + QStringList{QStringLiteral("d"), QStringLiteral("e")})
                                     << 1;
        // Adding an empty optional is the one operation here that announces nothing.
        QTest::newRow("add none") << "add none" << all << 0;
        QTest::newRow("clear") << "clear" << QStringList() << 1;
        // Index 1 is the first "b", so a, b, c, b becomes a, c, b. The next row gets the same
        // result by passing an equal record, because only the first match is removed.
        QTest::newRow("remove index") << "remove index" << QStringList{"a", "c", "b"} << 1;
        QTest::newRow("remove item") << "remove item" << QStringList{"a", "c", "b"} << 1;
        // Nothing matches id 9 and the rows stay as they were, yet the removal is still announced
        // once.
        QTest::newRow("remove a stranger") << "remove a stranger" << all << 1;
        // The list names the same record twice, and each entry removes one match: the first "b",
        // then the second, which leaves a, c after one reset.
        QTest::newRow("remove one twice") << "remove one twice" << QStringList{"a", "c"} << 1;
    }
    void operationsChangeTheRowsAndAnnounceThemOnce()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, rows);
        QFETCH(int, announcements);
        // Two presets of the same id are equal: "b" is held twice.
        const auto b = preset(2, QStringLiteral("b"));
        QList<std::shared_ptr<Preset>> start = {preset(1, QStringLiteral("a")), b, preset(3, QStringLiteral("c")),
                                                preset(2, QStringLiteral("b"))};
        MyQTableModel<Preset> table(start, presetColumns);
        MyQListModel<Preset> list(start);
        QSignalSpy tableResets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy listResets(&list, &QAbstractItemModel::modelReset);
        // A generic lambda, so the table and the list, which are different types, go through
        // exactly the same calls and must end with the same rows and the same number of resets.
        const auto apply = [&](auto& model) {
            if (operation == QLatin1String("add one"))
                model.add(preset(4, QStringLiteral("d")));
            else if (operation == QLatin1String("add several"))
                model.add(QList<std::shared_ptr<Preset>>{preset(4, QStringLiteral("d")), preset(5, QStringLiteral("e"))});
            else if (operation == QLatin1String("add none"))
                model.add(std::optional<QList<std::shared_ptr<Preset>>>());
            else if (operation == QLatin1String("clear"))
                model.clear();
            else if (operation == QLatin1String("remove index"))
                model.remove(1);
            else if (operation == QLatin1String("remove item"))
                model.remove(preset(2, QStringLiteral("another b")));
            else if (operation == QLatin1String("remove a stranger"))
                model.remove(preset(9, QStringLiteral("z")));
            else if (operation == QLatin1String("remove one twice"))
                model.remove(QList<std::shared_ptr<Preset>>{b, b});
        };
        apply(table);
        apply(list);
        QCOMPARE(namesOf(table.items()), rows);
        QCOMPARE(namesOf(list.items()), rows);
        QCOMPARE(table.rowCount(), rows.size());
        QCOMPARE(tableResets.size(), announcements);
        QCOMPARE(listResets.size(), announcements);
    }

    void recordsWithoutIdAreDistinct()
    {
        const auto first = preset(std::nullopt, QStringLiteral("first"));
        const auto second = preset(std::nullopt, QStringLiteral("first"));
        MyQListModel<Preset> list(QList<std::shared_ptr<Preset>>{first, second});
        list.remove(second);
        QCOMPARE(list.size(), 1);
        // Both records have the same name, so only comparing the pointers shows that the right one
        // was left. Had two missing ids counted as equal, removing second would have taken first,
        // the earlier match.
        QCOMPARE(list.item(0), first);
    }

    void itemsIsACopy()
    {
        MyQTableModel<Preset> model(QList<std::shared_ptr<Preset>>{preset(1, QStringLiteral("a"))}, presetColumns);
        // Emptying the returned list must not touch the model, so rows are changed through the
        // model's own operations, which also announce the change.
        QList<std::shared_ptr<Preset>> copy = model.items();
        copy.clear();
        QCOMPARE(model.rowCount(), 1);
    }

    void aListShowsRecordsAndConstantsByTheirTextForm()
    {
        MyQListModel<Preset> records(QList<std::shared_ptr<Preset>>{preset(1, QStringLiteral("Cairo"))});
        QCOMPARE(records.data(records.index(0)).toString(), QStringLiteral("Cairo"));
        QVERIFY(!records.data(records.index(0), Qt::DecorationRole).isValid());
        // The same list model also takes plain enum values. A record is shown by its name, here
        // "Cairo", and a constant by its label.
        MyQListModel<Gender> constants(QList<Gender>{Gender::MALE, Gender::FEMALE});
        QCOMPARE(constants.data(constants.index(1)).toString(), label(Gender::FEMALE));
        QCOMPARE(constants.indexOf(Gender::FEMALE), 1);
    }
};

QTEST_MAIN(TestModels)
#include "tst_ui_models.moc"
