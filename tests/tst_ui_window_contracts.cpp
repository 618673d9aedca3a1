#include "DeveloperSession.h"
#include "TypedDates.h"
#include "UiFixture.h"
#include "WindowRegistry.h"

#include "bean/Text.h"
#include "userinterface/mainwindow/AboutDialog.h"
#include "userinterface/mainwindow/LanguageSelectDialog.h"
#include "userinterface/mainwindow/MainWindow.h"
#include "userinterface/profileitems/AllergyUI.h"
#include "userinterface/profileitems/MedicalProblemUI.h"
#include "userinterface/profileitems/MedicationUI.h"
#include "userinterface/framework/UtilitiesWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QGlyphRun>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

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

// Keeps the last item that a view's delegate handed the style to draw.
class DrawnItem final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                drawn = *item;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    mutable QStyleOptionViewItem drawn;
};

// A date ("yyyy-M-d") or a date-time ("yyyy-M-d hh:mm" and the marker) as
// the records show it in Arabic, with its numbers in their order in the text.
const QRegularExpression& arabicDate()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-(\\d+)-(\\d+)(?: (\\d+):(\\d+) (\\S+))?$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString sectionName(QDateTimeEdit::Section section)
{
    switch (section) {
    case QDateTimeEdit::YearSection: return QStringLiteral("year");
    case QDateTimeEdit::MonthSection: return QStringLiteral("month");
    case QDateTimeEdit::DaySection: return QStringLiteral("day");
    case QDateTimeEdit::HourSection: return QStringLiteral("hour");
    case QDateTimeEdit::MinuteSection: return QStringLiteral("minute");
    default: return QStringLiteral("other");
    }
}

// The parts of a date as they stand from left to right when the text is
// drawn in the direction and font given: each run of digits of the text is
// one part, the parts named in their order in the text.
QString visualOrder(const QString& text, Qt::LayoutDirection direction, const QFont& font,
                    const QList<QDateTimeEdit::Section>& parts)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    QList<std::pair<qreal, QDateTimeEdit::Section>> placed;
    const QRegularExpression digits(QStringLiteral("\\d+"), QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator runs = digits.globalMatch(text);
    for (int part = 0; runs.hasNext() && part < parts.size(); ++part) {
        const QRegularExpressionMatch run = runs.next();
        qreal left = 1e9;
        for (const QGlyphRun& glyphs : line.glyphRuns(static_cast<int>(run.capturedStart()),
                                                      static_cast<int>(run.capturedLength()))) {
            for (const QPointF& position : glyphs.positions())
                left = std::min(left, position.x());
        }
        placed.append({left, parts.at(part)});
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& [left, part] : placed)
        names << sectionName(part);
    return names.join(QLatin1Char(' '));
}

// Without the invisible marks of direction (U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069).
QString withoutDirectionMarks(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
    return text;
}

// The size that the window's form gives it: the geometry of the form's top
// widget, named as the window is, in its .ui file beside the window's code.
std::optional<QSize> formSize(const QString& formName)
{
    QDirIterator forms(QStringLiteral(CLINIVERON_SOURCE_DIRECTORY "/src/userinterface"),
                       {formName + QStringLiteral(".ui")}, QDir::Files, QDirIterator::Subdirectories);
    if (!forms.hasNext())
        return std::nullopt;
    QFile file(forms.next());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader form(&file);
    // The first geometry of the file is the top widget's own.
    while (form.readNextStartElement() || !form.atEnd()) {
        if (form.isStartElement() && form.name() == QLatin1String("property")
            && form.attributes().value(QStringLiteral("name")) == QLatin1String("geometry")) {
            QSize size;
            while (!(form.isEndElement() && form.name() == QLatin1String("rect")) && !form.atEnd()) {
                form.readNext();
                if (form.isStartElement() && form.name() == QLatin1String("width"))
                    size.setWidth(form.readElementText().toInt());
                else if (form.isStartElement() && form.name() == QLatin1String("height"))
                    size.setHeight(form.readElementText().toInt());
            }
            return size;
        }
        if (!form.isStartElement())
            form.readNext();
    }
    return std::nullopt;
}

