/*
 * Drives the language dialog through its real widgets and then reads back what it left behind. A
 * test picks a language, ends the dialog by one of several routes, and compares the stored setting
 * with the process-wide state: layout direction, date formats, default locale and loaded texts.
 * That state and the settings table are shared by the tests, so cleanup puts English back after
 * each one. Standalone runs look for the choice in the settings table, the client run in the
 * client's own preferences.
 */
#include "UiFixture.h"

#include "bean/Text.h"
#include "database/dao/SettingsDAO.h"
#include "database/search/ApplicationSettingsSearch.h"
#include "enumeration/ApplicationUtilities.h"
#include "userinterface/framework/UtilitiesWidgets.h"
#include "userinterface/mainwindow/LanguageSelectDialog.h"
#include "webservice/client/ClientPreferences.h"

#include <QApplication>
#include <QTest>

namespace {

// Reads through the DAO, not from the held settings, so the result shows what reached the table.
// It is empty both when there is no row and when the row has no language.
std::optional<QString> storedLanguage()
{
    ApplicationSettingsSearch search;
    const QList<std::shared_ptr<Settings>> settings = SettingsDAO::instance()->find(&search);
    return settings.isEmpty() ? std::nullopt : settings.first()->language;
}

enum class Ending { OkButton, TitleBarClose, ReturnKey };

} // namespace

class TestLanguageSelect : public QObject {
    Q_OBJECT

private:
    UiFixture m_fixture;

    // Return goes to the dialog and not to the button, so that route relies on OK being the
    // default button.
    void end(LanguageSelectDialog& dialog, Ending ending)
    {
        switch (ending) {
        case Ending::OkButton:
            QTest::mouseClick(dialog.okButton, Qt::LeftButton);
            break;
        case Ending::TitleBarClose:
            dialog.close();
            break;
        case Ending::ReturnKey:
            QTest::keyClick(&dialog, Qt::Key_Return);
            break;
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init() { m_fixture.resetUser(); }
    void cleanup()
    {
        // Runs after a failed test too. The held settings are dereferenced below, so a test that
        // replaces them must leave a record behind. Writing them back matters because later tests
        // expect to find English in the table.
        ApplicationState::standaloneMode(true);
        UiFixture::useLanguage(Language::ENGLISH);
        SettingsDAO::instance()->change(*ApplicationState::settings());
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void theFormOffersBothLanguagesInTheirOwnNames()
    {
        LanguageSelectDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("LanguageSelectUI"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Language Select"));
        QCOMPARE(dialog.chooseLanguageLabel->text(), QStringLiteral("Choose your prefered language:"));
        QCOMPARE(dialog.languageLabel->text(), QStringLiteral("Language"));
        QCOMPARE(dialog.okButton->text(), QStringLiteral("OK"));
        QVERIFY(dialog.okButton->isDefault());
        QCOMPARE(dialog.languageComboBox->count(), 2);
        QCOMPARE(dialog.languageComboBox->itemText(0), QStringLiteral("English"));
        QCOMPARE(dialog.languageComboBox->itemText(1), QString::fromUtf8("\u0639\u0631\u0628\u0649"));
        QCOMPARE(dialog.languageComboBox->currentIndex(), 0);
        QCOMPARE(Utilities::selectedItem<Language>(dialog.languageComboBox), std::optional<Language>(Language::ENGLISH));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Integer division drops a half pixel: a 401 wide dialog on a 1024 wide screen stands at
        // 623 / 2 = 311.
        QCOMPARE(dialog.pos(), QPoint((screen.width() - dialog.width()) / 2, (screen.height() - dialog.height()) / 2));
    }

    void closingStoresAndAppliesTheChoice_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<Language>("choice");
        // Selects what is already selected, so the choice has to be stored without any change of
        // the combo box.
        QTest::newRow("OK untouched: English") << Ending::OkButton << Language::ENGLISH;
        QTest::newRow("OK: Arabic") << Ending::OkButton << Language::ARABIC;
        QTest::newRow("title bar: Arabic") << Ending::TitleBarClose << Language::ARABIC;
        QTest::newRow("Return: Arabic") << Ending::ReturnKey << Language::ARABIC;
    }
    void closingStoresAndAppliesTheChoice()
    {
        QFETCH(Ending, ending);
        QFETCH(Language, choice);
        // Neither language has this value. Without it the English row could pass on what was there
        // before the dialog ran.
        ApplicationState::settings()->language = QStringLiteral("stale");
        LanguageSelectDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Utilities::select(dialog.languageComboBox, choice);
        end(dialog, ending);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(storedLanguage(), std::optional<QString>(value(choice)));
        const bool arabic = choice == Language::ARABIC;
        QCOMPARE(QGuiApplication::layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The fifth of March 2024 reads 5-3-2024 in Arabic and 5 Mar 2024 in English.
        QCOMPARE(ApplicationState::dateFormat(), arabic ? QStringLiteral("d-M-yyyy") : QStringLiteral("d MMM yyyy"));
        QCOMPARE(ApplicationState::dateTimeFormat(),
                 arabic ? QStringLiteral("d-M-yyyy mm:HH") : QStringLiteral("d MMM yyyy hh:mm AP"));
        QCOMPARE(QLocale().name().left(2), languageCode(choice));
        QCOMPARE(Text::ok, std::optional<QString>(ApplicationUtilities::text(TextKey::ok)));
        // Equal to the English word exactly when the choice was not Arabic; this catches texts
        // that were looked up again but in the old language.
        QCOMPARE(*Text::ok == QStringLiteral("OK"), !arabic);
    }

    void escapeStoresNothing()
    {
        LanguageSelectDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The selection does change before Escape, so the checks below show that selecting alone
        // neither stores nor applies anything.
        Utilities::select(dialog.languageComboBox, Language::ARABIC);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(storedLanguage(), std::optional<QString>(QStringLiteral("English")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(*Text::ok, QStringLiteral("OK"));
    }

    // A client has no settings table before its login: its own preferences keep the choice.
    void aClientKeepsTheChoiceInItsPreferences()
    {
        const std::shared_ptr<Settings> mainComputerSettings = ApplicationState::settings();
        ApplicationState::standaloneMode(false);
        ApplicationState::settings(nullptr);
        ClientPreferences::storeLanguage(std::nullopt);
        {
            // The inner scope destroys the dialog while the client state is still in place.
            LanguageSelectDialog dialog;
            dialog.show();
            Utilities::select(dialog.languageComboBox, Language::ARABIC);
            dialog.close();
        }
        // The dialog's result is taken out and the standalone state restored before the first
        // check, since a failing check returns from the test at once and cleanup needs the
        // settings.
        const std::shared_ptr<Settings> held = ApplicationState::settings();
        ApplicationState::settings(mainComputerSettings);
        ApplicationState::standaloneMode(true);
        QCOMPARE(ClientPreferences::language(), std::optional<QString>(QStringLiteral("Arabic")));
        QVERIFY(held);
        QCOMPARE(held->language, std::optional<QString>(QStringLiteral("Arabic")));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        // The table keeps its old value: a client's choice does not reach it.
        QCOMPARE(storedLanguage(), std::optional<QString>(QStringLiteral("English")));
        ClientPreferences::storeLanguage(std::nullopt);
    }
};

QTEST_MAIN(TestLanguageSelect)
#include "tst_ui_language_select.moc"
