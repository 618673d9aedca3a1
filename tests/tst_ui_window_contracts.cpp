#include "DeveloperSession.h"
#include "UiFixture.h"
#include "WindowRegistry.h"

#include "bean/Text.h"
#include "userinterface/mainwindow/AboutDialog.h"
#include "userinterface/mainwindow/LanguageSelectDialog.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/profileitems/AllergyUI.h"
#include "userinterface/profileitems/MedicalProblemUI.h"
#include "userinterface/profileitems/MedicationUI.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>

namespace {

std::unique_ptr<QWidget> build(const QString& window)
{
    if (window == QLatin1String("MainWindow")) {
        MainWindow* main = MainWindow::reloadInstance();
        return std::unique_ptr<QWidget>(main);
    }
    if (window == QLatin1String("AboutDialog"))
        return std::unique_ptr<QWidget>(MyQDialog::create<AboutDialog>());
    return std::make_unique<LanguageSelectDialog>();
}

QObject* findNamed(QWidget* window, const QString& objectName)
{
    if (window->objectName() == objectName)
        return window;
    if (QObject* child = window->findChild<QObject*>(objectName))
        return child;
    // Layouts are found through their widgets' layouts.
    for (QLayout* layout : window->findChildren<QLayout*>()) {
        if (layout->objectName() == objectName)
            return layout;
    }
    return nullptr;
}

// What a user reads in the window: title, texts, placeholders, tool tips.
QStringList visibleTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // A hidden row is never read.
        if (!widget->isVisibleTo(window))
            continue;
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << (label->textFormat() == Qt::PlainText ? label->text()
                                                           : QTextDocumentFragment::fromHtml(label->text()).toPlainText());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->placeholderText();
    }
    return texts;
}

// The product's name and address are the same in every language.
QString withoutNames(QString text)
{
    for (const QString& name : {QStringLiteral("Cliniveron"), QStringLiteral("www.cliniveron.example"),
                                QStringLiteral("support@cliniveron.example")})
        text.remove(name);
    return text;
}

// The widgets of the window that a user meets: shown, outside the pop-up
// calendars of the date editors.
template <class W>
QList<W*> shownWidgets(QWidget* window)
{
    QList<W*> found;
    for (W* widget : window->findChildren<W*>()) {
        bool inCalendar = false;
        for (QWidget* up = widget->parentWidget(); up != nullptr && up != window; up = up->parentWidget())
            inCalendar = inCalendar || qobject_cast<QCalendarWidget*>(up) != nullptr;
        if (!inCalendar && widget->isVisibleTo(window))
            found.append(widget);
    }
    return found;
}

// Whether the window has a field a user types into or chooses from (a
// list or a table is not opened on: its first row would become current).
bool hasField(QWidget* window)
{
    for (QWidget* widget : shownWidgets<QWidget>(window)) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && qobject_cast<QAbstractButton*>(widget) == nullptr
            && qobject_cast<QTabBar*>(widget) == nullptr && qobject_cast<QAbstractItemView*>(widget) == nullptr
            && widget->focusProxy() == nullptr)
            return true;
    }
    return false;
}

} // namespace

class TestWindowContracts : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;

