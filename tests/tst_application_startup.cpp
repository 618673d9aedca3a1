/*
 * Tests the rules for offering the feedback dialog, the reading of the stored feedback state, and
 * the counting of program starts. The rules are checked through a table: each row changes one
 * eligible state and is judged against a fixed time, so the real clock plays no part. The other
 * tests go through real preference files, all inside one temporary folder. initTestCase must
 * redirect the preferences before anything opens them, because the start-up test raises the stored
 * counter.
 */
#include "bean/ApplicationState.h"
#include "enumeration/TextConstant.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "utility/Logging.h"
#include "utility/Preferences.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using FeedbackState = ApplicationUtilities::FeedbackState;
// Lets the state travel through a test table as a column; QTest needs the type known to the
// meta-type system, and the macro must stand outside any namespace.
Q_DECLARE_METATYPE(FeedbackState)

namespace {

// Milliseconds, like the dates in the state. Being fixed, it keeps rows such as now - 98 * day on
// the same side of their limit on every run.
constexpr qint64 now = Q_INT64_C(1700000000000);
constexpr qint64 day = Q_INT64_C(86400000);

// The baseline of the table: 18 starts is the lowest count that passes, and the untouched fields
// hold nothing back. A row that expects false therefore fails for the one thing it changes.
FeedbackState eligible()
{
    FeedbackState state;
    state.numberOfTimesProgramOpened = 18;
    return state;
}

// Takes the state by value, so each row alters its own copy and the rows stay independent of each
// other.
FeedbackState with(FeedbackState state, const std::function<void(FeedbackState&)>& change)
{
    change(state);
    return state;
}

} // namespace

class TestApplicationStartup : public QObject {
    Q_OBJECT

private:
    // Holds the redirected preferences, the log and the INI file of the state test; it is deleted
    // with the test object.
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here or below skips all the tests, since QTest runs no test function after a
        // failed initTestCase.
        QVERIFY(m_folder.isValid());
        // Never the real home preferences.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("preferences")));
        // Proves that the redirection took effect before the start-up test writes to the counter.
        QVERIFY(Preferences::open()->fileName().startsWith(m_folder.path()));
        Logging::initialize(Logging::Options{m_folder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
    }

    // Each limit is tested on both sides: 17 and 18 starts, 9 and 10 offers, 8 and 9 days after a
    // refusal, 98 and 99 days once the user has accepted.
    void feedbackRules_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<FeedbackState>("state");
        QTest::addColumn<bool>("expected");
        QTest::newRow("unreachable site decides first") << false << eligible() << false;
        QTest::newRow("17 starts") << true << with(eligible(), [](FeedbackState& s) { s.numberOfTimesProgramOpened = 17; })
                                   << false;
        QTest::newRow("18 starts") << true << eligible() << true;
        QTest::newRow("offered 9 times") << true << with(eligible(), [](FeedbackState& s) { s.numberOfTimesFeedbackShown = 9; })
                                         << true;
        QTest::newRow("offered 10 times") << true
                                          << with(eligible(), [](FeedbackState& s) { s.numberOfTimesFeedbackShown = 10; })
                                          << false;
        QTest::newRow("accepted 98 days ago") << true
                                              << with(eligible(), [](FeedbackState& s) {
                                                     s.yesClicked = true;
                                                     s.yesClickDate = now - 98 * day;
                                                 })
                                              << false;
        QTest::newRow("accepted 99 days ago") << true
                                              << with(eligible(), [](FeedbackState& s) {
                                                     s.yesClicked = true;
                                                     s.yesClickDate = now - 99 * day;
                                                 })
                                              << true;
        // A click date later than now, as after the clock was set back, does not hold the dialog
        // back.
        QTest::newRow("accepted in the future") << true
                                                << with(eligible(), [](FeedbackState& s) { s.yesClickDate = now + day; })
                                                << true;
        QTest::newRow("declined 8 days ago") << true << with(eligible(), [](FeedbackState& s) { s.noClickDate = now - 8 * day; })
                                             << false;
        QTest::newRow("declined 9 days ago") << true << with(eligible(), [](FeedbackState& s) { s.noClickDate = now - 9 * day; })
                                             << true;
        QTest::newRow("declined in the future") << true
                                                << with(eligible(), [](FeedbackState& s) { s.noClickDate = now + day; })
                                                << true;
        // An earlier acceptance lengthens the wait after a refusal from 9 days to 99, so 98 days
        // is still too soon.
        QTest::newRow("once accepted, declined 98 days ago") << true
                                                             << with(eligible(), [](FeedbackState& s) {
                                                                    s.yesClicked = true;
                                                                    s.noClickDate = now - 98 * day;
                                                                })
                                                             << false;
        QTest::newRow("once accepted, declined 99 days ago") << true
                                                             << with(eligible(), [](FeedbackState& s) {
                                                                    s.yesClicked = true;
                                                                    s.noClickDate = now - 99 * day;
                                                                })
                                                             << true;
        // The 200 days since the acceptance are enough, but the refusal 20 days ago is measured
        // against 99 days, not 9, and blocks the dialog.
        QTest::newRow("accepted long ago, declined lately") << true
                                                            << with(eligible(), [](FeedbackState& s) {
                                                                   s.yesClicked = true;
                                                                   s.yesClickDate = now - 200 * day;
                                                                   s.noClickDate = now - 20 * day;
                                                               })
                                                            << false;
    }

