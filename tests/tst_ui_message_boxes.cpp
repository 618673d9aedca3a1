/*
 * Checks the message boxes that the Utilities functions open, mostly without showing a window.
 * Before each test a recording user interaction is installed as the current one, so a call such as
 * showConfirmDialog leaves a MessageBoxRequest in its messages list, and the tests compare that
 * request's title, text, icon, buttons and direction. Some tests go further and hand the recorded
 * request to QtUserInteraction to build the real QMessageBox, then press keys on it. The texts,
 * the settings and the Text holder are process-wide state, so init() sets them again before each
 * test and each data row.
 */
#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/model/Settings.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/TextKey.h"
#include "operation/ApplicationUtilitiesText.h"
#include "userinterface/framework/QtUserInteraction.h"
#include "userinterface/framework/RecordingUserInteraction.h"
#include "userinterface/framework/UtilitiesMessages.h"
#include "utility/TextBundle.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using Utilities::MessageBoxDetail::MessageType;

// Names the ways of opening a box so that a data row can carry one as a plain value; openBox()
// turns it into the call. The first seven are plain boxes with one button, the last three ask a
// question with two.
enum class Box {
    Success,
    SuccessWithArguments,
    Information,
    Error,
    ErrorWithArguments,
    ErrorWithStackTrace,
    Warning,
    Confirm,
    ConfirmYesDefault,
    WarningWithConfirmation,
};

// Opens the box through the operation the row names; questions return their
// answer, plain boxes none.
std::optional<Choice> openBox(Box box, std::optional<TextKey> key)
{
    // The plain cases break out to the nullopt at the end, while the three questions return from
    // inside the switch. A new value needs its own case here, otherwise nothing is opened and the
    // size checks on the recorded messages fail.
    switch (box) {
    case Box::Success:
        Utilities::showSuccessMessage(key);
        break;
    case Box::SuccessWithArguments:
        Utilities::showSuccessMessage(key, {QStringLiteral("first")});
        break;
    case Box::Information:
        Utilities::showInformationMessage(key);
        break;
    case Box::Error:
        Utilities::showErrorMessage(key);
        break;
    case Box::ErrorWithArguments:
        Utilities::showErrorMessage(key, {QStringLiteral("first")});
        break;
    case Box::ErrorWithStackTrace:
        // make_exception_ptr builds the exception without throwing it. Its text must not reach the
        // user: boxes() expects this box to show exactly the text of the key, as the box without
        // an exception does.
        Utilities::showErrorMessageWithStackTrace(key, std::make_exception_ptr(std::runtime_error("kept out")));
        break;
    // This case calls the detail function directly, and that function takes a finished text
    // instead of a key, so the key is resolved here and a missing one becomes a null string.
    case Box::Warning:
        Utilities::MessageBoxDetail::showMessage(MessageType::WARNING, key ? ApplicationUtilities::text(*key) : QString());
        break;
    case Box::Confirm:
        return Utilities::showConfirmDialog(key);
    case Box::ConfirmYesDefault:
        return Utilities::showConfirmDialog(key, true);
    case Box::WarningWithConfirmation:
        return Utilities::showWarningMessageWithConfirmation(key);
    }
    return std::nullopt;
}

// A null language stands for "no settings record".
void putSettings(const std::optional<QString>& language, bool withRecord = true)
{
    // Having no record and having a record without a language are two different states.
    // direction() covers both: its "no settings" row passes false here, while its "no language"
    // row stores a record whose language is empty.
    if (!withRecord) {
        ApplicationState::settings(nullptr);
        return;
    }
    auto settings = std::make_shared<Settings>();
    settings->language = language;
    ApplicationState::settings(settings);
}

// The bundle of the language and the Text holder filled from it.
void loadTexts(QLocale::Language language)
{
    // The default locale must be set before loadText(), which takes no language of its own. It
    // goes back to English afterwards, so only the loaded texts stay in the chosen language and
    // later code does not run under an Arabic default locale.
    QLocale::setDefault(QLocale(language));
    ApplicationUtilities::loadText();
    QLocale::setDefault(QLocale(QLocale::English));
}

// Keeps the order of the request's buttons, so position 0 here is the same button that
// defaultButton 0 refers to.
QStringList captions(const MessageBoxRequest& request)
{
    QStringList result;
    for (const MessageBoxButton& button : request.buttons)
        result.append(button.caption);
    return result;
}

