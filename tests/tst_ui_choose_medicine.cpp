#include "StandInSession.h"
#include "UiFixture.h"

#include "bean/ApplicationState.h"
#include "bean/PickListCaches.h"
#include "database/dao/PresetDAO.h"
#include "database/model/Preset.h"
#include "enumeration/Language.h"
#include "enumeration/PresetType.h"
#include "userinterface/framework/MyQListModel.h"
#include "userinterface/visititems/ChooseMedicineDialog.h"

#include <QtTest>

#include <memory>

namespace {

// The two oil names differ where a wildcard would blur them: 100X Pure-Oil fits the patterns 0%
// and e_o only if percent and underscore act as wildcards.
const QStringList medicineNames{QStringLiteral("Aspirin 100"),    QStringLiteral("Baby aspirin"),
                                QStringLiteral("Cardio ASPIRIN"), QStringLiteral("Paracetamol"),
                                QStringLiteral("100% Pure_Oil"),  QStringLiteral("100X Pure-Oil")};

std::shared_ptr<PresetDAO> presetsOf(SpringConfiguration& container)
{
    return DataAccessObject::instanceOf<PresetDAO>(container);
}

// The medicines, and a complaint whose name matches a search for them.
void storePresets(SpringConfiguration& container)
{
    const std::shared_ptr<PresetDAO> presets = presetsOf(container);
    // Presets already present would change the counts and search results, so what an unfiltered
    // find returns is removed first.
    presets->remove(presets->find(nullptr));
    for (const QString& name : medicineNames) {
        Preset preset;
        preset.presetType = value(PresetType::MEDICINE);
        preset.name = name;
        presets->save(preset);
    }
    Preset complaint;
    complaint.presetType = value(PresetType::COMPLAINT);
    complaint.name = QStringLiteral("Aspirin allergy");
    presets->save(complaint);
}

// Reads the names through the view's model in row order, so the result shows what the user sees
// rather than what the cache holds.
QStringList shownNames(const ChooseMedicineDialog& dialog)
{
    QStringList names;
    const QAbstractItemModel* model = dialog.medicinesListView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

QList<int> selectedRows(const ChooseMedicineDialog& dialog)
{
    QList<int> rows;
    for (const QModelIndex& index : dialog.medicinesListView->selectionModel()->selectedIndexes())
        rows << index.row();
    return rows;
}

} // namespace

class ChooseMedicineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // The client road switches this flag off, so it is set back after each test, even a failed
    // one, before init of the next test reads the store.
    void cleanup() { ApplicationState::standaloneMode(true); }
    void cleanupTestCase();

    void opensWithTheCachedMedicines();
    void searchIsATrimmedContainsOfMedicinesInAnyCase_data();
    void searchIsATrimmedContainsOfMedicinesInAnyCase();
    void percentAndUnderscoreAreLiteral_data();
    void percentAndUnderscoreAreLiteral();
    void noMatchThenOkAsksForAnItem_data();
    void noMatchThenOkAsksForAnItem();
    void emptyTextShowsTheCacheAgain();

private:
    void useRoad(Road road);
    RecordingUserInteraction& user() { return m_fixture.user(); }
    std::unique_ptr<ChooseMedicineDialog> newChooser();

    UiFixture m_fixture;
    StandInSession m_session;
    // Handed to the dialog, which empties it on opening and puts the confirmed medicine into it.
    // It is a member, so the tests can check it after the dialog closes.
    QList<std::shared_ptr<Preset>> m_chosen;
};

void ChooseMedicineTest::initTestCase()
{
    QVERIFY(m_fixture.start());
    // The session is given the fixture's folder, so the fixture has to be started first. Cleanup
    // stops them in the reverse order.
    QVERIFY(m_session.start(m_fixture.folder(),
                            QByteArrayLiteral("medicine chooser stand-in key")));
    storePresets(*DataAccessObject::applicationContext());
    storePresets(m_session.standIn->container());
}

void ChooseMedicineTest::init()
{
    m_fixture.resetUser();
    UiFixture::useLanguage(Language::ENGLISH);
    m_session.install();
    // The cache as a load leaves it: the main computer's medicines.
    PresetSearch search;
    search.presetType = value(PresetType::MEDICINE);
    const std::shared_ptr<PresetList> cache = PickListCaches::presets(PresetType::MEDICINE);
    // The cache is shared and could still hold entries from an earlier test, so it is emptied
    // before the fresh ones are added.
    cache->clear();
    cache->append(PresetDAO::instance()->find(&search));
}

void ChooseMedicineTest::cleanupTestCase()
{
    m_session.stop();
    m_fixture.stop();
}

void ChooseMedicineTest::useRoad(Road road)
{
    ApplicationState::standaloneMode(road == Road::MainComputer);
}

std::unique_ptr<ChooseMedicineDialog> ChooseMedicineTest::newChooser()
{
    // Starts with one blank preset, so that an empty list after opening proves the dialog cleared
    // it rather than that nothing was there.
    m_chosen = {std::make_shared<Preset>()};
    std::unique_ptr<ChooseMedicineDialog> dialog(MyQDialog::create<ChooseMedicineDialog>(m_chosen));
    dialog->show();
    return dialog;
}