    void feedbackRules()
    {
        QFETCH(bool, reachable);
        QFETCH(FeedbackState, state);
        QFETCH(bool, expected);
        // The expected column holds for a build outside the development stage, so this is checked
        // before the rule itself.
        QVERIFY(!ApplicationState::developmentStage());
        QCOMPARE(ApplicationUtilities::feedbackDialogShouldBeDisplayed(reachable, state, now), expected);
    }

    void feedbackStateAsStored()
    {
        QSettings preferences(m_folder.filePath(QStringLiteral("feedback.ini")), QSettings::IniFormat);
        // A file without any of the keys gives zero counts and -1 for both dates, so that a
        // missing date differs from a real time.
        FeedbackState absent = ApplicationUtilities::readFeedbackState(preferences);
        QCOMPARE(absent.numberOfTimesProgramOpened, 0);
        QCOMPARE(absent.numberOfTimesFeedbackShown, 0);
        QCOMPARE(absent.yesClickDate, -1);
        QCOMPARE(absent.noClickDate, -1);
        QCOMPARE(absent.yesClicked, false);

        preferences.setValue(QStringLiteral("notpo"), 21);
        preferences.setValue(QStringLiteral("notfds"), 3);
        // 8553600000 is 99 * 86400000, which puts this date 99 days after the other one. Both
        // exceed 32 bits, so a narrower read would show up as a wrong value.
        preferences.setValue(QStringLiteral("fybcd"), Q_INT64_C(8553600000) + now);
        preferences.setValue(QStringLiteral("fnbcd"), now);
        preferences.setValue(QStringLiteral("fybc"), true);
        // Writes the pending values out before a second QSettings object is opened on the same
        // path.
        preferences.sync();
        QSettings reread(preferences.fileName(), QSettings::IniFormat);
        const FeedbackState stored = ApplicationUtilities::readFeedbackState(reread);
        QCOMPARE(stored.numberOfTimesProgramOpened, 21);
        QCOMPARE(stored.numberOfTimesFeedbackShown, 3);
        QCOMPARE(stored.yesClickDate, Q_INT64_C(8553600000) + now);
        QCOMPARE(stored.noClickDate, now);
        QCOMPARE(stored.yesClicked, true);
    }

    // The client entry's start-up stops after the counter: no database is
    // needed to count.
    void everyStartIsCounted()
    {
        ApplicationState::standaloneMode(false);
        // Compared as a difference, so the test does not depend on what the counter held before.
        const qint64 before = ApplicationUtilities::numberOfTimesProgramOpened();
        ApplicationUtilities::StartupOptions options;
        options.programFolder = m_folder.path() + QLatin1Char('/');
        ApplicationUtilities::initializeApplication(options);
        ApplicationUtilities::initializeApplication(options);
        // Put back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and would leave the mode changed.
        ApplicationState::standaloneMode(true);
        QCOMPARE(ApplicationUtilities::numberOfTimesProgramOpened(), before + 2);
        // The count must also be in the preferences, not only in what the accessor returns.
        QCOMPARE(Preferences::open()->value(TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED).toLongLong(), before + 2);
        QVERIFY(!ApplicationUtilities::automaticBackupScheduled());
    }
};

// Runs with a QCoreApplication and no window system. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestApplicationStartup)
#include "tst_application_startup.moc"
