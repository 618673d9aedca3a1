/*
 * Checks how dates and digits are turned into text for the user, and how dates are converted to
 * stored milliseconds and back. Three process-wide values steer the results: the language in the
 * held settings, Qt's default locale and the TZ environment variable. The tests set them through
 * useLanguage(), QLocale::setDefault() and LocalTimeZone. Most cases are tables in which a method
 * ending in _data supplies the rows for the test of the same name. The first two values are reset
 * in cleanup(), the time zone by the destructor of LocalTimeZone.
 */
#include "bean/ApplicationState.h"
#include "database/model/ApplicationUtilitiesDate.h"
#include "database/model/Settings.h"
#include "utility/Utilities.h"

#include <QLocale>
#include <QTest>

#include <ctime>

namespace {

// Switches the process's local time zone for one test and back.
class LocalTimeZone {
public:
    // qgetenv() gives an empty array both for an unset and for an empty variable, so a separate
    // flag records whether TZ existed. tzset() is needed because the C library does not have to
    // notice a changed TZ by itself.
    explicit LocalTimeZone(const QByteArray& zone)
        : m_previous(qgetenv("TZ"))
        , m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts back the old value, or removes the variable if there was none, so that later tests run
    // in the zone the process started with. tzset() has to come after the change here too.
    ~LocalTimeZone()
    {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, at whatever moment it was destroyed.
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

// Installs a new Settings object with only the language set. Passing std::nullopt gives settings
// that exist but name no language, which is a different case from no settings at all.
void useLanguage(const std::optional<QString>& language)
{
    auto settings = std::make_shared<Settings>();
    settings->language = language;
    ApplicationState::settings(settings);
}

// Reads the literal as UTF-8, whatever 8-bit encoding the system uses. It serves for the other
// non-ASCII samples as well, such as full-width digits.
QString arabic(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestLocalisedDates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every row of a table too, so each row starts with no settings and the C locale,
    // even if the row before it failed halfway.
    void cleanup()
    {
        ApplicationState::settings(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    void arabicDigitTable()
    {
        QCOMPARE(int(Utilities::ARABIC_DIGITS.size()), 10);
        // The Arabic-Indic digits follow one another from U+0660, so index 3 must hold U+0663.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(Utilities::ARABIC_DIGITS[std::size_t(i)].unicode(), char16_t(0x0660 + i));
    }

    // The rows fix which characters count as digits: one whose value is a whole number from 0 to 9
    // is replaced, even if it is a superscript, circled or a Roman numeral. One half and the forms
    // of ten have no single digit to replace them and stay. The ideograph for five stays as well.
    void convertDigitsToArabic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("western digits") << "0123456789" << arabic("٠١٢٣٤٥٦٧٨٩");
        QTest::newRow("letters, spaces, slashes and colons stay")
            << "5/3/2016 2:07 PM x" << arabic("٥/٣/٢٠١٦ ٢:٠٧ PM x");
        QTest::newRow("arabic-indic stay") << arabic("٢٠١٦") << arabic("٢٠١٦");
        QTest::newRow("extended arabic-indic") << arabic("۱۲۳") << arabic("١٢٣");
        QTest::newRow("full-width") << arabic("２０１６") << arabic("٢٠١٦");
        QTest::newRow("devanagari") << arabic("९") << arabic("٩");
        QTest::newRow("superscript two") << arabic("x²") << arabic("x٢");
        QTest::newRow("circled one") << arabic("①") << arabic("١");
        QTest::newRow("roman numeral five") << arabic("Ⅴ") << arabic("٥");
        QTest::newRow("one half stays") << arabic("½") << arabic("½");
        QTest::newRow("circled ten stays") << arabic("⑩") << arabic("⑩");
        QTest::newRow("roman numeral ten stays") << arabic("Ⅹ") << arabic("Ⅹ");
        QTest::newRow("ideograph stays") << arabic("五") << arabic("五");
        // A digit outside the basic plane is two UTF-16 units; neither has a
        // value of its own, and the length must not change.
        QTest::newRow("mathematical bold digit stays") << arabic("\U0001D7CF") << arabic("\U0001D7CF");
    }

    void convertDigitsToArabic()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString converted = Utilities::convertDigitsToArabic(text);
        QCOMPARE(converted, expected);
        // Each replaced character gives exactly one other, so positions in the text stay valid.
        QCOMPARE(converted.size(), text.size());
    }

    // The numbers carry no leading zeros, not even the minutes: 14:07 becomes 2:7 and noon becomes
    // 12:0. The hour runs from 1 to 12, so 00:30 is shown as 12:30 with the morning marker.
    void toArabicDate_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon, one-digit minute") << QDateTime(QDate(2016, 3, 5), QTime(14, 7))
                                                     << arabic("٢٠١٦/٣/٥ ٢:٧ م");
        QTest::newRow("half past midnight") << QDateTime(QDate(2016, 12, 25), QTime(0, 30))
                                            << arabic("٢٠١٦/١٢/٢٥ ١٢:٣٠ ص");
        QTest::newRow("noon") << QDateTime(QDate(2000, 1, 1), QTime(12, 0)) << arabic("٢٠٠٠/١/١ ١٢:٠ م");
    }

    // The Arabic form whatever the language and the default locale.
    void toArabicDate()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        // The first round sets a language and a locale that would both lead to another form, the
        // second round sets Arabic for both. The same expected text in both rounds shows that
        // neither has an influence.
        useLanguage(QStringLiteral("English"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(Utilities::toArabicDate(date), expected);
        useLanguage(QStringLiteral("Arabic"));
        QLocale::setDefault(QLocale(QStringLiteral("ar")));
        QCOMPARE(Utilities::toArabicDate(date), expected);
    }

    // The language column is a plain QString, so a null string stands for settings without a
    // language, while hasSettings tells whether settings exist at all.
    void displayFormats_data()
    {
        QTest::addColumn<bool>("hasSettings");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expectedDate");
        QTest::addColumn<QString>("expectedDateTime");

        const QDateTime afternoon(QDate(2016, 3, 5), QTime(14, 7));
        const QDateTime halfPastMidnight(QDate(2016, 3, 5), QTime(0, 30));
        // Unlike toArabicDate(), these forms pad the hour and the minute to two digits, giving
        // 02:07 for 14:07. Day and month stay unpadded.
        QTest::newRow("english") << true << "English" << "en" << afternoon << "5/3/2016"
                                 << "5/3/2016 02:07 PM";
        QTest::newRow("english, half past midnight")
            << true << "English" << "en" << halfPastMidnight << "5/3/2016" << "5/3/2016 12:30 AM";
        // The digits follow the default locale, but the marker after the time follows the
        // language: it is Arabic even with the C locale.
        QTest::newRow("arabic, western-digit locale")
            << true << "Arabic" << "C" << afternoon << "2016-3-5" << arabic("2016-3-5 02:07 م");
        QTest::newRow("arabic, half past midnight")
            << true << "Arabic" << "C" << halfPastMidnight << "2016-3-5" << arabic("2016-3-5 12:30 ص");
        // Qt's Arabic locale writes Arabic-Indic digits and its own markers.
        QTest::newRow("arabic, arabic locale") << true << "Arabic" << "ar" << afternoon << arabic("٢٠١٦-٣-٥")
                                               << arabic("٢٠١٦-٣-٥ ٠٢:٠٧ م");
        // The language is compared exactly, and whatever is not "Arabic" gets the English form.
        QTest::newRow("other letter case is english")
            << true << "arabic" << "C" << afternoon << "5/3/2016" << "5/3/2016 02:07 PM";
        QTest::newRow("no language is english")
            << true << QString() << "C" << afternoon << "5/3/2016" << "5/3/2016 02:07 PM";
        QTest::newRow("no settings is english")
            << false << QString() << "C" << afternoon << "5/3/2016" << "5/3/2016 02:07 PM";
        QTest::newRow("year below 1000 keeps four digits")
            << true << "English" << "en" << QDateTime(QDate(999, 1, 2), QTime(9, 5)) << "2/1/0999"
            << "2/1/0999 09:05 AM";
    }

    void displayFormats()
    {
        QFETCH(bool, hasSettings);
        QFETCH(QString, language);
        QFETCH(QString, locale);
        QFETCH(QDateTime, date);
        QFETCH(QString, expectedDate);
        QFETCH(QString, expectedDateTime);
        // Without settings nothing is called here; the holder is still null from the cleanup of
        // the row before.
        if (hasSettings)
            useLanguage(language.isNull() ? std::nullopt : std::optional<QString>(language));
        // Must come before the two calls, since a QLocale made without arguments takes the default
        // of that moment.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ApplicationUtilities::displayDateFormat(date), expectedDate);
        QCOMPARE(ApplicationUtilities::displayDateTimeFormat(date), expectedDateTime);
    }

    void noneGivesNone_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "English";
        QTest::newRow("arabic") << "Arabic";
    }

    void noneGivesNone()
    {
        QFETCH(QString, language);
        useLanguage(language);
        // A missing date must stay missing in both languages, rather than become an empty text or
        // an error.
        QCOMPARE(ApplicationUtilities::displayDateFormat(std::nullopt), std::nullopt);
        QCOMPARE(ApplicationUtilities::displayDateTimeFormat(std::nullopt), std::nullopt);
    }

    // Nothing is cached between calls: a new language shows at once.
    void languageChangeTakesEffectOnTheNextCall()
    {
        const QDateTime date(QDate(2016, 3, 5), QTime(14, 7));
        useLanguage(QStringLiteral("English"));
        QCOMPARE(ApplicationUtilities::displayDateFormat(date), QStringLiteral("5/3/2016"));
        // Changes the held object in place instead of installing a new one, so even a cache that
        // watched for a new settings pointer would be caught.
        ApplicationState::settings()->language = QStringLiteral("Arabic");
        QCOMPARE(ApplicationUtilities::displayDateFormat(date), QStringLiteral("2016-3-5"));
    }

    // Dates are shown in local time, whatever time spec they carry.
    void shownInLocalTime()
    {
        const LocalTimeZone zone("Asia/Tokyo");
        useLanguage(QStringLiteral("English"));
        // Tokyo is nine hours ahead of UTC, so 20:07 on 5 March is 05:07 on 6 March. The day
        // changes too, which shows that the date part is converted and not just the time.
        const QDateTime utc(QDate(2016, 3, 5), QTime(20, 7), Qt::UTC);
        QCOMPARE(ApplicationUtilities::displayDateFormat(utc), QStringLiteral("6/3/2016"));
        QCOMPARE(ApplicationUtilities::displayDateTimeFormat(utc), QStringLiteral("6/3/2016 05:07 AM"));
        QCOMPARE(Utilities::toArabicDate(utc), arabic("٢٠١٦/٣/٦ ٥:٧ ص"));
    }

    void startOfDayRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("expectedStart");
        QTest::newRow("utc") << QByteArray("UTC") << QDate(2016, 3, 5) << QTime(0, 0);
        QTest::newRow("cairo, ordinary day") << QByteArray("Africa/Cairo") << QDate(2010, 4, 29) << QTime(0, 0);
        // Daylight-saving time began at 00:00, so the day starts at 01:00.
        QTest::newRow("cairo, midnight missing") << QByteArray("Africa/Cairo") << QDate(2010, 4, 30)
                                                 << QTime(1, 0);
        // The hour that occurs twice belongs to the day before, so this day still starts at 00:00.
        QTest::newRow("cairo, clocks turned back the evening before")
            << QByteArray("Africa/Cairo") << QDate(2010, 10, 1) << QTime(0, 0);
        QTest::newRow("sao paulo, midnight missing") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4)
                                                     << QTime(1, 0);
    }