// The roles become plain numbers because the data rows hold them as QList<int>, next to the icon,
// which is also stored as int.
QList<int> buttonRoles(const MessageBoxRequest& request)
{
    QList<int> result;
    for (const MessageBoxButton& button : request.buttons)
        result.append(int(button.role));
    return result;
}

// Reads the default bundle directly, whatever language is loaded, which gives boxes() a fixed text
// to compare against. A key that is not found gives an empty string.
QString englishText(TextKey key)
{
    return ApplicationState::defaultTextBundle()->find(value(key)).value_or(QString());
}

} // namespace

// addColumn and QFETCH move these types through Qt's metatype system. The macro specialises a
// template in the global namespace, so the declarations have to come after the anonymous namespace
// is closed.
Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(TextKey)
Q_DECLARE_METATYPE(QList<TextKey>)
Q_DECLARE_METATYPE(std::optional<TextKey>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Choice)

class MessageBoxesTest : public QObject {
    Q_OBJECT

private:
    // Shared with the installed scope, so that the tests can still read the recorded requests and
    // set answers while it is the current interaction.
    std::shared_ptr<RecordingUserInteraction> m_user;
    // Lives from init() to cleanup(). Destroying it puts the previous user interaction back, which
    // installRestoresThePrevious() checks with a nested scope.
    std::unique_ptr<ScopedUserInteraction> m_installed;

private slots:
    // Qt Test runs this before each data row as well as each test, so messages starts empty every
    // time and a test can expect its own request at position 0. Texts changed by an earlier test
    // are loaded anew here.
    void init()
    {
        m_user = std::make_shared<RecordingUserInteraction>();
        m_installed = std::make_unique<ScopedUserInteraction>(m_user);
        loadTexts(QLocale::English);
        putSettings(QStringLiteral("English"));
    }

    void cleanup()
    {
        // The scope goes first, so the previous interaction is current again before this class
        // lets go of the recorder.
        m_installed.reset();
        m_user.reset();
        ApplicationState::settings(nullptr);
    }

    void boxes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Box>("box");
        QTest::addColumn<TextKey>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QList<TextKey>>("buttons");
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<int>("defaultButton");

