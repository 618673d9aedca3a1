/*
 * Checks how the language held in the settings record drives the application's locale, layout
 * direction, date formats and texts. Each case places a record in ApplicationState, calls into
 * ApplicationUtilities and then reads the results back from the global state of Qt and of the
 * application. That state is shared by the whole process and outlives a test, so a test that
 * depends on a starting language sets it up itself. Table-driven tests take their rows from the
 * function of the same name ending in _data.
 */
#include "bean/ApplicationState.h"
#include "bean/Text.h"
#include "database/model/Settings.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/Language.h"
#include "operation/LanguageSwitch.h"
#include "utility/Utilities.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTest>

namespace {

// A null text stands for "no settings record".
void putSettings(const QString& language)
{
    // The test is for null, not for empty: QString() removes the record, while an empty but
    // non-null text would still store a record with that text as its language.
    if (language.isNull()) {
        ApplicationState::settings(nullptr);
        return;
    }
    // A new record is made for each call, so a pointer to the previous one that is still held
    // elsewhere does not see its language change.
    auto settings = std::make_shared<Settings>();
    settings->language = language;
    ApplicationState::settings(settings);
}

// A default-constructed QLocale is the application's default locale, so this reports what the last
// QLocale::setDefault put there, for example "ar".
QString defaultLanguageCode()
{
    return QLocale::languageToCode(QLocale().language());
}

} // namespace

