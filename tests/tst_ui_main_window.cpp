/*
 * Drives the real main window through a UiFixture whose user records message boxes, opened
 * addresses and exit statuses instead of showing or performing them. A test sets the application
 * state, the preferences and the feedback flag first, then creates a window with reloadInstance(),
 * acts on it and compares what was recorded. Afterwards cleanup() destroys the window, puts the
 * application state back and restarts the fixture, so the next test begins without a window. The
 * tests cover the title, a new window, its replacement, the feedback question on closing and the
 * menu button.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextConstant.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "utility/Preferences.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;
    // The hook set in initTestCase() reads this flag at the moment it is called, so a test may
    // change it at any point before the window closes.
    bool m_feedbackDue = false;

    static void releaseWindows()
    {
        delete MainWindow::existingInstance();
        // Objects released with deleteLater() are destroyed only when their deferred event is
        // delivered; the null receiver delivers it for all objects, without waiting for an event
        // loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void setPreference(const QString& key, const QVariant& value)
    {
        const std::unique_ptr<QSettings> preferences = Preferences::open();
        // An invalid QVariant stands for "no such key", which lets a test begin with a preference
        // that was never written.
        if (value.isValid())
            preferences->setValue(key, value);
        else
            preferences->remove(key);
        preferences->sync();
    }

    static QVariant preference(const QString& key) { return Preferences::open()->value(key); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        MainWindow::feedbackDecision() = [this] { return m_feedbackDue; };
    }
    void init()
    {
        m_fixture.resetUser();
        m_feedbackDue = false;
    }
    void cleanup()
    {
        // The window goes first, so that it does not live through the change of state and the
        // restart below.
        releaseWindows();
        ApplicationState::standaloneMode(true);
        ApplicationState::name(std::nullopt);
        QVERIFY(m_fixture.restart());
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void theTitleNamesTheUserOnlyOnAClient_data()
    {
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<QString>("title");
        QTest::newRow("main computer") << true << QStringLiteral("Cliniveron");
        QTest::newRow("client") << false << QStringLiteral("Cliniveron - Amal Fathy");
    }
    void theTitleNamesTheUserOnlyOnAClient()
    {
        QFETCH(bool, standalone);
        QFETCH(QString, title);
        ApplicationState::standaloneMode(standalone);
        // The name is set in both rows, so the main computer's row shows that the title leaves it
        // out, not merely that there is none.
        ApplicationState::name(QStringLiteral("Amal Fathy"));
        MainWindow* window = MainWindow::reloadInstance();
        QCOMPARE(window->windowTitle(), title);
    }

    void aNewWindowIsCompleteAndNotShown()
    {
        MainWindow* window = MainWindow::reloadInstance();
        QVERIFY(!window->isVisible());
        QVERIFY(!window->menuButton->isChecked());
        QVERIFY(!window->menuButton->icon().isNull());
        QVERIFY(window->menuButton->text().isEmpty());
        QCOMPARE(window->stackedWidget->widget(0), window->page);
        QCOMPARE(window->stackedWidget->widget(1), window->page_2);
        QVERIFY(window->statusbar->currentMessage().isEmpty());
        QVERIFY(window->width() >= 808 && window->height() >= 500);
        QVERIFY(m_fixture.user().messages.isEmpty());
    }

    void theInstanceIsHeldAndReplacedWithoutItsClosingSteps()
    {
        // existingInstance() reports without creating; this check relies on the previous cleanup()
        // having destroyed its window.
        QVERIFY(MainWindow::existingInstance() == nullptr);
        MainWindow* first = MainWindow::instance();
        QCOMPARE(MainWindow::instance(), first);
        first->show();
        // With the question due, an ordinary close would leave a message and an exit status. Both
        // lists being empty at the end shows that the replacement skipped those steps.
        m_feedbackDue = true;
        QPointer<MainWindow> old(first);
        MainWindow* second = MainWindow::reloadInstance();
        QVERIFY(second != first);
        QCOMPARE(MainWindow::instance(), second);
        // The replaced window is hidden at once but destroyed later. While it still exists its
        // address cannot be reused, so comparing the two pointers above is meaningful.
        QVERIFY(!old.isNull() && !old->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QVERIFY(m_fixture.user().messages.isEmpty());
        QVERIFY(m_fixture.user().exitStatuses.isEmpty());
    }

    void closingWhenThePromptIsNotDueEndsAtOnce()
    {
        // The counter starts out absent and must still be absent at the end: only a question that
        // was shown may create it.
        setPreference(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN, QVariant());
        MainWindow* window = MainWindow::reloadInstance();
        window->show();
        QVERIFY(window->close());
        QVERIFY(m_fixture.user().messages.isEmpty());
        QCOMPARE(m_fixture.user().exitStatuses, QList<int>{0});
        QVERIFY(!preference(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN).isValid());
    }

    void theFeedbackAnswerIsRemembered_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Yes") << 0 << true;
        QTest::newRow("No") << 1 << false;
        // Answers 0 and 1 are button positions; PressEscape is a key instead, and it must be
        // stored just as No is.
        QTest::newRow("Escape") << int(RecordingUserInteraction::PressEscape) << false;
    }
    void theFeedbackAnswerIsRemembered()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        // Known values make each write visible. After Yes the counter goes from 3 to 4, the Yes
        // date from 1000 to the current time and the No date from 2000 to -1; after No or Escape
        // the two dates swap roles.
        setPreference(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN, 3);
        setPreference(TextConstant::FEEDBACK_YES_BUTTON_CLICKED, QVariant());
        setPreference(TextConstant::FEEDBACK_YES_BUTTON_CLICK_DATE, 1000);
        setPreference(TextConstant::FEEDBACK_NO_BUTTON_CLICK_DATE, 2000);
        m_feedbackDue = true;
        m_fixture.user().answerMessage(answer);
        MainWindow* window = MainWindow::reloadInstance();
        window->show();
        // The two clock readings enclose the close, so the stored date can be checked without
        // knowing its exact value.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        window->close();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(m_fixture.user().messages.size(), 1);
        const MessageBoxRequest& box = m_fixture.user().messages.first();
        QCOMPARE(box.text, ApplicationUtilities::text(TextKey::feedbackConfirmation));
        QCOMPARE(box.title, Text::confirm.value());
        QCOMPARE(box.buttons.size(), 2);
        QCOMPARE(box.buttons.at(0).caption, Text::yes.value());
        QCOMPARE(box.buttons.at(1).caption, Text::no.value());
        QCOMPARE(box.defaultButton, 0);
        QCOMPARE(m_fixture.user().exitStatuses, QList<int>{0});

        QCOMPARE(preference(TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN).toLongLong(), 4);
        const qint64 yesDate = preference(TextConstant::FEEDBACK_YES_BUTTON_CLICK_DATE).toLongLong();
        const qint64 noDate = preference(TextConstant::FEEDBACK_NO_BUTTON_CLICK_DATE).toLongLong();
        const qint64 answered = accepted ? yesDate : noDate;
        QVERIFY(answered >= before && answered <= after);
        QCOMPARE(accepted ? noDate : yesDate, qint64(-1));
        QCOMPARE(preference(TextConstant::FEEDBACK_YES_BUTTON_CLICKED).toBool(), accepted);
        QCOMPARE(m_fixture.user().openedUrls,
                 accepted ? QList<QUrl>{QUrl(TextConstant::FEEDBACK_URL())} : QList<QUrl>());
        // The program ends after the question and the browser.
        QCOMPARE(m_fixture.user().order.last(), RecordingUserInteraction::Kind::Exit);
    }

    void aBrowserThatFailsStillEndsTheProgramWithZero()
    {
        m_feedbackDue = true;
        m_fixture.user().answerMessage(0);
        m_fixture.user().urlOpens = false;
        MainWindow* window = MainWindow::reloadInstance();
        window->show();
        window->close();
        QCOMPARE(m_fixture.user().openedUrls.size(), 1);
        QCOMPARE(m_fixture.user().exitStatuses, QList<int>{0});
    }

    void theMenuButtonOpensTheMenuAndClosesItAgain()
    {
        MainWindow* window = MainWindow::reloadInstance();
        window->show();
        QTest::mouseClick(window->menuButton, Qt::LeftButton);
        QVERIFY(window->menuButton->isChecked());
        // Taken after the first click, once the menu exists; the QPointer then turns null when the
        // second click has led to the menu's deletion.
        QPointer<QDialog> menu = window->menuDialog;
        QVERIFY(!menu.isNull() && menu->isVisible());
        QTest::mouseClick(window->menuButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window->menuButton->isChecked());
        QVERIFY(menu.isNull());
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestMainWindow)
#include "tst_ui_main_window.moc"