        const QList<TextKey> ok{TextKey::ok};
        const QList<TextKey> yesNo{TextKey::yes, TextKey::no};
        const QList<int> accept{int(QMessageBox::AcceptRole)};
        const QList<int> yesNoRoles{int(QMessageBox::YesRole), int(QMessageBox::NoRole)};
        // Ten rows for each language make twenty. The language in front of the name keeps them
        // apart, as in "English confirm" and "Arabic confirm".
        for (const QString& language : {QStringLiteral("English"), QStringLiteral("Arabic")}) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(language + QLatin1Char(' ') + QLatin1String(name)));
            };
            // The last column is the position of the default button. Plain boxes record -1,
            // meaning that none was named, although they have a single button at position 0.
            row("success") << language << Box::Success << TextKey::success << int(QMessageBox::Information) << ok
                            << accept << -1;
            row("success with arguments") << language << Box::SuccessWithArguments << TextKey::success
                                           << int(QMessageBox::Information) << ok << accept << -1;
            row("information") << language << Box::Information << TextKey::information
                                << int(QMessageBox::Information) << ok << accept << -1;
            row("error") << language << Box::Error << TextKey::error << int(QMessageBox::Critical) << ok << accept
                          << -1;
            row("error with arguments") << language << Box::ErrorWithArguments << TextKey::error
                                         << int(QMessageBox::Critical) << ok << accept << -1;
            row("error with stack trace") << language << Box::ErrorWithStackTrace << TextKey::error
                                           << int(QMessageBox::Critical) << ok << accept << -1;
            row("warning") << language << Box::Warning << TextKey::warning << int(QMessageBox::Warning) << ok
                            << accept << -1;
            // Position 1 in the yes/no list is "no", so a question left to its default is
            // declined. Only the variant opened with true moves the default to position 0, "yes".
            row("confirm") << language << Box::Confirm << TextKey::confirm << int(QMessageBox::Question) << yesNo
                            << yesNoRoles << 1;
            row("confirm, yes by default") << language << Box::ConfirmYesDefault << TextKey::confirm
                                            << int(QMessageBox::Question) << yesNo << yesNoRoles << 0;
            row("warning with confirmation") << language << Box::WarningWithConfirmation << TextKey::warning
                                              << int(QMessageBox::Warning) << yesNo << yesNoRoles << 1;
        }
    }

    void boxes()
    {
        QFETCH(QString, language);
        QFETCH(Box, box);
        QFETCH(TextKey, title);
        QFETCH(int, icon);
        QFETCH(QList<TextKey>, buttons);
        QFETCH(QList<int>, roles);
        QFETCH(int, defaultButton);

        const bool arabic = language == QLatin1String("Arabic");
        loadTexts(arabic ? QLocale::Arabic : QLocale::English);
        putSettings(language);

        // The same key is used for all rows, also those that pass arguments or an exception, so
        // the text check below can expect the unchanged text of that key.
        openBox(box, TextKey::confirmExit);

        // QCOMPARE leaves the test function when it fails, so the first() on the next line is not
        // reached with an empty list.
        QCOMPARE(m_user->messages.size(), 1);
        const MessageBoxRequest& request = m_user->messages.first();
        // Title and captions are compared with what the loaded bundle gives now, which holds for
        // both languages. The branches below then pin down which language that was.
        QCOMPARE(request.title, ApplicationUtilities::text(title));
        QCOMPARE(int(request.icon), icon);
        QCOMPARE(request.text, ApplicationUtilities::text(TextKey::confirmExit));
        QStringList expectedCaptions;
        for (TextKey button : buttons)
            expectedCaptions.append(ApplicationUtilities::text(button));
        QCOMPARE(captions(request), expectedCaptions);
        QCOMPARE(buttonRoles(request), roles);
        QCOMPARE(request.defaultButton, defaultButton);
        if (arabic) {
            // The Arabic bundle really stands there, not the English one.
            QVERIFY(request.title != englishText(title));
            QCOMPARE(request.layoutDirection, std::optional<Qt::LayoutDirection>(Qt::RightToLeft));
            QVERIFY(request.locale.has_value());
            QCOMPARE(request.locale->language(), QLocale::Arabic);
        } else {
            QCOMPARE(request.title, englishText(title));
            // For English the request leaves direction and locale unset instead of stating left to
            // right, so both optionals have to be empty.
            QVERIFY(!request.layoutDirection.has_value());
            QVERIFY(!request.locale.has_value());
        }
    }

    // Literal strings are expected here because boxes() takes its expected texts from the bundle
    // itself and would not notice a changed wording.
    void englishTexts()
    {
        Utilities::showSuccessMessage(TextKey::confirmExit);
        Utilities::showConfirmDialog(TextKey::confirmExit);
        QCOMPARE(m_user->messages.size(), 2);
        QCOMPARE(m_user->messages.at(0).title, QStringLiteral("Success"));
        QCOMPARE(captions(m_user->messages.at(0)), QStringList{QStringLiteral("OK")});
        QCOMPARE(m_user->messages.at(1).title, QStringLiteral("Confirm"));
        QCOMPARE(m_user->messages.at(1).text, QStringLiteral("Are you sure you want to exit?"));
        QCOMPARE(captions(m_user->messages.at(1)), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    }

    void answers_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<int>("press");
        QTest::addColumn<Choice>("answer");

        // Each question is run with four answers, twelve rows in all. A press of 0 or 1 is the
        // position of the button, so 0 is "yes" and 1 is "no"; PressEscape and PressReturn stand
        // for the keys.
        const struct {
            const char* name;
            Box box;
        } questions[] = {{"confirm", Box::Confirm},
                         {"confirm, yes by default", Box::ConfirmYesDefault},
                         {"warning with confirmation", Box::WarningWithConfirmation}};
        for (const auto& question : questions) {
            const QString name = QLatin1String(question.name);
            QTest::newRow(qPrintable(name + QStringLiteral(": yes"))) << question.box << 0 << Choice::OK;
            QTest::newRow(qPrintable(name + QStringLiteral(": no"))) << question.box << 1 << Choice::CANCEL;
            QTest::newRow(qPrintable(name + QStringLiteral(": escape or close")))
                << question.box << RecordingUserInteraction::PressEscape << Choice::CANCEL;
            // Return takes the default button, so it is the one answer that differs between the
            // questions: OK where "yes" is the default, CANCEL for the other two. Escape gives
            // CANCEL for all three.
            QTest::newRow(qPrintable(name + QStringLiteral(": return")))
                << question.box << RecordingUserInteraction::PressReturn
                << (question.box == Box::ConfirmYesDefault ? Choice::OK : Choice::CANCEL);
        }
    }

    void answers()
    {
        QFETCH(Box, box);
        QFETCH(int, press);
        QFETCH(Choice, answer);

        // The answer has to be set before the box opens, because the question asks for it during
        // the call and returns the resulting Choice directly.
        m_user->answerMessage(press);
        QCOMPARE(openBox(box, TextKey::dataRestorationWarning), std::optional<Choice>(answer));
    }

    void messageTexts_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<std::optional<TextKey>>("key");
        QTest::addColumn<QString>("text");

        // Without a key the box is still opened, with an empty text. QString compares null and
        // empty as equal, so either one passes.
        QTest::newRow("no key") << Box::Success << std::optional<TextKey>() << QString();
        QTest::newRow("no key, with arguments") << Box::ErrorWithArguments << std::optional<TextKey>() << QString();
        QTest::newRow("no key, question") << Box::Confirm << std::optional<TextKey>() << QString();
        // dataRestored is not in the bundle that messageTexts() installs, so the text is the key's
        // name between "!?" marks. The next row shows that arguments leave this marker untouched.
        QTest::newRow("missing key") << Box::Error << std::optional<TextKey>(TextKey::dataRestored)
                                     << QStringLiteral("!?dataRestored!?");
        QTest::newRow("missing key, arguments not applied")
            << Box::SuccessWithArguments << std::optional<TextKey>(TextKey::dataRestored)
            << QStringLiteral("!?dataRestored!?");
        // With the single argument "first", {0} becomes first and {1} stays because no second
        // argument exists. '{0}' is quoted, so it loses its quotes and stays {0}, while ''{0}''
        // turns into 'first' because a doubled quote stands for one quote. {x} is not a number and
        // stays as it is.
        QTest::newRow("arguments filled by message-format rules")
            << Box::SuccessWithArguments << std::optional<TextKey>(TextKey::dataBackedUp)
            << QStringLiteral("Saved first to {1} at {0} 'first' {x}");
        // Called without arguments, the text is not formatted at all: even the single and doubled
        // quotes remain as they stand in the bundle.
        QTest::newRow("placeholders left without arguments")
            << Box::Success << std::optional<TextKey>(TextKey::dataBackedUp)
            << QStringLiteral("Saved {0} to {1} at '{0}' ''{0}'' {x}");
    }

    void messageTexts()
    {
        QFETCH(Box, box);
        QFETCH(std::optional<TextKey>, key);
        QFETCH(QString, text);

        // This bundle replaces the loaded one and has one key only, which makes every other key a
        // missing one for the lookup of the message text.
        QHash<QString, QString> texts{{QStringLiteral("dataBackedUp"),
                                       QStringLiteral("Saved {0} to {1} at '{0}' ''{0}'' {x}")}};
        ApplicationState::textBundle(std::make_shared<TextBundle>(texts, QStringList(texts.keys())));
        openBox(box, key);
        QCOMPARE(m_user->messages.size(), 1);
        QCOMPARE(m_user->messages.first().text, text);
    }

    void textsAreTakenWhenTheBoxOpens()
    {
        // Shows that a box draws on two sources. The title and the captions come from the Text
        // holder, while the message comes from the current bundle. "Yes" is left as init() loaded
        // it, so the expected captions mix a loaded and a changed text.
        Text::confirm = QStringLiteral("Held title");
        Text::no = QStringLiteral("Held no");
        ApplicationState::textBundle(std::make_shared<TextBundle>(
            QHash<QString, QString>{{QStringLiteral("confirmExit"), QStringLiteral("Current text")}},
            QStringList{QStringLiteral("confirmExit")}));
        Utilities::showConfirmDialog(TextKey::confirmExit);
        const MessageBoxRequest& request = m_user->messages.first();
        QCOMPARE(request.title, QStringLiteral("Held title"));
        QCOMPARE(request.text, QStringLiteral("Current text"));
        QCOMPARE(captions(request), (QStringList{QStringLiteral("Yes"), QStringLiteral("Held no")}));
        QCOMPARE(request.defaultButton, 1);
    }

    void direction_data()
    {
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<bool>("rightToLeft");

        // init() has loaded English texts and these rows change only the settings, so the
        // direction follows from the language in the settings record and not from the loaded
        // bundle. The match is exact: "arabic" in lower case stays left to right.
        QTest::newRow("Arabic") << true << std::optional<QString>(QStringLiteral("Arabic")) << true;
        QTest::newRow("English") << true << std::optional<QString>(QStringLiteral("English")) << false;
        QTest::newRow("other case") << true << std::optional<QString>(QStringLiteral("arabic")) << false;
        QTest::newRow("no language") << true << std::optional<QString>() << false;
        QTest::newRow("no settings") << false << std::optional<QString>() << false;
    }

    void direction()
    {
        QFETCH(bool, withSettings);
        QFETCH(std::optional<QString>, language);
        QFETCH(bool, rightToLeft);

        putSettings(language, withSettings);
        Utilities::showInformationMessage(TextKey::confirmExit);
        const MessageBoxRequest& request = m_user->messages.first();
        // Direction and locale are set together or not at all; a request with only one of them
        // would fail in any row.
        QCOMPARE(request.layoutDirection.has_value(), rightToLeft);
        QCOMPARE(request.locale.has_value(), rightToLeft);
    }

    // The real box, built as the user would see it.
    void realBox()
    {
        loadTexts(QLocale::Arabic);
        putSettings(QStringLiteral("Arabic"));
        Utilities::showWarningMessageWithConfirmation(TextKey::dataRestorationWarning);

        // createMessageBox() fills this list with the buttons in the order of the request, so a
        // position here matches defaultButton. The pointers belong to the box and are valid only
        // while it lives.
        QList<QPushButton*> added;
        const std::unique_ptr<QMessageBox> box = QtUserInteraction::createMessageBox(m_user->messages.first(), &added);
        QCOMPARE(box->windowTitle(), ApplicationUtilities::text(TextKey::warning));
        QCOMPARE(box->text(), ApplicationUtilities::text(TextKey::dataRestorationWarning));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->parentWidget(), nullptr);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(box->locale().language(), QLocale::Arabic);
        // The buttons are added with their own captions and roles, so Qt counts none of them as a
        // standard button and reports NoButton although two are present.
        QCOMPARE(box->standardButtons(), QMessageBox::NoButton);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(0)->text(), ApplicationUtilities::text(TextKey::yes));
        QCOMPARE(box->buttonRole(added.at(0)), QMessageBox::YesRole);
        QCOMPARE(added.at(1)->text(), ApplicationUtilities::text(TextKey::no));
        QCOMPARE(box->buttonRole(added.at(1)), QMessageBox::NoRole);
        QCOMPARE(box->defaultButton(), added.at(1));
    }

    // The file chooser of an Arabic practice shows its folder's path as it
    // reads, its leading "/" first, though the box stands right to left.
    void realFileChooserReadsItsPathInOneDirection()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The layout direction belongs to the whole application. The guard reads the old value
        // before it is changed below and puts it back on every way out, also when a failed check
        // returns early.
        const auto restore = qScopeGuard(
            [previous = QGuiApplication::layoutDirection()] { QGuiApplication::setLayoutDirection(previous); });
        // Has to come before the dialog is created, since the dialog takes its right-to-left
        // direction from the application.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        FileDialogRequest request;
        request.directory = folder.path();
        const std::unique_ptr<QFileDialog> dialog =
            QtUserInteraction::createFileDialog(request, QtUserInteraction::FileChoice::FileToOpen);
        QVERIFY(dialog->isRightToLeft());
        dialog->resize(900, 400);
        auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        QVERIFY(lookIn != nullptr);
        // The stored text is the plain path without any direction marks. The handling tested below
        // therefore concerns only the drawing, and code that reads the combo box gets a usable
        // path.
        QCOMPARE(lookIn->currentText(), QDir::toNativeSeparators(folder.path()));

        // What the box draws as its label, against the path drawn as one
        // left-to-right run in the same place.
        const auto label = [&](const QStyle& style, const QString& text) {
            QStyleOptionComboBox option;
            option.initFrom(lookIn);
            option.rect = QRect(QPoint(), QSize(600, lookIn->sizeHint().height()));
            option.currentText = text;
            QImage image(option.rect.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setLayoutDirection(Qt::RightToLeft);
            style.drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, lookIn);
            return image;
        };
        const QString path = QDir::toNativeSeparators(folder.path());
        // The dialog's own style draws the bare path, while the application style draws it between
        // U+2066 and U+2069, the Unicode left-to-right isolate and its end. Without such an
        // isolate, a leading "/" has no direction of its own and would move to the right end in a
        // right-to-left label.
        QCOMPARE(label(*lookIn->style(), path),
                 label(*QApplication::style(), QChar(0x2066) + path + QChar(0x2069)));
    }

    // What the keys and the close button of the real box trigger.
    void realBoxKeys_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("clicked");

        // The last column is the position of the button that ends up clicked. Return follows the
        // default button, while escape and close pick "no" at position 1 in a question and the
        // only button, at position 0, in a plain box.
        QTest::newRow("question, return") << Box::Confirm << QStringLiteral("return") << 1;
        QTest::newRow("question yes by default, return") << Box::ConfirmYesDefault << QStringLiteral("return") << 0;
        QTest::newRow("question, escape") << Box::Confirm << QStringLiteral("escape") << 1;
        QTest::newRow("question, close") << Box::WarningWithConfirmation << QStringLiteral("close") << 1;
        QTest::newRow("plain, return") << Box::Error << QStringLiteral("return") << 0;
        QTest::newRow("plain, escape") << Box::Error << QStringLiteral("escape") << 0;
        QTest::newRow("plain, close") << Box::Information << QStringLiteral("close") << 0;
    }

    void realBoxKeys()
    {
        QFETCH(Box, box);
        QFETCH(QString, action);
        QFETCH(int, clicked);

        openBox(box, TextKey::confirmExit);
        QList<QPushButton*> added;
        const MessageBoxRequest& request = m_user->messages.first();
        const std::unique_ptr<QMessageBox> messageBox = QtUserInteraction::createMessageBox(request, &added);
        // show() returns at once, unlike exec(), so the test itself can send the key or close the
        // box.
        messageBox->show();
        if (action == QLatin1String("return"))
            QTest::keyClick(messageBox.get(), Qt::Key_Return);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(messageBox.get(), Qt::Key_Escape);
        else
            messageBox->close();
        // clickedButton() is null when nothing was pressed. The search then gives -1, which no row
        // expects, so an ignored key fails the test.
        QCOMPARE(added.indexOf(qobject_cast<QPushButton*>(messageBox->clickedButton())), clicked);
        // The stand-in picks the same buttons as the toolkit.
        if (action == QLatin1String("return"))
            QCOMPARE(request.defaultButton < 0 ? 0 : request.defaultButton, clicked);
        else
            QCOMPARE(RecordingUserInteraction::escapeButton(request), clicked);
    }

    void messageTypeNames()
    {
        // The order of the values is part of the check, and the lookup by name is case-sensitive:
        // "WARNING" is found, "Warning" throws std::invalid_argument.
        QCOMPARE(Enums::values<MessageType>(),
                 (QList<MessageType>{MessageType::SUCCESS, MessageType::ERROR, MessageType::INFORMATION,
                                     MessageType::WARNING}));
        QCOMPARE(Enums::valueOf<MessageType>(QStringLiteral("WARNING")), MessageType::WARNING);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Enums::valueOf<MessageType>(QStringLiteral("Warning")));
    }

    void installRestoresThePrevious()
    {
        auto inner = std::make_shared<RecordingUserInteraction>();
        {
            // The braces end the life of this scope before the next check, which needs the outer
            // recorder to be current again. The error box opened afterwards must then land in
            // m_user and leave inner empty.
            ScopedUserInteraction scope(inner);
            QCOMPARE(&UserInteraction::current(), inner.get());
        }
        QCOMPARE(&UserInteraction::current(), m_user.get());
        Utilities::showErrorMessage(TextKey::confirmExit);
        QCOMPARE(inner->messages.size(), 0);
        QCOMPARE(m_user->messages.size(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after the class, as the next line does.
QTEST_MAIN(MessageBoxesTest)
#include "tst_ui_message_boxes.moc"
