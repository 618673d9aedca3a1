/*
 * Checks the shared widget helpers on real Qt widgets: filling combo boxes, lists and tables with
 * records or enum values, reading selections back as objects, and the layout, date and colour
 * rules of prepared windows. Each test builds its own widgets, sends them through the helpers and
 * compares what the widget then shows or gives back. The tests share the fixture, which is started
 * before the first test and stopped after the last, and two preset records. Tests with a matching
 * _data method run once for each of its rows.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "database/model/Preset.h"
#include "enumeration/Gender.h"
#include "enumeration/PresetType.h"
#include "userinterface/framework/ApplicationUtilitiesWidgets.h"
#include "userinterface/framework/Style.h"
#include "userinterface/framework/UtilitiesNumberEdit.h"
#include "userinterface/framework/UtilitiesWidgets.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QTest>

namespace {

// Builds a preset in memory, with or without an id. The type is CITY whatever the name, so records
// made here can differ only in id and name, which lets the tests tell a match by id from a match
// by name.
std::shared_ptr<Preset> preset(std::optional<qint64> id, const QString& name)
{
    auto record = std::make_shared<Preset>();
    record->presetId = id;
    record->name = name;
    record->presetType = value(PresetType::CITY);
    return record;
}

// Reads the entries in index order, so one comparison covers their number, their order and their
// texts. An empty entry shows up as an empty string.
QStringList entryTexts(const QComboBox& box)
{
    QStringList texts;
    for (int index = 0; index < box.count(); ++index)
        texts << box.itemText(index);
    return texts;
}

} // namespace

class TestWidgetHelpers : public QObject {
    Q_OBJECT

private:
    // The records below are built together with the test object, before initTestCase starts the
    // fixture, so building them must not depend on anything the fixture sets up.
    UiFixture m_fixture;
    // Only the pointer is const; the preset behind it could still be changed and would stay
    // changed for later tests. The table test that edits a record therefore makes its own.
    const std::shared_ptr<Preset> m_cairo = preset(11, QStringLiteral("Cairo"));
    const std::shared_ptr<Preset> m_giza = preset(12, QStringLiteral("Giza"));

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test methods, so none of them runs on a fixture
    // that did not start.
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void cleanupTestCase() { m_fixture.stop(); }

    void aComboBoxShowsTextFormsAndGivesBackTheObjects()
    {
        QComboBox box;
        Utilities::populateComboBox(&box, QList<std::shared_ptr<Preset>>{m_cairo, m_giza});
        QCOMPARE(entryTexts(box), (QStringList{QStringLiteral("Cairo"), QStringLiteral("Giza")}));
        box.setCurrentIndex(1);
        QCOMPARE(Utilities::selectedItem<Preset>(&box), m_giza);

        QComboBox genders;
        // The last argument asks for an empty entry in front, which moves the values up by one:
        // MALE is at 1 and FEMALE at 2.
        Utilities::populateComboBox(&genders, Enums::values<Gender>(), true);
        QCOMPARE(entryTexts(genders), (QStringList{QString(), label(Gender::MALE), label(Gender::FEMALE)}));
        // Enum selections come back as an optional and record selections as a shared pointer, so
        // "nothing chosen" is an empty optional here and a null pointer for presets.
        QCOMPARE(Utilities::selectedItem<Gender>(&genders), std::optional<Gender>());
        Utilities::select(&genders, Gender::FEMALE);
        QCOMPARE(genders.currentIndex(), 2);
        QCOMPARE(Utilities::selectedItem<Gender>(&genders), std::optional<Gender>(Gender::FEMALE));
    }

    void anEmptyCollectionLeavesAnEmptyBoxOrOnlyTheEmptyEntry()
    {
        QComboBox box;
        // The box is filled once before the empty list is given, so a count of 0 proves that a
        // fill replaces the old entries instead of adding to them.
        Utilities::populateComboBox(&box, QList<std::shared_ptr<Preset>>{m_cairo});
        Utilities::populateComboBox(&box, QList<std::shared_ptr<Preset>>());
        QCOMPARE(box.count(), 0);
        Utilities::populateComboBox(&box, QList<std::shared_ptr<Preset>>(), true);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.currentIndex(), 0);
        // The empty entry is the current one, at index 0, yet it must read back as no record.
        QVERIFY(!Utilities::selectedItem<Preset>(&box));
    }

    void selectMatchesByEqualityOrLeavesNoEntry_data()
    {
        QTest::addColumn<bool>("emptyFirst");
        QTest::addColumn<std::shared_ptr<Preset>>("wanted");
        QTest::addColumn<int>("index");
        // The values of a row follow the order of the columns: empty entry first, record to
        // select, expected index. Id 12 under another name must still find Giza at 1, while a
        // record named Cairo without an id must not find Cairo. An unknown record gives -1, Qt's
        // index for no current entry, even when an empty entry is there to fall back on.
        QTest::newRow("an equal record of its own") << false << preset(12, QStringLiteral("other name")) << 1;
        QTest::newRow("a record no entry carries") << true << preset(99, QStringLiteral("Aswan")) << -1;
        QTest::newRow("none with the empty entry") << true << std::shared_ptr<Preset>() << 0;
        QTest::newRow("none without the empty entry") << false << std::shared_ptr<Preset>() << -1;
        QTest::newRow("a record without id") << false << preset(std::nullopt, QStringLiteral("Cairo")) << -1;
    }
    void selectMatchesByEqualityOrLeavesNoEntry()
    {
        QFETCH(bool, emptyFirst);
        QFETCH(std::shared_ptr<Preset>, wanted);
        QFETCH(int, index);
        QComboBox box;
        Utilities::populateComboBox(&box, QList<std::shared_ptr<Preset>>{m_cairo, m_giza}, emptyFirst);
        // Starts from the last entry, so the rows that expect 0 or -1 pass only if select() really
        // moves the box away from it.
        box.setCurrentIndex(box.count() - 1);
        Utilities::select(&box, wanted);
        QCOMPARE(box.currentIndex(), index);
    }

    void thePresetComboBoxEndsWithItsMarkedAddNewEntry_data()
    {
        QTest::addColumn<PresetType>("type");
        // Qt Test checks each value against the type of its column, so the text is an optional
        // here and is unwrapped with value() only when it is compared.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("city") << PresetType::CITY << Text::addNewCity;
        QTest::newRow("medical problem") << PresetType::MEDICAL_PROBLEM << Text::addNewMedicalProblem;
        QTest::newRow("allergy") << PresetType::ALLERGY << Text::addNewAllergy;
        QTest::newRow("complaint") << PresetType::COMPLAINT << Text::addNewComplaint;
        QTest::newRow("medicine") << PresetType::MEDICINE << Text::addNewMedicine;
    }
    void thePresetComboBoxEndsWithItsMarkedAddNewEntry()
    {
        QFETCH(PresetType, type);
        QFETCH(std::optional<QString>, text);
        QComboBox box;
        // With no presets at all, two entries remain: the empty one at 0 and the "add new" one at
        // 1.
        ApplicationUtilities::poplulateComboBoxWithPresets(&box, PresetList(), type);
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.itemText(0), QString());
        QCOMPARE(box.itemText(1), text.value());
        QCOMPARE(box.itemData(1, Qt::ForegroundRole).value<QBrush>().color(), QColor(0x3F, 0x98, 0x2F));
        QVERIFY(ApplicationUtilities::isAddNewEntry(&box, 1));
        box.setCurrentIndex(1);
        QVERIFY(ApplicationUtilities::addNewEntrySelected(&box));
        // The "add new" entry carries a real Preset, not null, so a caller that only tests for
        // null would take it for a choice. It has neither id nor type, whereas the unsaved preset
        // in the next test lacks only the id.
        const std::shared_ptr<Preset> addNew = Utilities::selectedItem<Preset>(&box);
        QVERIFY(addNew);
        QVERIFY(!addNew->presetId);
        QVERIFY(!addNew->presetType);
    }

    // A preset added on a client has no id yet: it is a choice, not "add new".
    void aPresetWithoutIdIsAnOrdinaryChoice()
    {
        QComboBox box;
        const auto added = preset(std::nullopt, QStringLiteral("New Cairo"));
        // Gives four entries: empty at 0, Cairo at 1, the preset without id at 2 and "add new" at
        // 3.
        ApplicationUtilities::poplulateComboBoxWithPresets(&box, PresetList{m_cairo, added}, PresetType::CITY);
        QCOMPARE(box.count(), 4);
        Utilities::select(&box, added);
        QCOMPARE(box.currentIndex(), 2);
        QVERIFY(!ApplicationUtilities::addNewEntrySelected(&box));
        QVERIFY(!ApplicationUtilities::isAddNewEntry(&box, 0));
        // An ordinary entry has no foreground brush of its own; the "add new" entry does.
        QVERIFY(!box.itemData(2, Qt::ForegroundRole).isValid());
        QVERIFY(ApplicationUtilities::isAddNewEntry(&box, 3));
    }

    void listSelectionsComeBackInRowOrder()
    {
        QListView view;
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        const auto aswan = preset(13, QStringLiteral("Aswan"));
        const auto luxor = preset(14, QStringLiteral("Luxor"));
        Utilities::populateList(&view, QList<std::shared_ptr<Preset>>{m_cairo, m_giza, aswan, luxor});
        // The view gets its model and selection model from the fill, so it has to come before any
        // selection is made.
        QVERIFY(!Utilities::selectedItem<Preset>(&view));
        // Row 3 is selected before row 1, yet Giza from row 1 must come back first. For a single
        // item, the first of that order counts.
        view.selectionModel()->select(view.model()->index(3, 0), QItemSelectionModel::Select);
        view.selectionModel()->select(view.model()->index(1, 0), QItemSelectionModel::Select);
        QCOMPARE(Utilities::selectedItems<Preset>(&view), (QList<std::shared_ptr<Preset>>{m_giza, luxor}));
        QCOMPARE(Utilities::selectedItem<Preset>(&view), m_giza);
        // A new select() replaces the two rows chosen before and finds its record by id. A record
        // the list lacks clears the selection instead of leaving the old one.
        Utilities::select<Preset>(&view, preset(13, QStringLiteral("same id")));
        QCOMPARE(Utilities::selectedItems<Preset>(&view), QList<std::shared_ptr<Preset>>{aswan});
        Utilities::select<Preset>(&view, preset(77, QStringLiteral("stranger")));
        QVERIFY(Utilities::selectedItems<Preset>(&view).isEmpty());
    }

    void aTableGivesTheCurrentRowAndTheSelectionInItsOrder()
    {
        QTableView view;
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
        const auto aswan = preset(13, QStringLiteral("Aswan"));
        Utilities::populateTable(&view, QList<std::shared_ptr<Preset>>{m_cairo, m_giza, aswan},
                                 TableColumns{{QStringLiteral("name"), TextKey::name}});
        QVERIFY(!Utilities::selectedItem<Preset>(&view));
        // In this mode each selectRow() adds to the selection. Row 2 is taken before row 0, and
        // the result keeps that order, unlike the list above, which sorts by row.
        view.selectRow(2);
        view.selectRow(0);
        QCOMPARE(Utilities::selectedItems<Preset>(&view), (QList<std::shared_ptr<Preset>>{aswan, m_cairo}));
        // The current row counts after the selection was cleared.
        view.setCurrentIndex(view.model()->index(1, 0));
        // Clearing drops the selected rows but leaves the current index on row 1, so Giza is still
        // found.
        view.clearSelection();
        QCOMPARE(Utilities::selectedItem<Preset>(&view), m_giza);
        // The same record can be asked for through its base type; the cast is there because
        // QCOMPARE needs both sides to have one type.
        QCOMPARE(Utilities::selectedItem<AbstractModel>(&view), std::static_pointer_cast<AbstractModel>(m_giza));
    }

    // A prepared table keeps its last column over the rest of its width
    // after every fill, add and edit, as it does empty: no blank strip
    // stays at its far side.
    void aTableKeepsItsLastColumnStretched_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("filled") << "fill";
        QTest::newRow("a row added") << "add";
        QTest::newRow("a row edited") << "edit";
        QTest::newRow("refitted by its window") << "refit";
        QTest::newRow("right to left") << "rightToLeft";
    }
    void aTableKeepsItsLastColumnStretched()
    {
        QFETCH(QString, change);
        QWidget window;
        // The direction is set on the window before the table is created, so the table inherits it
        // from the start.
        if (change == QLatin1String("rightToLeft"))
            window.setLayoutDirection(Qt::RightToLeft);
        auto* table = new QTableView(&window);
        table->setGeometry(0, 0, 772, 300);
        const TableColumns columns{{QStringLiteral("name"), TextKey::name}, {QStringLiteral("presetType"), TextKey::note}};
        MyQTableModel<Preset>* model = Utilities::populateTable(table, QList<std::shared_ptr<Preset>>(), columns);
        // The preparation is given the window, not the table, so the table must already be its
        // child. It runs once, and the later fill must keep its effect.
        Utilities::prepareTables(&window);
        window.resize(772, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QHeaderView* header = table->horizontalHeader();
        // Gives the far end of the last column: a start of 200 and a width of 570 make 770.
        // Section positions count from the header's leading edge, so the same sum holds from right
        // to left. It reads the header anew on each call.
        const auto filled = [&] { return header->sectionPosition(header->count() - 1) + header->sectionSize(header->count() - 1); };
        QCOMPARE(filled(), table->viewport()->width());

        const auto cairo = preset(21, QStringLiteral("Cairo"));
        const auto giza = preset(22, QStringLiteral("Giza"));
        // This second fill runs for every row of data; "fill" and "rightToLeft" change nothing
        // more after it. The returned model is kept because the add and edit steps work on it.
        model = Utilities::populateTable(table, QList<std::shared_ptr<Preset>>{cairo, giza}, columns);
        if (change == QLatin1String("add"))
            model->add(preset(13, QStringLiteral("Aswan")));
        if (change == QLatin1String("edit")) {
            // The list holds shared pointers, so this changes the very record the table shows;
            // changed() then tells the model about it.
            giza->name = QStringLiteral("Giza Governorate");
            model->changed();
        }
        if (change == QLatin1String("refit"))
            Utilities::fitColumns(table);
        // Lets posted layout work finish before the columns are measured.
        QCoreApplication::processEvents();
        QCOMPARE(filled(), table->viewport()->width());
        // The other columns still fit their contents.
        QVERIFY(header->sectionSize(0) < table->viewport()->width() / 2);
    }

    // Date editors and number fields stand their text at the leading edge
    // of the window, as the combo boxes beside them do: at the right in a
    // right-to-left window. What they show stays the same.
    void fieldsStandTheirTextAtTheLeadingEdge_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("rightToLeft");
        // Two directions with five fields each make ten rows, named like "decimal, right to left".
        for (const bool rightToLeft : {false, true}) {
            const char* direction = rightToLeft ? "right to left" : "left to right";
            for (const char* field : {"date", "date and time", "decimal", "whole", "spin box"})
                QTest::addRow("%s, %s", field, direction) << QString::fromLatin1(field) << rightToLeft;
        }
    }
    void fieldsStandTheirTextAtTheLeadingEdge()
    {
        QFETCH(QString, field);
        QFETCH(bool, rightToLeft);
        QWidget window;
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget* widget = nullptr;
        // Matches "date" and "date and time" but not "decimal". QDateEdit derives from
        // QDateTimeEdit, so one pointer serves both editors.
        if (field.startsWith(QLatin1String("date"))) {
            QDateTimeEdit* editor = field == QLatin1String("date") ? new QDateEdit(&window) : new QDateTimeEdit(&window);
            widget = editor;
            Utilities::prepareDateEditors(&window);
            Utilities::showDate(editor, QDateTime(QDate(2013, 12, 25), QTime(15, 27)));
        } else if (field == QLatin1String("spin box")) {
            auto* box = new QSpinBox(&window);
            box->setValue(8);
            widget = box;
        } else {
            auto* edit = new QLineEdit(&window);
            if (field == QLatin1String("decimal"))
                Utilities::acceptDecimalNumbers(edit, 1, 5);
            else
                Utilities::acceptWholeNumbers(edit, 0, 999);
            edit->setText(QStringLiteral("170"));
            widget = edit;
        }
        // Takes the window, so the field has to be its child by now, and its own preparation is
        // already done.
        Utilities::prepareLabels(&window);
        widget->setGeometry(10, 10, 400, widget->sizeHint().height());
        window.resize(420, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A number field is itself the line edit; date editors and spin boxes keep theirs as a
        // direct child.
        auto* text = qobject_cast<QLineEdit*>(widget);
        if (text == nullptr)
            text = widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(text != nullptr);
        const QString shown = text->text();
        // The columns of the field that its text darkens.
        const QImage drawn = text->grab().toImage();
        // The start values stand for "nothing found": any dark column lowers first and raises
        // last.
        int first = drawn.width();
        int last = -1;
        // Leaves out three pixels at each side, so a dark frame is not taken for text. One dark
        // pixel is enough to count a column, and as x only grows, the last hit is the right end of
        // the text.
        for (int x = 3; x < drawn.width() - 3; ++x) {
            for (int y = 3; y < drawn.height() - 3; ++y) {
                if (qGray(drawn.pixel(x, y)) < 100) {
                    first = std::min(first, x);
                    last = x;
                    break;
                }
            }
        }
        // Without any dark column, before and after would both equal the image width and the
        // comparison below would fail with a misleading message.
        QVERIFY2(last >= 0, "no text drawn");
        const int before = first;
        // In an image 400 wide with text from column 5 to 25, before is 5 and after is 400 - 1 -
        // 25 = 374, so the text stands at the left.
        const int after = drawn.width() - 1 - last;
        QVERIFY2(rightToLeft ? after < before : before < after,
                 qPrintable(QStringLiteral("%1 px before the text, %2 after").arg(before).arg(after)));
        QCOMPARE(text->text(), shown);
    }

    void datesCrossTheEditorsWithARealEmptyState_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("given");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const QDateTime empty = Utilities::emptyDateTime();
        const QDateTime secondOfMarch(QDate(2000, 3, 2), QTime(0, 0));
        QTest::newRow("none") << std::optional<QDateTime>() << std::optional<QDateTime>();
        QTest::newRow("the empty value") << std::optional<QDateTime>(empty) << std::optional<QDateTime>();
        // The empty value still counts as empty 400 milliseconds later, but 30 seconds later it is
        // a date and must come back unchanged.
        QTest::newRow("the empty value and milliseconds")
            << std::optional<QDateTime>(empty.addMSecs(400)) << std::optional<QDateTime>();
        QTest::newRow("half a minute after the empty value")
            << std::optional<QDateTime>(empty.addSecs(30)) << std::optional<QDateTime>(empty.addSecs(30));
        QTest::newRow("2 March 2000 is a date")
            << std::optional<QDateTime>(secondOfMarch) << std::optional<QDateTime>(secondOfMarch);
    }
    void datesCrossTheEditorsWithARealEmptyState()
    {
        QFETCH(std::optional<QDateTime>, given);
        QFETCH(std::optional<QDateTime>, expected);
        QCOMPARE(Utilities::toDate(given), expected);
        // In the other direction only a missing date gives no value; the empty value itself still
        // yields one.
        QCOMPARE(Utilities::toQDateTime(given).has_value(), given.has_value());
    }

    void styleFragmentsAndTheSheetThatColoursRequiredLabels()
    {
        QCOMPARE(Style::color(QStringLiteral("red")), QStringLiteral("color: red;"));
        QCOMPARE(Style::backgroundColor(QStringLiteral("#FFEBF1")), QStringLiteral("background-color: #FFEBF1;"));
        QWidget window;
        // The window is prepared before the labels exist, so its style must also reach children
        // added later.
        ApplicationUtilities::prepareWidget(&window);
        auto* required = new QLabel(QStringLiteral("Name"), &window);
        // Set before the window is shown, because Qt does not restyle a widget by itself when a
        // property used in a style sheet changes later.
        required->setProperty("required", true);
        auto* plain = new QLabel(QStringLiteral("Notes"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The palette is read only once the window is exposed, when the sheet has been applied to
        // the labels.
        QCOMPARE(required->palette().color(QPalette::WindowText), QColor(0x3F, 0x98, 0x2F));
        QVERIFY(plain->palette().color(QPalette::WindowText) != QColor(0x3F, 0x98, 0x2F));
    }
};

// Creates the QApplication before the test object, which widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestWidgetHelpers)
#include "tst_ui_widget_helpers.moc"