void ChooseMedicineTest::opensWithTheCachedMedicines()
{
    const std::unique_ptr<ChooseMedicineDialog> dialog = newChooser();
    QVERIFY(m_chosen.isEmpty());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose Medicine"));
    QCOMPARE(dialog->medicineSearchLineEdit->placeholderText(), QStringLiteral("Medicine Name"));
    QCOMPARE(shownNames(*dialog).size(), medicineNames.size());
    QVERIFY(selectedRows(*dialog).isEmpty());
    dialog->cancelButton->click();
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_chosen.isEmpty());
}

void ChooseMedicineTest::searchIsATrimmedContainsOfMedicinesInAnyCase_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("main computer") << Road::MainComputer;
    QTest::newRow("client") << Road::Client;
}

void ChooseMedicineTest::searchIsATrimmedContainsOfMedicinesInAnyCase()
{
    QFETCH(Road, road);
    useRoad(road);
    const std::unique_ptr<ChooseMedicineDialog> dialog = newChooser();
    // The spaces must be trimmed and case ignored: no name contains the typed text with its
    // padding, and Cardio ASPIRIN matches only without regard to case.
    QTest::keyClicks(dialog->medicineSearchLineEdit, QStringLiteral("  Asp  "));
    QVERIFY(user().messages.isEmpty());
    QStringList names = shownNames(*dialog);
    // Sorted so that the check covers which names were found and does not depend on their order in
    // the list.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Aspirin 100"), QStringLiteral("Baby aspirin"),
                                 QStringLiteral("Cardio ASPIRIN")}));
    QCOMPARE(selectedRows(*dialog), QList<int>{0});
    QVERIFY(dialog->medicineSearchLineEdit->styleSheet().contains(QStringLiteral("#6FFF6A")));
    // Taken from the unsorted list, because row 0 of the view is the selected one, and read before
    // OK closes the dialog.
    const QString first = shownNames(*dialog).first();
    dialog->okButton->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_chosen.size(), 1);
    QCOMPARE(m_chosen.first()->name, std::optional<QString>(first));
    QCOMPARE(m_chosen.first()->presetType, std::optional<QString>(QStringLiteral("Medicine")));
}

void ChooseMedicineTest::percentAndUnderscoreAreLiteral_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    // As plain text, 0% occurs only in 100% Pure_Oil. As a wildcard pattern it would also let in
    // Aspirin 100 and 100X Pure-Oil, which contain a zero.
    QTest::newRow("percent, main computer") << Road::MainComputer << "0%" << QStringList{"100% Pure_Oil"};
    QTest::newRow("underscore, main computer") << Road::MainComputer << "E_O" << QStringList{"100% Pure_Oil"};
    QTest::newRow("percent, client") << Road::Client << "0%" << QStringList{"100% Pure_Oil"};
    QTest::newRow("underscore, client") << Road::Client << "e_o" << QStringList{"100% Pure_Oil"};
}

void ChooseMedicineTest::percentAndUnderscoreAreLiteral()
{
    QFETCH(Road, road);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    useRoad(road);
    const std::unique_ptr<ChooseMedicineDialog> dialog = newChooser();
    QTest::keyClicks(dialog->medicineSearchLineEdit, typed);
    QCOMPARE(shownNames(*dialog), found);
}

void ChooseMedicineTest::noMatchThenOkAsksForAnItem_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("main computer") << Road::MainComputer;
    QTest::newRow("client") << Road::Client;
}

void ChooseMedicineTest::noMatchThenOkAsksForAnItem()
{
    QFETCH(Road, road);
    useRoad(road);
    const std::unique_ptr<ChooseMedicineDialog> dialog = newChooser();
    // The word occurs only in the complaint Aspirin allergy, so an empty list shows that the
    // search is limited to medicines on both roads.
    QTest::keyClicks(dialog->medicineSearchLineEdit, QStringLiteral("allergy"));
    QVERIFY(shownNames(*dialog).isEmpty());
    QVERIFY(dialog->medicineSearchLineEdit->styleSheet().contains(QStringLiteral("#FFA865")));
    dialog->okButton->click();
    QCOMPARE(user().messages.size(), 1);
    QCOMPARE(user().messages.first().text, QStringLiteral("You need to select an item first"));
    // OK without a selection must show the message and leave the dialog open with nothing chosen.
    QVERIFY(dialog->isVisible());
    QVERIFY(m_chosen.isEmpty());
}

void ChooseMedicineTest::emptyTextShowsTheCacheAgain()
{
    const std::unique_ptr<ChooseMedicineDialog> dialog = newChooser();
    QTest::keyClicks(dialog->medicineSearchLineEdit, QStringLiteral("zz"));
    // Saved after a search without a match. The final check expects the same style, so returning
    // to the cached list must not recolour the field.
    const QString border = dialog->medicineSearchLineEdit->styleSheet();
    QTest::keyClick(dialog->medicineSearchLineEdit, Qt::Key_Backspace);
    QTest::keyClick(dialog->medicineSearchLineEdit, Qt::Key_Backspace);
    // Blank text trims to nothing and must count as an empty search: the six cached names return
    // and no row is selected.
    QTest::keyClicks(dialog->medicineSearchLineEdit, QStringLiteral("   "));
    QCOMPARE(shownNames(*dialog).size(), medicineNames.size());
    QVERIFY(selectedRows(*dialog).isEmpty());
    QCOMPARE(dialog->medicineSearchLineEdit->styleSheet(), border);
}

QTEST_MAIN(ChooseMedicineTest)
#include "tst_ui_choose_medicine.moc"