// A widget that only holds others, which shows no mark of the focus and
// which a user cannot work.
bool onlyHoldsOthers(const QWidget* widget)
{
    const QMetaObject* kind = widget->metaObject();
    return qobject_cast<const QScrollArea*>(widget) != nullptr || qobject_cast<const QStackedWidget*>(widget) != nullptr
           || kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject;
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
    std::unique_ptr<QWidget> buildRegistered(const QString& name, bool shown = true)
    {
        const std::optional<DeveloperWindow> window = WindowRegistry::find(name);
        if (!window)
            return nullptr;
        if (window->clientMode)
            DeveloperSession::useClientMode(m_fixture.folder());
        std::unique_ptr<QWidget> built(window->build());
        if (built && shown) {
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

    // Tab walks only controls a user can work: no stop is a widget that
    // merely holds others and shows no focus mark.
    void everyTabStopIsAControl_data() { everyLabelIsAsHighAsItsText_data(); }
    void everyTabStopIsAControl()
    {
        QFETCH(QString, window);
        QFETCH(Language, language);
        UiFixture::useLanguage(language);
        const std::unique_ptr<QWidget> built = buildRegistered(window);
        QVERIFY(built);
        built->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(built.get()));
        const int stops = static_cast<int>(shownWidgets<QWidget>(built.get()).size());
        for (int tab = 1; tab <= stops; ++tab) {
            QWidget* focused = QApplication::focusWidget();
            if (focused == nullptr || focused->window() != built.get())
                break;
            QTest::keyClick(focused, Qt::Key_Tab);
            QWidget* reached = QApplication::focusWidget();
            if (reached == nullptr || reached->window() != built.get())
                break;
            QVERIFY2(!onlyHoldsOthers(reached),
                     qPrintable(QStringLiteral("Tab %1 reaches %2 (%3)")
                                    .arg(tab).arg(reached->objectName(), reached->metaObject()->className())));
        }
    }

    // A date, a leap day among them, typed into any date editor of any
    // window in the order the editor shows its parts, after a click on its
    // first part, is the editor's date, in both languages.
    void everyDateEditorTakesADateTypedAsItShowsIt_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Language>("language");
        QTest::addColumn<QDate>("date");
        for (const DeveloperWindow& window : WindowRegistry::windows()) {
            for (const Language language : {Language::ENGLISH, Language::ARABIC}) {
                for (const QDate& date : {QDate(2025, 12, 31), QDate(2000, 2, 29)})
                    QTest::addRow("%s %s %s", qPrintable(window.name()),
                                  language == Language::ENGLISH ? "English" : "Arabic",
                                  qPrintable(date.toString(Qt::ISODate)))
                        << window.name() << language << date;
            }
        }
    }
    void everyDateEditorTakesADateTypedAsItShowsIt()
    {
        QFETCH(QString, window);
        QFETCH(Language, language);
        QFETCH(QDate, date);
        UiFixture::useLanguage(language);
        const std::unique_ptr<QWidget> built = buildRegistered(window);
        QVERIFY(built);
        built->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(built.get()));
        const QDateTime typed(date, QTime(14, 45));
        for (QDateTimeEdit* editor : shownWidgets<QDateTimeEdit>(built.get())) {
            if (!editor->isEnabled() || editor->isReadOnly())
                continue;
            const QString name = editor->objectName();
            // From a day of a common year whose month is shorter than the one typed.
            Utilities::showDate(editor, QDateTime(QDate(2026, 11, 30), QTime(9, 5)));
            QVERIFY2(TypedDates::reach(editor, TypedDates::Reach::Click, QDateTimeEdit::DaySection),
                     qPrintable(name + QStringLiteral(": the day is not reached")));
            const bool withTime = editor->displayedSections() & QDateTimeEdit::HourSection;
            QString text = language == Language::ARABIC ? date.toString(QStringLiteral("d-M-yyyy"))
                                                        : QLocale::c().toString(date, QStringLiteral("d MMM yyyy"));
            if (withTime)
                text += language == Language::ARABIC ? QStringLiteral(" 14:45") : QStringLiteral(" 02:45 PM");
            TypedDates::typeKeys(editor, text);
            const std::optional<QDateTime> shown = Utilities::dateOf(editor);
            QVERIFY2(shown, qPrintable(name));
            QCOMPARE(withTime ? *shown : QDateTime(shown->date(), QTime(14, 45)), typed);
        }
    }

    // Every text of a label can be read: no shown label is lower than its
    // text needs at the width the window gives it (a word-wrapped message
    // takes as many lines as its words fill), in either language.
    void everyLabelIsAsHighAsItsText_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Language>("language");
        for (const DeveloperWindow& window : WindowRegistry::windows()) {
            for (const Language language : {Language::ENGLISH, Language::ARABIC})
                QTest::addRow("%s %s", qPrintable(window.name()), language == Language::ENGLISH ? "English" : "Arabic")
                    << window.name() << language;
        }
    }
    void everyLabelIsAsHighAsItsText()
    {
        QFETCH(QString, window);
        QFETCH(Language, language);
        UiFixture::useLanguage(language);
        const std::unique_ptr<QWidget> built = buildRegistered(window);
        QVERIFY(built);
        for (QLabel* label : shownWidgets<QLabel>(built.get())) {
            if (label->text().isEmpty())
                continue;
            const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                          : label->minimumSizeHint().height();
            QVERIFY2(label->height() >= needed,
                     qPrintable(QStringLiteral("%1 is %2 high at %3 wide, its text needs %4")
                                    .arg(label->objectName()).arg(label->height()).arg(label->width()).arg(needed)));
        }
    }

    // A window opens at the size of its form, not shrunk to its fields'
    // minimum, with the room of its spacers; it is larger only by what its
    // texts need in the language shown.
    void everyWindowOpensAtItsFormsSize_data() { everyLabelIsAsHighAsItsText_data(); }
    void everyWindowOpensAtItsFormsSize()
    {
        QFETCH(QString, window);
        QFETCH(Language, language);
        UiFixture::useLanguage(language);
        // As it opens: a combo box's first showing may change what it asks.
        const std::unique_ptr<QWidget> built = buildRegistered(window, false);
        QVERIFY(built);
        const std::optional<QSize> form = formSize(built->objectName());
        if (!form)
            QSKIP("a message box has no form of its own");
        QLayout* layout = built->layout();
        // These fit themselves to their contents: their layout keeps them at
        // its size, and the menu takes the size of its rows when shown.
        if ((layout != nullptr && layout->sizeConstraint() == QLayout::SetFixedSize) || built->inherits("MenuDialog"))
            QSKIP("the window takes the size of its contents");
        QSize needed = form->expandedTo(built->minimumSizeHint());
        if (layout != nullptr && layout->hasHeightForWidth())
            needed.setHeight(std::max(needed.height(), layout->totalHeightForWidth(needed.width())));
        QCOMPARE(built->size(), needed);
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

    // In Arabic a date in a table or a list reads in the order in which the
    // window's date editors show the same date: the parts of the date and of
    // its time stand in the same places from left to right, and the text is
    // the record's own.
    void inArabicADateInAViewReadsAsInItsEditor_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* window :
             {"PatientVisitHistoryDialog", "PatientVisitHistoryDialog-patient", "PatientVisitHistoryDialog-client",
              "ChoosePatientVisitDialog", "PatientVisitDialog-investigations", "EditPatientDialog-medical-problems",
              "EditPatientDialog-medications", "EditPatientDialog-allergies",
              "EditPatientProfileDialog-medical-problems", "EditPatientProfileDialog-medications",
              "EditPatientProfileDialog-allergies"})
            QTest::newRow(window) << QString::fromLatin1(window);
    }
    void inArabicADateInAViewReadsAsInItsEditor()
    {
        QFETCH(QString, window);
        UiFixture::useLanguage(Language::ARABIC);
        // Outlives the window, whose views draw with it.
        DrawnItem style;
        const std::unique_ptr<QWidget> built = buildRegistered(window);
        QVERIFY(built);
        // The editors that the dialog base prepares for every window.
        auto* editors = new QWidget(built.get());
        auto* dateEditor = new QDateEdit(editors);
        auto* dateTimeEditor = new QDateTimeEdit(editors);
        Utilities::prepareDateEditors(editors);
        int dates = 0;
        for (QAbstractItemView* view : shownWidgets<QAbstractItemView>(built.get())) {
            if (qobject_cast<QHeaderView*>(view) != nullptr || view->model() == nullptr)
                continue;
            view->setStyle(&style);
            QAbstractItemModel* model = view->model();
            for (int row = 0; row < std::min(model->rowCount(), 5); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    const QString text = index.data().toString();
                    const QRegularExpressionMatch date = arabicDate().match(text);
                    if (!date.hasMatch())
                        continue;
                    ++dates;
                    const bool withTime = date.hasCaptured(4);
                    // Arabic-Indic digits, which toInt() does not read.
                    const auto number = [&date](int part) {
                        int value = 0;
                        for (const QChar digit : date.captured(part))
                            value = value * 10 + digit.digitValue();
                        return value;
                    };
                    QTime time(0, 0);
                    if (withTime) {
                        const bool evening = date.captured(6) == QStringLiteral("\u0645");
                        time = QTime(number(4) % 12 + (evening ? 12 : 0), number(5));
                    }
                    QDateTimeEdit* editor = withTime ? dateTimeEditor : dateEditor;
                    Utilities::showDate(editor, QDateTime(QDate(number(1), number(2), number(3)), time));
                    // Its own text, not that of its calendar's year.
                    QLineEdit* editorText = editor->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
                    QVERIFY(editorText != nullptr);
                    QVERIFY2(Utilities::dateOf(editor).has_value(), qPrintable(text));
                    QList<QDateTimeEdit::Section> editorParts;
                    for (int section = 0; section < editor->sectionCount(); ++section)
                        editorParts << editor->sectionAt(section);
                    const QString expected = visualOrder(editorText->text(), editorText->layoutDirection(),
                                                         editorText->font(), editorParts);

                    QStyleOptionViewItem option;
                    option.initFrom(view);
                    option.widget = view;
                    option.font = view->font();
                    option.rect = QRect(0, 0, 600, 40);
                    QImage canvas(option.rect.size(), QImage::Format_ARGB32);
                    QPainter painter(&canvas);
                    view->itemDelegateForIndex(index)->paint(&painter, option, index);
                    painter.end();
                    const QString where = QStringLiteral("%1 row %2 column %3: %4")
                                              .arg(view->objectName()).arg(row).arg(column).arg(text);
                    QCOMPARE(style.drawn.index, index);
                    QVERIFY2(withoutDirectionMarks(style.drawn.text) == text, qPrintable(where));
                    const QString shown = visualOrder(style.drawn.text, style.drawn.direction, style.drawn.font,
                                                      {QDateTimeEdit::YearSection, QDateTimeEdit::MonthSection,
                                                       QDateTimeEdit::DaySection, QDateTimeEdit::HourSection,
                                                       QDateTimeEdit::MinuteSection});
                    QVERIFY2(shown == expected, qPrintable(where + QStringLiteral(" shows ") + shown
                                                           + QStringLiteral(", its editor ") + expected));
                }
            }
        }
        QVERIFY2(dates > 0, "no date shown");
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