    void startOfDayRoundTrip()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, expectedStart);
        // Has to be in force before the first date is computed and stay so to the end of the test,
        // as every local QDateTime below depends on it.
        const LocalTimeZone localZone(zone);

        const QDateTime start = Utilities::startOfLocalDay(date);
        // On a day without midnight, a start put together from the date and 00:00 would name a
        // time that does not exist. The row's expected start of 01:00 is then the first instant of
        // the day.
        QVERIFY(start.isValid());
        QCOMPARE(start.date(), date);
        QCOMPARE(start.time(), expectedStart);

        const qint64 stored = Utilities::toEpochMilliseconds(start);
        const QDateTime read = Utilities::fromEpochMilliseconds(stored);
        QCOMPARE(read, start);
        QCOMPARE(read.date(), date);
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
        // Applying the function to a start must change nothing, or a stored date could drift each
        // time it is read and saved.
        QCOMPARE(Utilities::startOfLocalDay(read), start);
        QCOMPARE(Utilities::toEpochMilliseconds(Utilities::startOfLocalDay(read)), stored);
        // Any instant of the day leads back to the same start.
        QCOMPARE(Utilities::startOfLocalDay(QDateTime(date, QTime(23, 59))), start);
        // No settings are held in this test, so the English form applies, and it matches the
        // pattern d/M/yyyy.
        QCOMPARE(ApplicationUtilities::displayDateFormat(read), date.toString(QStringLiteral("d/M/yyyy")));
    }

    void optionalConversions()
    {
        QCOMPARE(Utilities::toEpochMilliseconds(std::optional<QDateTime>()), std::nullopt);
        // An invalid QDateTime counts as no date, so no meaningless number is stored for it.
        QCOMPARE(Utilities::toEpochMilliseconds(std::optional<QDateTime>(QDateTime())), std::nullopt);
        QCOMPARE(Utilities::fromEpochMilliseconds(std::optional<qint64>()), std::nullopt);
        // Zero milliseconds is a real instant and must not be mistaken for a missing value.
        QCOMPARE(Utilities::toEpochMilliseconds(std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(0))),
                 std::optional<qint64>(0));
        // A plain invalid date gives an invalid result, while a missing optional gives a missing
        // one.
        QVERIFY(!Utilities::startOfLocalDay(QDate()).isValid());
        QCOMPARE(Utilities::startOfLocalDay(std::optional<QDateTime>()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLocalisedDates)
#include "tst_localised_dates.moc"