private Q_SLOTS:
    // The practice of the developer tool's windows: patient 1 with his
    // profile and visits, presets and templates.
    void initTestCase()
    {
        QVERIFY(m_fixture.prepare());
        DeveloperSession::startOverSamplePractice(m_fixture.folder());
        MainWindow::feedbackDecision() = [] { return false; };
    }
    void cleanup()
    {
        delete MainWindow::existingInstance();
        DeveloperSession::useStandaloneMode();
        UiFixture::useLanguage(Language::ENGLISH);
    }
    void cleanupTestCase() { DeveloperSession::finish(); }

    // Every window of the developer tool, as its gallery draws it.
    void everyWindow_data()
    {
        QTest::addColumn<QString>("window");
        for (const DeveloperWindow& window : WindowRegistry::windows())
            QTest::newRow(qPrintable(window.name())) << window.name();
    }
    std::unique_ptr<QWidget> buildRegistered(const QString& name)
    {
        const std::optional<DeveloperWindow> window = WindowRegistry::find(name);
        if (!window)
            return nullptr;
        if (window->clientMode)
            DeveloperSession::useClientMode(m_fixture.folder());
        std::unique_ptr<QWidget> built(window->build());
        if (built) {
            built->show();
            QCoreApplication::processEvents();
        }
        return built;
    }

    // Tab leaves every note without writing into it, the window opens on a
    // field rather than a button, and every table fits its columns to their
    // contents (resizable, the last one stretching) and lets Tab leave it.
    void everyWindowKeepsTheKeyboardAndTableRules_data() { everyWindow_data(); }
    void everyWindowKeepsTheKeyboardAndTableRules()
    {
        QFETCH(QString, window);
        const std::unique_ptr<QWidget> built = buildRegistered(window);
        QVERIFY(built);
        if (hasField(built.get())) {
            QWidget* first = built->focusWidget();
            QVERIFY2(first != nullptr && first != built.get(), "no widget takes the focus");
            QVERIFY2(qobject_cast<QAbstractButton*>(first) == nullptr && qobject_cast<QTabBar*>(first) == nullptr,
                     qPrintable(first->objectName()));
        }
        for (QPlainTextEdit* note : shownWidgets<QPlainTextEdit>(built.get())) {
            if (note->isReadOnly() || !note->isEnabled())
                continue;
            note->setFocus();
            const QString before = note->toPlainText();
            QTest::keyClick(note, Qt::Key_Tab);
            QVERIFY2(!note->toPlainText().contains(QLatin1Char('\t')), qPrintable(note->objectName()));
            QCOMPARE(note->toPlainText(), before);
        }
        for (QTableView* table : shownWidgets<QTableView>(built.get())) {
            const QString name = table->objectName();
            QVERIFY2(!table->tabKeyNavigation(), qPrintable(name));
            QHeaderView* header = table->horizontalHeader();
            QVERIFY2(header->stretchLastSection(), qPrintable(name));
            for (int column = 0; column < header->count(); ++column)
                QVERIFY2(header->sectionResizeMode(column) == QHeaderView::Interactive,
                         qPrintable(name + QStringLiteral(" column ") + QString::number(column)));
        }
    }

    // In Arabic a note is written from the right edge: its empty cursor
    // stands at the right.
    void inArabicEveryNoteIsRightAligned_data() { everyWindow_data(); }
    void inArabicEveryNoteIsRightAligned()
    {
        QFETCH(QString, window);
        UiFixture::useLanguage(Language::ARABIC);
        const std::unique_ptr<QWidget> built = buildRegistered(window);
        QVERIFY(built);
        for (QPlainTextEdit* note : shownWidgets<QPlainTextEdit>(built.get())) {
            note->clear();
            QCoreApplication::processEvents();
            QVERIFY2(note->cursorRect().left() > note->viewport()->width() / 2,
                     qPrintable(note->objectName() + QStringLiteral(" at ") + QString::number(note->cursorRect().left())));
        }
    }

    void theFormsCarryTheirNamesClassesAndProperties_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        const auto row = [](const char* window, const char* object, const char* className, const char* property,
                            const QVariant& expected) {
            QTest::addRow("%s %s %s", window, object, property)
                << QString::fromLatin1(window) << QString::fromLatin1(object) << QString::fromLatin1(className)
                << QString::fromLatin1(property) << expected;
        };
        row("MainWindow", "MainUI", "QMainWindow", "windowTitle", QStringLiteral("Cliniveron"));
        row("MainWindow", "centralwidget", "QWidget", "", QVariant());
        row("MainWindow", "gridLayout", "QGridLayout", "", QVariant());
        row("MainWindow", "horizontalLayout", "QHBoxLayout", "", QVariant());
        row("MainWindow", "toolbarHBox", "QHBoxLayout", "", QVariant());
        row("MainWindow", "menuButton", "QPushButton", "checkable", true);
        row("MainWindow", "menuButton", "QPushButton", "checked", false);
        row("MainWindow", "menuButton", "QPushButton", "maximumSize", QSize(25, 25));
        row("MainWindow", "menuButton", "QPushButton", "minimumSize", QSize(0, 0));
        // The form's two empty pages come first; the patients page joins next and is shown.
        row("MainWindow", "stackedWidget", "QStackedWidget", "currentIndex", 2);
        row("MainWindow", "page", "QWidget", "", QVariant());
        row("MainWindow", "page_2", "QWidget", "", QVariant());
        row("MainWindow", "statusbar", "QStatusBar", "", QVariant());
        row("AboutDialog", "AboutUI", "QDialog", "windowTitle", QStringLiteral("About"));
        row("AboutDialog", "gridLayout", "QGridLayout", "", QVariant());
        row("AboutDialog", "logoLabel", "QLabel", "minimumSize", QSize(417, 81));
        row("AboutDialog", "logoLabel", "QLabel", "layoutDirection", QVariant::fromValue(Qt::LeftToRight));
        row("AboutDialog", "webSiteLabel", "QLabel", "text", QStringLiteral("Web Site"));
        row("AboutDialog", "webSiteUrlLabel", "QLabel", "", QVariant());
        row("AboutDialog", "emailAddressLabel", "QLabel", "", QVariant());
        row("AboutDialog", "emailAddressValueLabel", "QLabel", "", QVariant());
        row("AboutDialog", "telephoneLabel", "QLabel", "", QVariant());
        row("AboutDialog", "telephoneValueLabel", "QLabel", "", QVariant());
        row("AboutDialog", "okButton", "QPushButton", "default", true);
        row("AboutDialog", "okButton", "QPushButton", "text", QStringLiteral("OK"));
        row("LanguageSelectDialog", "LanguageSelectUI", "QDialog", "windowTitle", QStringLiteral("Language Select"));
        row("LanguageSelectDialog", "gridLayout", "QGridLayout", "", QVariant());
        row("LanguageSelectDialog", "chooseLanguageLabel", "QLabel", "text",
            QStringLiteral("Choose your prefered language:"));
        row("LanguageSelectDialog", "languageLabel", "QLabel", "text", QStringLiteral("Language"));
        row("LanguageSelectDialog", "languageComboBox", "QComboBox", "count", 2);
        row("LanguageSelectDialog", "okButton", "QPushButton", "default", true);
        row("LanguageSelectDialog", "okButton", "QPushButton", "text", QStringLiteral("OK"));
    }
    void theFormsCarryTheirNamesClassesAndProperties()
    {
        QFETCH(QString, window);
        QFETCH(QString, objectName);
        QFETCH(QString, className);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        const std::unique_ptr<QWidget> built = build(window);
        QObject* object = findNamed(built.get(), objectName);
        QVERIFY2(object != nullptr, qPrintable(objectName));
        QVERIFY2(object->inherits(className.toLatin1().constData()), object->metaObject()->className());
        if (!property.isEmpty()) {
            QVariant actual = object->property(property.toLatin1().constData());
            if (property == QLatin1String("layoutDirection"))
                actual = QVariant::fromValue(qobject_cast<QWidget*>(object)->layoutDirection());
            QCOMPARE(actual, expected);
        }
    }

    // The preset box of each profile item form takes one column of its grid,
    // as the date fields below it take two.
    void theProfileItemFormsPresetBoxSpansOneColumn()
    {
        const auto cell = [](QGridLayout* grid, QWidget* widget) {
            int row = -1;
            int column = -1;
            int rowSpan = -1;
            int columnSpan = -1;
            grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
            return QList<int>{row, column, rowSpan, columnSpan};
        };
        const QList<int> expected{0, 1, 1, 1};
        QDialog medicalProblemDialog;
        Ui::MedicalProblemUI medicalProblem;
        medicalProblem.setupUi(&medicalProblemDialog);
        QCOMPARE(cell(medicalProblem.gridLayout, medicalProblem.medicalProblemComboBox), expected);
        QDialog medicationDialog;
        Ui::MedicationUI medication;
        medication.setupUi(&medicationDialog);
        QCOMPARE(cell(medication.gridLayout, medication.medicationComboBox), expected);
        QDialog allergyDialog;
        Ui::AllergyUI allergy;
        allergy.setupUi(&allergyDialog);
        QCOMPARE(cell(allergy.gridLayout, allergy.allergyComboBox), expected);
    }

    void theMainWindowsSizeAndTheAboutWindowsSize()
    {
        const std::unique_ptr<QWidget> main = build(QStringLiteral("MainWindow"));
        QVERIFY(main->width() >= 808 && main->height() >= 500);
        const std::unique_ptr<QWidget> about = build(QStringLiteral("AboutDialog"));
        QVERIFY(about->minimumWidth() >= 435 || about->width() >= 435);
    }

    // The language choice keeps its fixed English texts: it opens before
    // any language is chosen.
    void inArabicEveryWindowIsRightToLeftAndShowsNoEnglish_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("englishTexts");
        QTest::newRow("MainWindow") << QStringLiteral("MainWindow") << false;
        QTest::newRow("AboutDialog") << QStringLiteral("AboutDialog") << false;
        QTest::newRow("LanguageSelectDialog") << QStringLiteral("LanguageSelectDialog") << true;
    }
    void inArabicEveryWindowIsRightToLeftAndShowsNoEnglish()
    {
        QFETCH(QString, window);
        QFETCH(bool, englishTexts);
        UiFixture::useLanguage(Language::ARABIC);
        const std::unique_ptr<QWidget> built = build(window);
        QCOMPARE(built->layoutDirection(), Qt::RightToLeft);
        if (englishTexts)
            return;
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (const QString& text : visibleTexts(built.get())) {
            const QString rest = withoutNames(text);
            QVERIFY2(!rest.contains(latin), qPrintable(window + QStringLiteral(": ") + text));
        }
    }
};

QTEST_MAIN(TestWindowContracts)
#include "tst_ui_window_contracts.moc"
