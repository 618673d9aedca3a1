/*
 * Checks the behaviour that windows get from MyQDialog, using a small dialog that writes down how
 * it was built. MyQDialog::create() constructs the dialog, then runs setupUi(), retranslateUi()
 * and initialize(), and sets up the tables and date editors it finds, whichever step added them.
 * The tests look at that sequence, at failures in the middle of it, at the empty state of date
 * editors, and at the shared helpers for messages, payloads and enum lookup. The probe's records
 * are static, so init() has to clear them before each test.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "database/model/Patient.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Gender.h"
#include "exception/ValidationException.h"
#include "userinterface/framework/MyQDialog.h"
#include "webservice/client/ApplicationUtilitiesWebService.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

enum class FailIn { Nothing, SetupUi, Initialize };

// A dialog that records the steps of its construction, can fail in one of
// them, and adds a table and a date editor in initialize().
class ProbeDialog : public MyQDialog {
public:
    // Static, because a test also reads these after create() has thrown, when there is no dialog
    // left to ask.
    static inline QStringList steps;
    static inline bool destroyed = false;

    ~ProbeDialog() override { destroyed = true; }

    // Relies on the layout made in setupUi(), so it cannot run before it. The widgets are added
    // ahead of the throw, so a failure here leaves a dialog that already has children to free.
    void initialize() override
    {
        steps << QStringLiteral("initialize");
        layout()->addWidget(new QTableView(this));
        layout()->addWidget(new QDateEdit(this));
        if (m_failIn == FailIn::Initialize)
            throw std::runtime_error("initialize failed");
    }

    bool hasDataAccess() const { return patientDAO && settingsDAO && treatmentDAO && databaseDAO; }
    // The client mode test needs this one: a negated hasDataAccess() would already hold with one
    // of the four references missing, while a negated hasAnyDataAccess() demands that none is set.
    bool hasAnyDataAccess() const { return patientDAO || settingsDAO || treatmentDAO || databaseDAO; }
    bool hasServiceClient() const { return webServiceClient != nullptr; }

    QLineEdit* nameEdit = nullptr;

protected:
    // Protected, so a test cannot construct the probe directly and skip the later steps; the
    // friend declaration below lets MyQDialog::create() reach it.
    explicit ProbeDialog(FailIn failIn = FailIn::Nothing) : m_failIn(failIn) { steps << QStringLiteral("constructor"); }

    void setupUi() override
    {
        steps << QStringLiteral("setupUi");
        auto* layout = new QVBoxLayout(this);
        nameEdit = new QLineEdit(this);
        layout->addWidget(nameEdit);
        layout->addWidget(new QTableView(this));
        // Deliberately the base class of the QDateEdit added in initialize(): the two are expected
        // to show different formats, and a search for QDateEdit passes this one by.
        layout->addWidget(new QDateTimeEdit(this));
        resize(300, 200);
        if (m_failIn == FailIn::SetupUi)
            throw std::runtime_error("setupUi failed");
    }
    void retranslateUi() override
    {
        steps << QStringLiteral("retranslateUi");
        setWindowTitle(Text::about.value_or(QString()));
    }

private:
    friend class MyQDialog;
    FailIn m_failIn;
};

} // namespace

class TestDialogBase : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init()
    {
        m_fixture.resetUser();
        ProbeDialog::steps.clear();
        ProbeDialog::destroyed = false;
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void constructionRunsItsStepsInOrder()
    {
        // create() hands over a plain pointer, and the caller owns the dialog unless a parent
        // takes it.
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        // The three virtual steps have to follow the constructor. Called from the constructor of
        // the base class, they would not reach the overrides of ProbeDialog, which does not exist
        // yet at that point.
        QCOMPARE(ProbeDialog::steps, (QStringList{QStringLiteral("constructor"), QStringLiteral("setupUi"),
                                                  QStringLiteral("retranslateUi"), QStringLiteral("initialize")}));
        QVERIFY(dialog->isModal());
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->parentWidget() == nullptr);
        QVERIFY(dialog->styleSheet().contains(QStringLiteral("QLabel[required=\"true\"]")));
        QVERIFY(dialog->styleSheet().contains(QStringLiteral("#3F982F")));
        QCOMPARE(dialog->windowTitle(), Text::about.value());
        // The window flags mix a window type with hint bits. The mask leaves the type alone, and
        // the close button hint is tested separately.
        QCOMPARE(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }

    void constructionCentresThirtyFivePixelsAboveTheMiddle()
    {
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Taking 70 off the height before halving lifts the window by 35. On a screen of 800 x 600
        // a dialog of 300 x 200 stands at x = 500 / 2 = 250 and y = 330 / 2 = 165, where the exact
        // middle would be 200.
        QCOMPARE(dialog->pos(), QPoint((screen.width() - dialog->width()) / 2,
                                       (screen.height() - dialog->height() - 70) / 2));
    }

    void aFailedConstructionFreesTheDialog_data()
    {
        QTest::addColumn<FailIn>("failIn");
        QTest::newRow("setupUi") << FailIn::SetupUi;
        QTest::newRow("initialize") << FailIn::Initialize;
    }
    void aFailedConstructionFreesTheDialog()
    {
        QFETCH(FailIn, failIn);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MyQDialog::create<ProbeDialog>(failIn));
        // C++ runs the destructor only for an object whose constructor has finished. Both failures
        // come after that, so the flag shows that create() deleted the dialog before letting the
        // exception out.
        QVERIFY(ProbeDialog::destroyed);
    }

    // A long name is not cut while another column stands empty: each fill
    // fits the columns to their contents, the last one taking the rest.
    void aTableFitsItsColumnsToEachFill()
    {
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        // The search stays with direct children, because the calendars contain tables of their own
        // further down. The first hit is the table of setupUi(), which was added before the one of
        // initialize().
        QTableView* table = dialog->findChildren<QTableView*>(Qt::FindDirectChildrenOnly).first();
        table->resize(300, 200);
        dialog->show();
        const QString name = QStringLiteral("Fatma Mohamed Hussein El-Abbas Abdel-Rahman");
        // The third column gets no items. It is the last one, so it takes the space that is left
        // and the widths of the first two can be judged by their contents.
        auto* rows = new QStandardItemModel(2, 3);
        rows->setItem(0, 0, new QStandardItem(name));
        rows->setItem(0, 1, new QStandardItem(QStringLiteral("City 47")));
        Utilities::replaceModel(table, rows);
        QHeaderView* header = table->horizontalHeader();
        // Strictly wider than the bare text, since a cell also needs room for its margins; at
        // exactly the text's width the name would be cut.
        QVERIFY(header->sectionSize(0) > table->fontMetrics().horizontalAdvance(name));
        QVERIFY(header->sectionSize(1) < header->sectionSize(0));
        // The user widens a column; the next fill fits them again.
        header->resizeSection(1, 250);
        // The new content is short, so a width below 250 can only come from a fresh fit and not
        // from the width set just before.
        auto* again = new QStandardItemModel(1, 3);
        again->setItem(0, 1, new QStandardItem(QStringLiteral("Alexandria")));
        Utilities::replaceModel(table, again);
        QVERIFY(header->sectionSize(1) < 250);
    }

    void everyDateEditorAndTableIsSetUpIncludingThoseOfInitialize()
    {
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        const QList<QTableView*> tables = dialog->findChildren<QTableView*>(Qt::FindDirectChildrenOnly);
        QCOMPARE(tables.size(), 2);
        // The calendars' own day tables keep their look.
        for (const QCalendarWidget* calendar : dialog->findChildren<QCalendarWidget*>())
            QCOMPARE(calendar->findChild<QTableView*>()->selectionBehavior(), QAbstractItemView::SelectItems);
        // One model serves both tables. Without columns the header has no section 0, and
        // sectionResizeMode(0) below could not be asked for.
        QStandardItemModel columns(1, 2);
        for (QTableView* table : tables) {
            table->setModel(&columns);
            QVERIFY(table->verticalHeader()->isHidden());
            QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
            QVERIFY(!table->horizontalHeader()->highlightSections());
            // Columns as wide as their contents, widened by the user, the last one stretching.
            QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
            QVERIFY(table->horizontalHeader()->stretchLastSection());
            // Tab leaves the table.
            QVERIFY(!table->tabKeyNavigation());
        }
        // QDateEdit derives from QDateTimeEdit, so this one search finds the editor of setupUi()
        // and that of initialize().
        const QList<QDateTimeEdit*> editors = dialog->findChildren<QDateTimeEdit*>();
        QCOMPARE(editors.size(), 2);
        for (const QDateTimeEdit* editor : editors) {
            QVERIFY(editor->calendarPopup());
            // The lowest value of the editor doubles as its empty state, which is why it has to be
            // the value that stands for no date.
            QCOMPARE(editor->minimumDateTime(), Utilities::emptyDateTime());
            // The cast succeeds for the QDateEdit, which shows the date alone, and gives null for
            // the plain QDateTimeEdit, which shows the time as well.
            QCOMPARE(editor->displayFormat(), qobject_cast<const QDateEdit*>(editor) != nullptr
                                                  ? ApplicationState::dateFormat()
                                                  : ApplicationState::dateTimeFormat());
        }
    }

    // The empty state is a value of its own: every real date is kept.
    void dateEditorsTellNoDateFromEveryRealDate_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("shown");
        // An absent optional is the empty state. It has to come back absent and leave the editor
        // blank, while the dates below have to come back unchanged.
        QTest::newRow("no date") << std::optional<QDateTime>();
        QTest::newRow("2 March 2000") << std::optional<QDateTime>(QDateTime(QDate(2000, 3, 2), QTime(0, 0)));
        QTest::newRow("1 January 1900") << std::optional<QDateTime>(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        QTest::newRow("today") << std::optional<QDateTime>(QDateTime(QDate::currentDate(), QTime(0, 0)));
    }
    void dateEditorsTellNoDateFromEveryRealDate()
    {
        QFETCH(std::optional<QDateTime>, shown);
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        auto* editor = dialog->findChild<QDateEdit*>();
        Utilities::showDate(editor, shown);
        // A round trip: what showDate() put in, dateOf() has to read back, with no real date
        // mistaken for the empty state.
        QCOMPARE(Utilities::dateOf(editor), shown);
        QCOMPARE(editor->text().trimmed().isEmpty(), !shown.has_value());
    }

    void deleteOverTheWholeDateEmptiesTheEditor()
    {
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        auto* editor = dialog->findChild<QDateEdit*>();
        Utilities::showDate(editor, QDateTime(QDate(1985, 6, 7), QTime(0, 0)));
        // The editor has to be shown and focused, and its whole text selected, before the key
        // arrives; Delete over a part of the date is a different case.
        dialog->show();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(Utilities::dateOf(editor), std::optional<QDateTime>());
    }

    void theDataAccessReferencesFollowTheMode()
    {
        {
            // The inner block ends this dialog before the mode changes, so the two modes do not
            // meet in one window.
            std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
            QVERIFY(dialog->hasDataAccess());
            QVERIFY(dialog->hasServiceClient());
        }
        ApplicationState::standaloneMode(false);
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        // The mode is switched back before the checks, because a failing QVERIFY leaves the
        // function at once and later tests would run in client mode. It also shows that the
        // references are settled during construction: the return to standalone mode does not fill
        // them in.
        ApplicationState::standaloneMode(true);
        QVERIFY(!dialog->hasAnyDataAccess());
        QVERIFY(dialog->hasServiceClient());
    }

    void enumConstantFindsTheFirstConstantOfTheValue_data()
    {
        QTest::addColumn<QList<Gender>>("constants");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<Gender>>("expected");
        const QList<Gender> both = {Gender::MALE, Gender::FEMALE};
        QTest::newRow("match") << both << std::optional<QString>(QStringLiteral("Female"))
                               << std::optional<Gender>(Gender::FEMALE);
        QTest::newRow("empty list") << QList<Gender>() << std::optional<QString>(QStringLiteral("Male"))
                                    << std::optional<Gender>();
        QTest::newRow("absent value") << both << std::optional<QString>() << std::optional<Gender>();
        // Differs from the constant's value Female in the case of its first letter, and that is
        // enough for no match.
        QTest::newRow("no constant carries it") << both << std::optional<QString>(QStringLiteral("female"))
                                                << std::optional<Gender>();
    }
    void enumConstantFindsTheFirstConstantOfTheValue()
    {
        QFETCH(QList<Gender>, constants);
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<Gender>, expected);
        QCOMPARE(MyQDialog::enumConstant(constants, value), expected);
    }

    void payloadCarriesTheLoggedInUser()
    {
        // Cleared first, so that the first payload does not depend on a user set earlier.
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
        Payload before = MyQDialog::payload();
        QVERIFY(!before.username);
        QVERIFY(!before.password);
        QCOMPARE(before.language, ApplicationState::settings()->language);
        ApplicationState::username(QStringLiteral("doctor"));
        ApplicationState::password(QStringLiteral("stored-form"));
        Payload after = MyQDialog::payload();
        // The payload keeps its own values, so the user can be cleared before the comparisons. A
        // failing one would otherwise leave this user logged in for the tests that follow.
        ApplicationState::username(std::nullopt);
        ApplicationState::password(std::nullopt);
        QCOMPARE(after.username, std::optional<QString>(QStringLiteral("doctor")));
        QCOMPARE(after.password, std::optional<QString>(QStringLiteral("stored-form")));
        QVERIFY(!after.patient);
    }

    void aFailedOperationShowsItsMessageAndKeepsWhatItDid()
    {
        std::unique_ptr<ProbeDialog> dialog(MyQDialog::create<ProbeDialog>());
        bool ranOn = false;
        // operation() catches the exception and turns it into a message box, so the test continues
        // after the call. The assignment behind the throw is there to show that the rest of the
        // step was skipped.
        MyQDialog::operation([&] {
            dialog->nameEdit->setText(QStringLiteral("changed"));
            throw ValidationException(TextKey::usernameRequired);
            ranOn = true;
        });
        QVERIFY(!ranOn);
        // Nothing is rolled back: the text set before the throw stays in the field.
        QCOMPARE(dialog->nameEdit->text(), QStringLiteral("changed"));
        QCOMPARE(m_fixture.user().messages.size(), 1);
        QCOMPARE(m_fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::usernameRequired));
        QCOMPARE(m_fixture.user().messages.first().title, Text::error.value());
    }

    void theMessageHelpersShowTheirKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("error") << 0 << Text::error.value_or(QString());
        QTest::newRow("information") << 1 << Text::information.value_or(QString());
        QTest::newRow("success") << 2 << Text::success.value_or(QString());
    }
    void theMessageHelpersShowTheirKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        if (kind == 0)
            MyQDialog::showErrorMessage(TextKey::patientNotSelected);
        else if (kind == 1)
            MyQDialog::showInformationMessage(TextKey::patientNotSelected);
        else
            MyQDialog::showSuccessMessage(TextKey::patientNotSelected);
        QCOMPARE(m_fixture.user().messages.size(), 1);
        QCOMPARE(m_fixture.user().messages.first().title, title);
        QCOMPARE(m_fixture.user().messages.first().text, ApplicationUtilities::text(TextKey::patientNotSelected));
    }

    void escapeLeavesAPageInPlaceAndClosesAWindow()
    {
        QStackedWidget stack;
        // Held by a plain pointer, because addWidget() makes the stack the parent of the page, and
        // the stack deletes it.
        ProbeDialog* page = MyQDialog::create<ProbeDialog>();
        stack.addWidget(page);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(page->isVisible());

        // The same class without a parent is a window of its own, and there Escape has to reject
        // and hide it.
        std::unique_ptr<ProbeDialog> window(MyQDialog::create<ProbeDialog>());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the application object that widgets need. The include below it brings in the
// meta-object code for a Q_OBJECT class declared in a source file, through which the test slots
// are found and run.
QTEST_MAIN(TestDialogBase)
#include "tst_ui_dialog_base.moc"
