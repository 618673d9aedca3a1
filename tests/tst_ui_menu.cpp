/*
 * Runs the commands of the menu against a real database and a recording user, and checks both what
 * the user was asked and what became of the data. Most tests queue the answers first, then call
 * trigger(), which opens a menu on a shared button, runs one command by its text and checks that
 * the menu is gone. The restore tests make a backup, change the data, clear the record and
 * restore, using the number of patients to tell which state the database is in. The button, the
 * folder of backups and the database are shared by all tests, so a test that alters the shared
 * state has to put it back.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "database/DatabaseException.h"
#include "database/SpringConfiguration.h"
#include "database/dao/DatabaseDAO.h"
#include "database/dao/PatientDAO.h"
#include "database/model/Patient.h"
#include "database/search/PatientSearch.h"
#include "operation/ApplicationUtilitiesLoading.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/mainwindow/MenuDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// The visible texts of each row of the menu, in row order.
QList<QStringList> rowsOf(MenuDialog& menu)
{
    QList<QStringList> rows;
    // A tool bar without actions still adds an empty list, which is why the expected rows end with
    // {}.
    for (QToolBar* toolBar : menu.findChildren<QToolBar*>()) {
        QStringList texts;
        for (QAction* action : toolBar->actions())
            texts << action->text();
        rows << texts;
    }
    return rows;
}

// Finds an action by its visible text, so the text must be in the language the menu was built
// with. The first match wins, an absent text looks for an empty one, and null means that there is
// no such command.
QAction* command(MenuDialog& menu, const std::optional<QString>& text)
{
    for (QAction* action : menu.findChildren<QAction*>()) {
        if (action->text() == text.value_or(QString()))
            return action;
    }
    return nullptr;
}

// The commands in the order the rows show them.
QList<QAction*> commandsOf(MenuDialog& menu)
{
    // Flattens the rows into one numbering. In standalone mode this gives Settings 0, Backup 1,
    // Restore 2, About 3 and Exit 4, the positions the keyboard test uses.
    QList<QAction*> commands;
    for (QToolBar* toolBar : menu.findChildren<QToolBar*>())
        commands << toolBar->actions();
    return commands;
}

// Counts what a search without any criteria set finds. The restore tests compare this number
// before and after to see whether the data went back, stayed or were lost.
qsizetype patientCount()
{
    PatientSearch search;
    return PatientDAO::instance()->find(&search).size();
}

// Names are unique in a practice: each call adds another.
void addPatient(const QString& name)
{
    // The counter lasts for the whole run and is shared by all names: the first patient ends in 1
    // and the second in 2, even when their names differ.
    static int added = 0;
    Patient patient;
    patient.name = QStringLiteral("%1 %2").arg(name).arg(++added);
    patient.gender = QStringLiteral("Female");
    patient.creationDate = QDateTime(QDate(2020, 1, 1), QTime(9, 0));
    PatientDAO::instance()->save(patient);
}

// A database that every restore leaves as it was: one that another thread
// holds past the restore's wait, where a restore gives up before it has
// touched the live data, or one on a disk without room for a restore.
class UnchangedDatabaseDAO : public DatabaseDAO {
public:
    // With held true, restore() throws SQLITE_BUSY itself; with held false, the real restore runs
    // but is told that the disk has no free space.
    UnchangedDatabaseDAO(SpringConfiguration& container, bool held)
        : DatabaseDAO(container)
        , m_held(held)
    {
    }
    void restore(const QString& path) override
    {
        // The path is noted before anything can fail, so the list counts attempts. A second
        // attempt, from the safety copy, would show up as a second path.
        restored.append(path);
        if (m_held)
            throw DatabaseException(QStringLiteral("The database stayed in use"), SQLITE_BUSY);
        DatabaseDAO::restore(path);
    }
    QStringList restored;

protected:
    // The base class's restore reaches this override through the virtual call, and zero bytes
    // cannot be enough for it.
    qint64 freeSpace(const QString& folder) const override { return m_held ? DatabaseDAO::freeSpace(folder) : 0; }

private:
    bool m_held;
};

} // namespace

class TestMenu : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;
    QTemporaryDir m_files;
    // Serves as the anchor of every menu here and takes the place of the main window's menu
    // button, which is checked while its menu is open.
    QPushButton m_button;

    // Checks the button before the menu opens, so that a caller can see the closing menu uncheck
    // it. The QPointer is returned because the menu deletes itself after closing.
    QPointer<MenuDialog> openMenu()
    {
        m_button.setCheckable(true);
        m_button.setChecked(true);
        QPointer<MenuDialog> menu = MyQDialog::create<MenuDialog>(&m_button, QPoint(600, 40));
        menu->show();
        return menu;
    }

    // Runs one command from start to end. Its questions are answered while action->trigger() is
    // running, so the answers must be queued before this is called. A failed check returns from
    // this helper only; the calling test goes on.
    void trigger(const std::optional<QString>& text)
    {
        QPointer<MenuDialog> menu = openMenu();
        QAction* action = command(*menu, text);
        QVERIFY2(action != nullptr, qPrintable(text.value_or(QString())));
        action->trigger();
        // The closed menu is only scheduled for deletion; without this step the QPointer below
        // would still point to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(menu.isNull());
        QVERIFY(!m_button.isChecked());
    }

    QString backupPath(const QString& name) const { return m_files.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        // Makes the menu use the fixture's folder as the program's folder for the whole run.
        MenuDialog::programFolder() = [this] { return m_fixture.folder(); };
        // The feedback question must never be due here, since the tests compare exact numbers of
        // messages.
        MainWindow::feedbackDecision() = [] { return false; };
    }
    void init() { m_fixture.resetUser(); }
    void cleanup()
    {
        // Runs after a failed test too, so a change of language or mode does not reach the next
        // one.
        UiFixture::useLanguage(Language::ENGLISH);
        ApplicationState::standaloneMode(true);
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void theRowsFollowTheMode_data()
    {
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("main computer")
            << true
            << QList<QStringList>{{"Settings", "Backup", "Restore"}, {"About", "Exit"}, {}};
        // A client has no Backup or Restore; Change Password and Logout appear instead, and About
        // moves up to the first row.
        QTest::newRow("client")
            << false
            << QList<QStringList>{{"Settings", "Change Password", "About"}, {"Logout", "Exit"}, {}};
    }
    void theRowsFollowTheMode()
    {
        QFETCH(bool, standalone);
        QFETCH(QList<QStringList>, rows);
        // The mode has to be set before the menu is built, because the rows are read from the menu
        // as created.
        ApplicationState::standaloneMode(standalone);
        QPointer<MenuDialog> menu = openMenu();
        QCOMPARE(rowsOf(*menu), rows);
        QVERIFY(!menu->isModal());
        QVERIFY(menu->windowFlags() & Qt::FramelessWindowHint);
        // No command ran and nothing closed this menu, so the test deletes it itself.
        delete menu.data();
    }

    void itOpensBelowTheAnchorOnTheSideOfTheLanguage_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("English") << false;
        QTest::newRow("Arabic") << true;
    }
    void itOpensBelowTheAnchorOnTheSideOfTheLanguage()
    {
        QFETCH(bool, arabic);
        UiFixture::useLanguage(arabic ? Language::ARABIC : Language::ENGLISH);
        // A fixed width makes the Arabic position computable: 600 - 25 = 575.
        m_button.resize(25, 25);
        QPointer<MenuDialog> menu = MyQDialog::create<MenuDialog>(&m_button, QPoint(600, 40));
        // In English the menu's right edge lies on the given point, so x is 600 less the menu's
        // width. In Arabic x is 600 less the button's width, and the menu extends to the right
        // from there. In both cases y is 40 + 5 = 45.
        const int expectedX = arabic ? 600 - 25 : 600 - menu->width();
        QCOMPARE(menu->pos(), QPoint(expectedX, 45));
        if (arabic) {
            QVERIFY(menu->isRightToLeft());
            for (const QStringList& row : rowsOf(*menu))
                QVERIFY(!row.contains(QStringLiteral("Exit")));
        }
        delete menu.data();
    }

    // Opened from the keyboard (Space on its button) the menu holds the
    // focus on its first command; Tab and the arrows, which follow the
    // rows as the window shows them, walk the commands; Return or Space runs
    // the one that has the focus and Escape closes the menu.
    void itIsDrivenFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QList<int>>("keys");
        // The position of the command that runs, in the menu's order
        // (Settings, Backup, Restore, About, Exit); -1 for none.
        QTest::addColumn<int>("command");
        const int tab = Qt::Key_Tab, left = Qt::Key_Left, right = Qt::Key_Right, up = Qt::Key_Up,
                  down = Qt::Key_Down, ret = Qt::Key_Return, enter = Qt::Key_Enter, space = Qt::Key_Space;
        QTest::newRow("Return runs the first") << false << QList<int>{ret} << 0;
        QTest::newRow("Tab, Tab, Return") << false << QList<int>{tab, tab, ret} << 2;
        // Two Tabs reach Restore (2), the last of the first row; the third goes on to About (3) in
        // the second row.
        QTest::newRow("Tab into the next row, Space") << false << QList<int>{tab, tab, tab, space} << 3;
        QTest::newRow("Right, Enter") << false << QList<int>{right, enter} << 1;
        QTest::newRow("Right, Left") << false << QList<int>{right, right, left, ret} << 1;
        // Right moves from Settings (0) to Backup (1), and Down goes to the command beneath it,
        // Exit (4).
        QTest::newRow("Down to the row below") << false << QList<int>{right, down, ret} << 4;
        // Down goes from Settings (0) to About (3), Up returns to Settings, and Right reaches
        // Backup (1).
        QTest::newRow("Down, Up") << false << QList<int>{down, up, right, ret} << 1;
        QTest::newRow("Arabic: Left goes on") << true << QList<int>{left, ret} << 1;
        // The rows run from right to left: Left twice goes from 0 to 2, and Right steps back to 1.
        QTest::newRow("Arabic: Right goes back") << true << QList<int>{left, left, right, ret} << 1;
        // Escape comes after a move, so a command other than the first has the focus and still
        // must not run.
        QTest::newRow("Escape") << false << QList<int>{right, int(Qt::Key_Escape)} << -1;
    }
    void itIsDrivenFromTheKeyboard()
    {
        QFETCH(bool, arabic);
        QFETCH(QList<int>, keys);
        QFETCH(int, command);
        if (arabic)
            UiFixture::useLanguage(Language::ARABIC);
        m_button.setCheckable(true);
        m_button.setChecked(true);
        QPointer<MenuDialog> menu = MyQDialog::create<MenuDialog>(&m_button, QPoint(600, 40));
        const QList<QAction*> actions = commandsOf(*menu);
        QList<int> ran;
        // Each lambda keeps its own position but refers to the local list, so the actions must not
        // fire once this function has returned.
        for (int position = 0; position < actions.size(); ++position)
            connect(actions.at(position), &QAction::triggered, this, [&ran, position] { ran << position; });
        menu->show();
        // Key presses go to the application's focus widget, which exists only once a window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(menu));
        // A tool bar shows an action as a QToolButton, whose default action tells which command
        // has the focus.
        auto* first = qobject_cast<QToolButton*>(menu->focusWidget());
        QVERIFY(first != nullptr);
        QCOMPARE(first->defaultAction(), actions.first());
        // The commands' questions and file choices get the recording user's
        // answers: only which command ran counts here.
        for (const int key : keys) {
            // Asked again for each key, because the key before it may have moved the focus.
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            QTest::keyClick(focused, Qt::Key(key));
            // The command closes the menu, and may already have destroyed it, hence the null test
            // first. Any further key would land in another window.
            if (menu.isNull() || !menu->isVisible())
                break;
        }
        // Comparing the whole list also proves that the command ran exactly once and that no other
        // ran with it.
        QCOMPARE(ran, command < 0 ? QList<int>{} : QList<int>{command});
        QVERIFY(menu.isNull() || !menu->isVisible());
        QVERIFY(!m_button.isChecked());
        // The command may have opened a window that outlives the menu; it is closed here so that
        // it cannot take the focus in the next row.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &m_button && window->isVisible())
                window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void theFirstCommandIsMarkedWhenTheMenuOpensFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("fromTheKeyboard");
        QTest::newRow("opened from the keyboard") << true;
        QTest::newRow("opened with the mouse") << false;
    }

    // The style draws a focus mark only in a window whose focus the keyboard
    // moved: a menu opened with Space on a button reached with Tab shows its
    // first command marked before any key.
    void theFirstCommandIsMarkedWhenTheMenuOpensFromTheKeyboard()
    {
        QFETCH(bool, fromTheKeyboard);
        // Sets on the button's window the attribute that Qt sets when the keyboard moves the
        // focus; the menu has to take it over from its anchor.
        m_button.setAttribute(Qt::WA_KeyboardFocusChange, fromTheKeyboard);
        QPointer<MenuDialog> menu = MyQDialog::create<MenuDialog>(&m_button, QPoint(600, 40));
        menu->show();
        QVERIFY(QTest::qWaitForWindowActive(menu));
        QWidget* first = menu->focusWidget();
        QVERIFY(first != nullptr);
        QCOMPARE(menu->testAttribute(Qt::WA_KeyboardFocusChange), fromTheKeyboard);
        QStyleOption option;
        // initFrom() reads the state from the widget and its window, so the flags checked below
        // are the ones a style receives when it paints this button.
        option.initFrom(first);
        QCOMPARE(bool(option.state & QStyle::State_KeyboardFocusChange), fromTheKeyboard);
        QVERIFY(option.state & QStyle::State_HasFocus);
        menu->close();
        // The button is shared, so the attribute must not stay set for later tests.
        m_button.setAttribute(Qt::WA_KeyboardFocusChange, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void aBackupMakesItsFileWithTheExtension()
    {
        // The chosen name has no extension: "b1" has to end up on disk as "b1.cvbackup".
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("b1")));
        trigger(Text::backup);
        QVERIFY(QFile::exists(backupPath(QStringLiteral("b1.cvbackup"))));
        QCOMPARE(m_fixture.user().fileDialogs.size(), 1);
        const FileDialogRequest& asked = m_fixture.user().fileDialogs.first().request;
        QCOMPARE(asked.nameFilter, QStringLiteral("Backup File (*.cvbackup)"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("cvbackup"));
        QCOMPARE(m_fixture.user().messages.size(), 1);
        QCOMPARE(m_fixture.user().messages.first().text, QStringLiteral("The data have been backed up"));
    }

    void cancellingTheBackupWritesAndShowsNothing()
    {
        // The folder keeps the files of earlier tests, so its content is compared with what it
        // was, not with an empty list. No file is queued as an answer, which counts as cancelling
        // the dialog.
        const QStringList before = QDir(m_files.path()).entryList(QDir::Files);
        trigger(Text::backup);
        QCOMPARE(QDir(m_files.path()).entryList(QDir::Files), before);
        QVERIFY(m_fixture.user().messages.isEmpty());
    }

    void aRestoreBringsBackTheBackupAndLeavesNoSafetyCopy()
    {
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("point.cvbackup")));
        trigger(Text::backup);
        const qsizetype before = patientCount();
        // Added after the backup: with N patients in the backup there are now N + 1, and only a
        // restore that really ran brings back N.
        addPatient(QStringLiteral("Added After The Backup"));
        QCOMPARE(patientCount(), before + 1);

        // Drops the messages and dialogs of the backup, so the counts below concern the restore
        // alone.
        m_fixture.resetUser();
        m_fixture.user().answerMessage(0); // Yes to the warning
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("point.cvbackup")));
        trigger(Text::restore);

        QCOMPARE(patientCount(), before);
        QVERIFY(!QFile::exists(MenuDialog::safetyCopyPath()));
        QCOMPARE(m_fixture.user().messages.size(), 2);
        QCOMPARE(m_fixture.user().messages.at(0).icon, QMessageBox::Warning);
        QCOMPARE(m_fixture.user().messages.at(0).defaultButton, 1); // No
        QCOMPARE(m_fixture.user().messages.at(1).text, QStringLiteral("The data have been restored"));
        QVERIFY(ApplicationState::settings());
    }

    void answeringNoOrCancellingTheChoiceChangesNothing_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("No to the warning") << false;
        QTest::newRow("file dialog cancelled") << true;
    }
    void answeringNoOrCancellingTheChoiceChangesNothing()
    {
        QFETCH(bool, confirm);
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("unchanged.cvbackup")));
        trigger(Text::backup);
        addPatient(QStringLiteral("Stays"));
        const qsizetype before = patientCount();
        m_fixture.resetUser();
        // The No row answers 1 and also queues a valid file, which must never be asked for: no
        // file dialog is recorded. The other row answers Yes and then cancels, so one dialog is
        // recorded.
        m_fixture.user().answerMessage(confirm ? 0 : 1);
        m_fixture.user().answerFileDialog(confirm ? std::nullopt : std::optional<QString>(backupPath("unchanged.cvbackup")));
        trigger(Text::restore);
        QCOMPARE(patientCount(), before);
        QVERIFY(!QFile::exists(MenuDialog::safetyCopyPath()));
        QCOMPARE(m_fixture.user().messages.size(), 1);
        QCOMPARE(m_fixture.user().fileDialogs.size(), confirm ? 1 : 0);
    }

    void aRestoreWithoutASafetyCopyDoesNotStart()
    {
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("other.cvbackup")));
        trigger(Text::backup);
        addPatient(QStringLiteral("Must Survive"));
        const qsizetype before = patientCount();
        // A folder in the way: the safety copy cannot take its name.
        QVERIFY(QDir().mkpath(MenuDialog::safetyCopyPath()));
        // A file inside keeps the folder from being removed as an empty one, and finding it
        // afterwards shows that the restore left the folder alone.
        QFile blocker(MenuDialog::safetyCopyPath() + QStringLiteral("/inside"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        m_fixture.resetUser();
        m_fixture.user().answerMessage(0);
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("other.cvbackup")));
        trigger(Text::restore);

        QCOMPARE(patientCount(), before);
        QCOMPARE(m_fixture.user().messages.size(), 2);
        QCOMPARE(m_fixture.user().messages.at(1).text,
                 QStringLiteral("An error occurred during the restoration process. Data restoration has failed."));
        QVERIFY(QFile::exists(MenuDialog::safetyCopyPath() + QStringLiteral("/inside")));
        // Left in place, the folder would block the safety copy of every later restore.
        QVERIFY(QDir(MenuDialog::safetyCopyPath()).removeRecursively());
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
    }

    void aDamagedBackupIsRecoveredFromTheSafetyCopy()
    {
        // This patient is in no backup file made here, so the unchanged count shows that the data
        // from just before the restore are there.
        addPatient(QStringLiteral("Kept Through A Failure"));
        const qsizetype before = patientCount();
        const QString damaged = backupPath(QStringLiteral("damaged.cvbackup"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Plain text is not a database, so the restore has to fail while it works with this file.
        file.write("not a backup");
        file.close();

        m_fixture.user().answerMessage(0);
        m_fixture.user().answerFileDialog(damaged);
        trigger(Text::restore);

        QCOMPARE(patientCount(), before);
        QVERIFY(!QFile::exists(MenuDialog::safetyCopyPath()));
        // Only the last message is compared, so the test does not fix how many come before it.
        QCOMPARE(m_fixture.user().messages.last().text,
                 QStringLiteral("An error occurred during the restoration process. Data restoration has failed."));
    }

    void aRestoreThatChangedNothingOnlyReportsItself_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("message");
        // The end anchor allows no further sentence after the failure message. The pattern of the
        // other row leaves the number of megabytes open and allows more text to follow.
        QTest::newRow("a database held past the wait")
            << true << QStringLiteral("^An error occurred during the restoration process\\. Data restoration has failed\\.$");
        // Said before anything was written, with the room it needs.
        QTest::newRow("a disk without room")
            << false << QStringLiteral("^The restoration needs [0-9]+ MB of free space in the folder of the database, "
                                       "and the disk does not have it\\. Nothing was changed\\.");
    }

    void aRestoreThatChangedNothingOnlyReportsItself()
    {
        QFETCH(bool, held);
        QFETCH(QString, message);
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("held.cvbackup")));
        trigger(Text::backup);
        addPatient(QStringLiteral("Untouched"));
        const qsizetype before = patientCount();
        SpringConfiguration& container = *DataAccessObject::applicationContext();
        // Keeps the real object alive while the container holds the other one, and allows it to be
        // put back.
        const std::shared_ptr<DatabaseDAO> program = DatabaseDAO::instance();
        const auto unchanged = std::make_shared<UnchangedDatabaseDAO>(container, held);
        container.setComponent<DatabaseDAO>(unchanged);

        m_fixture.resetUser();
        m_fixture.user().answerMessage(0);
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("held.cvbackup")));
        trigger(Text::restore);
        // Put back before the first check: a failing check returns from the function and would
        // leave later tests with a database that refuses to restore.
        container.setComponent<DatabaseDAO>(program);

        // One path, the chosen file: after a failure that changed nothing, the safety copy must
        // not be restored over the live data.
        QCOMPARE(unchanged->restored, QStringList{backupPath(QStringLiteral("held.cvbackup"))});
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
        QCOMPARE(patientCount(), before);
        QCOMPARE(m_fixture.user().messages.size(), 2);
        const QString shown = m_fixture.user().messages.at(1).text;
        QVERIFY2(QRegularExpression(message).match(shown).hasMatch(), qPrintable(shown));
        QVERIFY(!QFile::exists(MenuDialog::safetyCopyPath()));
    }

    // The automatic backup holds the database's administration on its own
    // thread: the restore tells the user that it waits for it, then runs.
    void aRestoreAskedDuringTheAutomaticBackupSaysItWaitsForIt()
    {
        using namespace std::chrono_literals;
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("later.cvbackup")));
        trigger(Text::backup);
        const qsizetype before = patientCount();
        addPatient(QStringLiteral("Added Before The Restore"));

        std::promise<void> started;
        std::thread automaticBackup([&started] {
            // The lock is taken before the promise is fulfilled, so the restore cannot be asked
            // for until the lock is held. It is released when the thread's function returns, about
            // 300 ms later.
            DatabaseAdministrationLock lock;
            started.set_value();
            std::this_thread::sleep_for(300ms);
        });
        started.get_future().wait();
        m_fixture.resetUser();
        m_fixture.user().answerMessage(0);
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("later.cvbackup")));
        trigger(Text::restore);
        // Joined before any check can return early, because destroying a std::thread that is still
        // joinable ends the program.
        automaticBackup.join();

        QCOMPARE(patientCount(), before);
        // The three messages are the warning, the notice about waiting and the report of success.
        QCOMPARE(m_fixture.user().messages.size(), 3);
        QCOMPARE(m_fixture.user().messages.at(1).text,
                 QStringLiteral("An automatic backup of the data is running. The restoration will start as soon as "
                                "it has ended."));
        QCOMPARE(m_fixture.user().messages.at(2).text, QStringLiteral("The data have been restored"));
    }

    void aRestoreFollowsTheRestoredLanguageWithoutANewBundle()
    {
        const QString englishTitle = Text::restore.value();
        ApplicationState::settings()->language = QStringLiteral("Arabic");
        // The language has to be saved to reach the backup. The backup then holds Arabic while the
        // live settings go back to English below, so Arabic at the end can only come from the
        // restore.
        ApplicationUtilities::saveSettings(*ApplicationState::settings());
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("arabic.cvbackup")));
        trigger(Text::backup);
        ApplicationState::settings()->language = QStringLiteral("English");
        ApplicationUtilities::saveSettings(*ApplicationState::settings());
        // Shows that saving the settings does not turn the layout by itself; the change seen after
        // the restore is the restore's doing.
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

        m_fixture.resetUser();
        m_fixture.user().answerMessage(0);
        m_fixture.user().answerFileDialog(backupPath(QStringLiteral("arabic.cvbackup")));
        trigger(Text::restore);

        QCOMPARE(ApplicationState::settings()->language, std::optional<QString>(QStringLiteral("Arabic")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(ApplicationState::dateFormat(), QStringLiteral("d-M-yyyy"));
        QCOMPARE(Text::restore.value(), englishTitle); // the bundle stays until a restart
    }

    void exitAsksAndEndsOnlyOnYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("No") << 1 << QList<int>{};
        // Return presses the default button, so no exit status may be recorded, just as with No.
        QTest::newRow("Return keeps the default No") << int(RecordingUserInteraction::PressReturn) << QList<int>{};
        QTest::newRow("Yes") << 0 << QList<int>{0};
    }
    void exitAsksAndEndsOnlyOnYes()
    {
        QFETCH(int, answer);
        QFETCH(QList<int>, statuses);
        m_fixture.user().answerMessage(answer);
        trigger(Text::exit);
        QCOMPARE(m_fixture.user().messages.size(), 1);
        QCOMPARE(m_fixture.user().messages.first().text, QStringLiteral("Are you sure you want to exit?"));
        QCOMPARE(m_fixture.user().exitStatuses, statuses);
        // After an accepted exit the fixture is started again, so that the tests that follow have
        // a running one.
        if (!statuses.isEmpty())
            QVERIFY(m_fixture.restart());
    }

    // The menu goes on at once, and the new window keeps the user from the
    // others until it closes.
    void changePasswordOpensAModalWindowWithoutWaiting()
    {
        // Only the client's menu has Change Password, so the mode must change before trigger()
        // looks for it.
        ApplicationState::standaloneMode(false);
        trigger(Text::changePassword);
        QWidget* opened = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The class name is compared through the meta-object, so the dialog's header is not
            // needed here.
            if (window->inherits("ChangePasswordDialog") && window->isVisible())
                opened = window;
        }
        QVERIFY(opened != nullptr);
        QVERIFY(opened->isModal());
        QCOMPARE(QApplication::activeModalWidget(), opened);
        // An open modal window would block input to the windows of later tests.
        opened->close();
    }

    void aboutOpensANewWindowEachTime()
    {
        trigger(Text::about);
        // The first window is still open at this point; a single reused window would give a count
        // of 1.
        trigger(Text::about);
        int abouts = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->inherits("AboutDialog") && window->isVisible()) {
                ++abouts;
                window->close();
            }
        }
        QCOMPARE(abouts, 2);
    }
};

QTEST_MAIN(TestMenu)
#include "tst_ui_menu.moc"