// The switch sets the layout direction of the application, which needs a
// QGuiApplication: hence QTEST_MAIN (offscreen platform), not the guiless one.
class TestLanguageSwitch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also after a failed one. It
    // drops only the settings; locale, direction and texts stay as the last switch left them.
    void cleanup()
    {
        ApplicationState::settings(nullptr);
    }

    void languageConstants()
    {
        QList<Language> languages = Enums::values<Language>();
        QCOMPARE(languages, QList<Language>({Language::ENGLISH, Language::ARABIC}));
        // Emptying the returned list and asking again proves that a caller's change to its copy
        // does not reach later callers.
        languages.clear();
        QCOMPARE(Enums::values<Language>().size(), 2);

        QCOMPARE(value(Language::ENGLISH), QStringLiteral("English"));
        QCOMPARE(value(Language::ARABIC), QStringLiteral("Arabic"));
        QCOMPARE(languageCode(Language::ENGLISH), QStringLiteral("en"));
        QCOMPARE(languageCode(Language::ARABIC), QStringLiteral("ar"));
        QCOMPARE(displayText(Language::ENGLISH), QStringLiteral("English"));
        // Ends in ALEF MAKSURA, not YEH.
        const QString arabicName = displayText(Language::ARABIC);
        // The size counts UTF-16 units, so an extra invisible mark in the text would show up here.
        QCOMPARE(arabicName.size(), 4);
        QCOMPARE(arabicName, QString::fromUtf16(u"\u0639\u0631\u0628\u0649"));
        QCOMPARE(Enums::valueOf<Language>(QStringLiteral("ARABIC")), Language::ARABIC);
        QCOMPARE(Enums::name(Language::ARABIC), QStringLiteral("ARABIC"));
    }

    void languageByStoredValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("English") << "English" << int(Language::ENGLISH);
        QTest::newRow("Arabic") << "Arabic" << int(Language::ARABIC);
        // Stored values match exactly: neither a different case, nor the code, nor the displayed
        // name finds a constant.
        QTest::newRow("other letter case") << "arabic" << -1;
        QTest::newRow("language code") << "ar" << -1;
        QTest::newRow("display text") << displayText(Language::ARABIC) << -1;
    }

    void languageByStoredValue()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        const std::optional<Language> found = Utilities::enumConstant<Language>(stored);
        QCOMPARE(found.has_value(), expected >= 0);
        QCOMPARE(Utilities::enumValueExist<Language>(stored), expected >= 0);
        // For the rows expecting -1 the optional is empty and must not be dereferenced.
        if (found)
            QCOMPARE(int(*found), expected);
    }

    void switchLanguage_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("localeCode");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("dateTimeFormat");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("cancel");

        const QString englishCancel = QStringLiteral("Cancel");
        const QString arabicCancel = QString::fromUtf8("إلغاء");
        QTest::newRow("english to arabic") << "English" << "Arabic" << "ar" << Qt::RightToLeft << "d-M-yyyy mm:HH"
                                           << "d-M-yyyy" << arabicCancel;
        // The English editor formats come back after an Arabic spell.
        QTest::newRow("arabic to english") << "Arabic" << "English" << "en" << Qt::LeftToRight
                                           << "d MMM yyyy hh:mm AP" << "d MMM yyyy" << englishCancel;
        // Switching to the language already in force must leave the same result as switching to it
        // from the other one.
        QTest::newRow("arabic to arabic") << "Arabic" << "Arabic" << "ar" << Qt::RightToLeft << "d-M-yyyy mm:HH"
                                          << "d-M-yyyy" << arabicCancel;
        // "arabic" matches no constant, so the switch falls back to English. Starting from Arabic
        // makes the fallback visible, since every value has to change.
        QTest::newRow("other letter case is english") << "Arabic" << "arabic" << "en" << Qt::LeftToRight
                                                      << "d MMM yyyy hh:mm AP" << "d MMM yyyy" << englishCancel;
        QTest::newRow("no settings is english") << "Arabic" << QString() << "en" << Qt::LeftToRight
                                                << "d MMM yyyy hh:mm AP" << "d MMM yyyy" << englishCancel;
    }

    void switchLanguage()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, localeCode);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, dateTimeFormat);
        QFETCH(QString, dateFormat);
        QFETCH(QString, cancel);

        // The first switch brings the process into a known language, whatever the previous row
        // left behind; only the state after the second one is compared.
        putSettings(before);
        ApplicationUtilities::switchLanguage();
        putSettings(after);
        ApplicationUtilities::switchLanguage();

        QCOMPARE(defaultLanguageCode(), localeCode);
        // The territory must be the one Qt derives from the bare language code, not the one of the
        // machine's own locale.
        QCOMPARE(QLocale().territory(), QLocale(localeCode).territory());
        QCOMPARE(QGuiApplication::layoutDirection(), direction);
        QCOMPARE(ApplicationState::dateTimeFormat(), dateTimeFormat);
        QCOMPARE(ApplicationState::dateFormat(), dateFormat);
        QVERIFY(ApplicationState::textBundle() != nullptr);
        // The same text is read by key and through the Text member, so both ways must follow the
        // switch.
        QCOMPARE(ApplicationUtilities::text(TextKey::cancel), cancel);
        QCOMPARE(Text::cancel, cancel);
        // The toolkit's own dialogs speak the same language.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"),
                 direction == Qt::RightToLeft);
        // Language lists show each language in its own language.
        QCOMPARE(label(Language::ARABIC), displayText(Language::ARABIC));
    }

    // A restore runs only the first step: locale and texts stay.
    void layoutStepAlone()
    {
        putSettings(QStringLiteral("English"));
        ApplicationUtilities::switchLanguage();
        // Holding the shared pointer keeps this bundle alive, so its address cannot be reused by a
        // new one and the pointer comparisons below really prove identity.
        const std::shared_ptr<const TextBundle> englishBundle = ApplicationState::textBundle();

        putSettings(QStringLiteral("Arabic"));
        ApplicationUtilities::applyLanguageLayout();
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(ApplicationState::dateTimeFormat(), QStringLiteral("d-M-yyyy mm:HH"));
        QCOMPARE(ApplicationState::dateFormat(), QStringLiteral("d-M-yyyy"));
        QCOMPARE(defaultLanguageCode(), QStringLiteral("en"));
        QCOMPARE(ApplicationState::textBundle().get(), englishBundle.get());
        QCOMPARE(Text::cancel, QStringLiteral("Cancel"));

        // This step moves the default locale to Arabic but leaves the English bundle in place, as
        // the unchanged pointer shows.
        ApplicationUtilities::loadLocalization();
        QCOMPARE(defaultLanguageCode(), QStringLiteral("ar"));
        QCOMPARE(ApplicationState::textBundle().get(), englishBundle.get());
    }

    void currentLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("Arabic") << "Arabic" << int(Language::ARABIC) << true;
        QTest::newRow("English") << "English" << int(Language::ENGLISH) << false;
        // A language that no constant carries counts as English, just like a missing record.
        QTest::newRow("unknown") << "French" << int(Language::ENGLISH) << false;
        QTest::newRow("no settings") << QString() << int(Language::ENGLISH) << false;
    }

    void currentLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        QFETCH(bool, arabic);
        // No switch is run here: the answer has to follow from the settings record alone, whatever
        // locale or direction is in force.
        putSettings(stored);
        QCOMPARE(int(ApplicationUtilities::currentLanguage()), expected);
        QCOMPARE(ApplicationUtilities::isArabic(), arabic);
    }
};

QTEST_MAIN(TestLanguageSwitch)
#include "tst_language_switch.moc"
