/*
 * Checks the general text, number, date and body mass index helpers against tables of inputs and
 * expected results. Each slot ending in _data fills a table, and Qt Test calls the slot of the
 * same name once for each row. Optional columns keep a missing value apart from a present one, and
 * the integer and float tests also count the error entries a conversion logs. Logging is set up
 * once before the tests, because the counter attaches itself to the shared logger.
 */
#include "enumeration/BodyMassIndex.h"
#include "utility/Logging.h"
#include "utility/UtilitiesGeneral.h"

#include <QTemporaryDir>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <clocale>
#include <cmath>
#include <string>
#include <limits>
#include <optional>

using OptionalText = std::optional<QString>;
using OptionalInteger = std::optional<qint32>;
using OptionalLong = std::optional<qint64>;
using OptionalFloat = std::optional<float>;
using OptionalDouble = std::optional<double>;

// Qt Test stores table cells by meta type, so each optional type must be declared before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(OptionalInteger)
Q_DECLARE_METATYPE(OptionalLong)
Q_DECLARE_METATYPE(OptionalFloat)
Q_DECLARE_METATYPE(OptionalDouble)

namespace {

// Counts the error entries that the shared logger "log" writes while it lives.
class ErrorCounter {
public:
    // m_sink already exists when this body runs, because default member initializers are applied
    // first. Only entries written from here on reach it.
    ErrorCounter() : m_logger(Logging::logger(Logging::sharedLoggerName))
    {
        m_logger->sinks().push_back(m_sink);
    }
    // Removes the last sink in the list, which is this counter's own only if nothing else was
    // appended after it and left there. Counters in nested scopes meet this, since they are
    // destroyed in reverse order.
    ~ErrorCounter() { m_logger->sinks().pop_back(); }

    int errors() const
    {
        int count = 0;
        // The ring keeps entries of other levels too, hence the filter on the level.
        for (const spdlog::details::log_msg_buffer& message : m_sink->last_raw()) {
            if (message.level == spdlog::level::err)
                ++count;
        }
        return count;
    }

private:
    Logging::Logger m_logger;
    // The ring holds the latest 16 entries and drops older ones, so errors() can't exceed 16. The
    // tests here expect 0 or 1.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

// Shifts each ASCII digit into the block that starts at U+0660, so '4' becomes U+0664. The text
// may hold digits only: a '.' lies two below '0' and would turn into U+065E.
QString arabicIndic(const char* asciiDigits)
{
    QString text;
    for (const char* digit = asciiDigits; *digit != '\0'; ++digit)
        text += QChar(0x0660 + (*digit - '0'));
    return text;
}

// Works like arabicIndic, but with the separate digits that start at U+06F0: "90" becomes U+06F9
// U+06F0. The same limit to digits applies.
QString extendedArabicIndic(const char* asciiDigits)
{
    QString text;
    for (const char* digit = asciiDigits; *digit != '\0'; ++digit)
        text += QChar(0x06F0 + (*digit - '0'));
    return text;
}

// Builds a date and time in the local time zone, at midnight unless a time is given.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

class TestGeneralHelpers : public QObject {
    Q_OBJECT

private:
    // Holds the log file and is deleted together with the test object, so a run leaves no log
    // behind.
    QTemporaryDir m_folder;

private Q_SLOTS:
    // Qt Test calls this before the other tests, so logging is ready when the first ErrorCounter
    // asks for the shared logger.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        Logging::initialize(Logging::Options{m_folder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
    }

    // The extension is whatever follows the last dot, without the dot. The text isn't split as a
    // path, so a dot in a folder name counts as well: "C:\a.b\file" gives "b\file". Without a dot
    // there is no value.
    void fileExtention_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("two dots") << OptionalText("scan.final.pdf") << OptionalText("pdf");
        QTest::newRow("ends in a dot") << OptionalText("scan.") << OptionalText(QLatin1String(""));
        QTest::newRow("hidden file") << OptionalText(".profile") << OptionalText("profile");
        QTest::newRow("no dot") << OptionalText("README") << OptionalText();
        QTest::newRow("dot in a folder") << OptionalText("C:\\a.b\\file") << OptionalText("b\\file");
        QTest::newRow("none") << OptionalText() << OptionalText();
        QTest::newRow("null text") << OptionalText(QString()) << OptionalText();
    }

    void fileExtention()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, expected);
        const OptionalText result = Utilities::fileExtention(text);
        QCOMPARE(result, expected);
        // QString treats a null and an empty text as equal, so the comparison above can't tell
        // them apart. A result that is present must not be null.
        if (result)
            QVERIFY(!result->isNull());
    }

    // Characters up to the blank, control characters included, are cut from both ends, and a text
    // with nothing left gives no value. QString::trimmed would not do: it strips the no-break
    // space, which must stay here.
    void prepareText_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("framed") << OptionalText("  note \t") << OptionalText("note");
        QTest::newRow("inner blanks stay") << OptionalText(" a  b ") << OptionalText("a  b");
        QTest::newRow("control characters") << OptionalText(QStringLiteral("\x01note\r\n")) << OptionalText("note");
        QTest::newRow("no-break space stays") << OptionalText(QStringLiteral("\u00A0note\u00A0"))
                                              << OptionalText(QStringLiteral("\u00A0note\u00A0"));
        QTest::newRow("blanks only") << OptionalText("   ") << OptionalText();
        QTest::newRow("empty") << OptionalText(QLatin1String("")) << OptionalText();
        QTest::newRow("none") << OptionalText() << OptionalText();
    }

    void prepareText()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, expected);
        QCOMPARE(Utilities::prepareText(text), expected);
    }

    // Illegal characters are dropped without a replacement, so "12/03" closes up to "1203".
    // Blanks, commas, apostrophes and letters outside ASCII stay.
    void removeFileNameIllegalCharacters_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("visit name") << OptionalText("Visit: 12/03 <John>") << OptionalText("Visit 1203 John");
        // The escaped backslash and quotation mark are one character each, which makes fifteen
        // between a and b.
        QTest::newRow("all fifteen") << OptionalText("a*?/\\|:[]=+<>;\"^b") << OptionalText("ab");
        QTest::newRow("commas and apostrophes") << OptionalText("O'Neil, Anna's scan")
                                                << OptionalText("O'Neil, Anna's scan");
        QTest::newRow("arabic stays") << OptionalText(QStringLiteral("\u0641\u062D\u0635 1"))
                                      << OptionalText(QStringLiteral("\u0641\u062D\u0635 1"));
        QTest::newRow("none") << OptionalText() << OptionalText();
    }

    void removeFileNameIllegalCharacters()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalText, expected);
        QCOMPARE(Utilities::removeFileNameIllegalCharacters(text), expected);
    }

    // A valid address has exactly four parts of one to three ASCII digits, each at most 255.
    // Leading zeros pass within the three digits, so "010" is accepted and "0004" is not.
    void ipAddressValid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("private") << "192.168.1.10" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("highest") << "255.255.255.255" << true;
        QTest::newRow("leading zeros") << "010.001.000.099" << true;
        QTest::newRow("256") << "256.1.1.1" << false;
        QTest::newRow("three parts") << "1.2.3" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("blank before") << " 1.2.3.4" << false;
        QTest::newRow("blank after") << "1.2.3.4 " << false;
        // Guards the end of the match: in a regular expression a plain $ also matches before a
        // final line feed and would let this text through.
        QTest::newRow("line feed after") << "1.2.3.4\n" << false;
        QTest::newRow("four digits") << "1.2.3.0004" << false;
        // Only the first part is converted, because arabicIndic can't take the dots. A check by
        // Unicode digit class, such as QChar::isDigit, would accept it.
        QTest::newRow("arabic digits") << arabicIndic("1") + ".2.3.4" << false;
    }

    void ipAddressValid()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Utilities::ipAddressValid(text), valid);
    }

    // Two kinds of failure are kept apart: text that is there but is no 32-bit integer gives no
    // value and logs one error, while missing or blank text gives no value silently. Blanks around
    // a number are not trimmed away but make it invalid, unlike in toFloat.
    void toInteger_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalInteger>("expected");
        QTest::addColumn<int>("errorsLogged");
        QTest::newRow("plain") << OptionalText("42") << OptionalInteger(42) << 0;
        QTest::newRow("plus") << OptionalText("+7") << OptionalInteger(7) << 0;
        QTest::newRow("minus") << OptionalText("-15") << OptionalInteger(-15) << 0;
        QTest::newRow("leading zeros") << OptionalText("007") << OptionalInteger(7) << 0;
        QTest::newRow("arabic-indic") << OptionalText(arabicIndic("42")) << OptionalInteger(42) << 0;
        QTest::newRow("extended arabic-indic") << OptionalText(extendedArabicIndic("90")) << OptionalInteger(90) << 0;
        QTest::newRow("lowest") << OptionalText("-2147483648") << OptionalInteger(std::numeric_limits<qint32>::min()) << 0;
        QTest::newRow("highest") << OptionalText("2147483647") << OptionalInteger(std::numeric_limits<qint32>::max()) << 0;
        QTest::newRow("blank before") << OptionalText(" 42") << OptionalInteger() << 1;
        QTest::newRow("blank after") << OptionalText("42 ") << OptionalInteger() << 1;
        // This is 2^31, one above the highest value, so the range check must hold exactly at the
        // limit; the next row does the same below the lowest value.
        QTest::newRow("too large") << OptionalText("2147483648") << OptionalInteger() << 1;
        QTest::newRow("too small") << OptionalText("-2147483649") << OptionalInteger() << 1;
        QTest::newRow("sign alone") << OptionalText("-") << OptionalInteger() << 1;
        QTest::newRow("decimal") << OptionalText("4.2") << OptionalInteger() << 1;
        // Unicode gives the superscript two a digit value of 2 without classing it as a decimal
        // digit, so a conversion that asks for the digit value alone would read 42 here.
        QTest::newRow("superscript two is no decimal digit") << OptionalText(QStringLiteral("4\u00B2"))
                                                             << OptionalInteger() << 1;
        QTest::newRow("empty") << OptionalText(QLatin1String("")) << OptionalInteger() << 0;
        QTest::newRow("blanks") << OptionalText("   ") << OptionalInteger() << 0;
        QTest::newRow("none") << OptionalText() << OptionalInteger() << 0;
    }

    void toInteger()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalInteger, expected);
        QFETCH(int, errorsLogged);
        // Must be made before the conversion, since its sink misses whatever was logged earlier,
        // and must live until the count is read.
        const ErrorCounter counter;
        QCOMPARE(Utilities::toInteger(text), expected);
        QCOMPARE(counter.errors(), errorsLogged);
    }

    // Applies the rules of toInteger to the 64-bit range, with the limits themselves accepted and
    // the next value above refused.
    void toLong_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalLong>("expected");
        QTest::addColumn<int>("errorsLogged");
        QTest::newRow("highest") << OptionalText("9223372036854775807")
                                 << OptionalLong(std::numeric_limits<qint64>::max()) << 0;
        QTest::newRow("lowest") << OptionalText("-9223372036854775808")
                                << OptionalLong(std::numeric_limits<qint64>::min()) << 0;
        QTest::newRow("one too large") << OptionalText("9223372036854775808") << OptionalLong() << 1;
        // Overflow can't be detected by the sign alone: wrapped to 64 bits, this number would come
        // out as 7766279631452241919, which is positive and looks valid.
        QTest::newRow("far too large") << OptionalText("99999999999999999999") << OptionalLong() << 1;
        // Five thousand million doesn't fit into 32 bits, so a narrower intermediate value would
        // show up here.
        QTest::newRow("arabic-indic") << OptionalText(arabicIndic("5000000000")) << OptionalLong(5000000000LL) << 0;
        QTest::newRow("blanks") << OptionalText(" \t") << OptionalLong() << 0;
    }

    void toLong()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalLong, expected);
        QFETCH(int, errorsLogged);
        const ErrorCounter counter;
        QCOMPARE(Utilities::toLong(text), expected);
        QCOMPARE(counter.errors(), errorsLogged);
    }

    // Accepts what toLong converts, but as a plain question: text that is no number, too large,
    // blank or missing is answered with false.
    void isLong_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("integer") << OptionalText("123") << true;
        QTest::newRow("arabic-indic") << OptionalText(arabicIndic("123")) << true;
        QTest::newRow("decimal") << OptionalText("12.5") << false;
        QTest::newRow("blank after") << OptionalText("12 ") << false;
        QTest::newRow("too large") << OptionalText("9223372036854775808") << false;
        QTest::newRow("empty") << OptionalText(QLatin1String("")) << false;
        QTest::newRow("none") << OptionalText() << false;
    }

    void isLong()
    {
        QFETCH(OptionalText, text);
        QFETCH(bool, expected);
        const ErrorCounter counter;
        QCOMPARE(Utilities::isLong(text), expected);
        // Asking must leave no error in the log, even for rows such as "12.5" that are not
        // integers. This is where isLong differs from calling toLong and looking at the result.
        QCOMPARE(counter.errors(), 0);
    }

    // The accepted form is wider than for integers: blanks around the number, a missing digit on
    // one side of the point, an exponent, one type letter f or d in either case, and hexadecimal.
    // It is narrower in one way, as only ASCII digits count, so the Arabic-Indic digits that
    // toInteger reads are an error here.
    void toFloat_data()
    {
        QTest::addColumn<OptionalText>("text");
        QTest::addColumn<OptionalFloat>("expected");
        QTest::addColumn<int>("errorsLogged");
        QTest::newRow("framed by blanks") << OptionalText(" 36.6 ") << OptionalFloat(36.6f) << 0;
        QTest::newRow("exponent") << OptionalText("1e2") << OptionalFloat(100.0f) << 0;
        QTest::newRow("negative exponent") << OptionalText("-2.5E-1") << OptionalFloat(-0.25f) << 0;
        QTest::newRow("leading point") << OptionalText(".5") << OptionalFloat(0.5f) << 0;
        QTest::newRow("trailing point") << OptionalText("5.") << OptionalFloat(5.0f) << 0;
        QTest::newRow("type letter") << OptionalText("70.5f") << OptionalFloat(70.5f) << 0;
        QTest::newRow("double letter") << OptionalText("1D") << OptionalFloat(1.0f) << 0;
        // Hexadecimal 1.8 is 1 + 8/16 = 1.5, and p1 multiplies it by 2^1, which gives 3. The
        // binary exponent is mandatory: "0x1" is refused further down.
        QTest::newRow("hexadecimal") << OptionalText("0x1.8p1") << OptionalFloat(3.0f) << 0;
        // The A is the digit ten, p0 multiplies by 1, and the final F is the type letter and no
        // digit, since it follows the exponent.
        QTest::newRow("hexadecimal with letter") << OptionalText("0XAp0F") << OptionalFloat(10.0f) << 0;
        QTest::newRow("infinity") << OptionalText("-Infinity") << OptionalFloat(-std::numeric_limits<float>::infinity()) << 0;
        // The largest finite float is about 3.4e38. Going past it is no error but gives infinity,
        // and a value below the smallest float, about 1.4e-45, gives zero.
        QTest::newRow("too large is infinity") << OptionalText("1e39") << OptionalFloat(std::numeric_limits<float>::infinity()) << 0;
        QTest::newRow("too small is zero") << OptionalText("1e-50") << OptionalFloat(0.0f) << 0;
        // Just above the midpoint of 1 and the next float: rounded once it goes
        // up; rounded through double it would tie down to 1.
        QTest::newRow("rounded to float directly") << OptionalText("1.00000005960464477539062500000001")
                                                   << OptionalFloat(1.00000012f) << 0;
        QTest::newRow("decimal comma") << OptionalText("36,6") << OptionalFloat() << 1;
        QTest::newRow("arabic-indic digits") << OptionalText(arabicIndic("36")) << OptionalFloat() << 1;
        QTest::newRow("hexadecimal without exponent") << OptionalText("0x1") << OptionalFloat() << 1;
        QTest::newRow("point alone") << OptionalText(".") << OptionalFloat() << 1;
        QTest::newRow("exponent without digits") << OptionalText("1e") << OptionalFloat() << 1;
        // The type letter may follow digits but not the word Infinity, which must also be spelled
        // with its capital letter.
        QTest::newRow("letter after infinity") << OptionalText("Infinityf") << OptionalFloat() << 1;
        QTest::newRow("lower-case infinity") << OptionalText("inf") << OptionalFloat() << 1;
        QTest::newRow("blanks") << OptionalText("  ") << OptionalFloat() << 0;
        QTest::newRow("none") << OptionalText() << OptionalFloat() << 0;
    }

    void toFloat()
    {
        QFETCH(OptionalText, text);
        QFETCH(OptionalFloat, expected);
        QFETCH(int, errorsLogged);
        const ErrorCounter counter;
        const OptionalFloat result = Utilities::toFloat(text);
        // Comes before the values are read, so that expected can be dereferenced whenever result
        // holds a value.
        QCOMPARE(result.has_value(), expected.has_value());
        if (result) {
            // Exact: the conversion must give the float nearest to the text.
            QCOMPARE(std::signbit(*result), std::signbit(*expected));
            // QCOMPARE on floats allows a small difference, so the plain operator is used. It
            // takes 0 and -0 as equal, which is why the signs are compared first. Ten digits in
            // the message are enough to tell neighbouring floats apart.
            QVERIFY2(*result == *expected, qPrintable(QString::number(*result, 'g', 10)));
        }
        QCOMPARE(counter.errors(), errorsLogged);
    }

    // Stands outside the table because NaN is unequal to itself and would fail the exact
    // comparison in toFloat.
    void toFloatNotANumber()
    {
        const OptionalFloat result = Utilities::toFloat(QStringLiteral("-NaN"));
        QVERIFY(result && std::isnan(*result));
    }

    // The application object takes the user's C locale, which may write
    // numbers with a decimal comma.
    void toFloatIgnoresTheCLocale()
    {
        // With a null locale setlocale only reports the current one. The text is copied, because a
        // later setlocale call may overwrite the buffer it points to.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        // A failed setlocale changes nothing, so the test can be skipped without restoring
        // anything.
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
            QSKIP("no locale with a decimal comma is installed");
        const OptionalFloat result = Utilities::toFloat(QStringLiteral("36.6"));
        // Restored before the check, because a failing QCOMPARE returns at once and would leave
        // the German number format set for the tests that follow.
        std::setlocale(LC_NUMERIC, previous.c_str());
        QCOMPARE(result, OptionalFloat(36.6f));
    }

    // The code is the sum of the text's UTF-16 units: "abc" gives 97 + 98 + 99 = 294. The order of
    // the characters doesn't matter to a sum, so different texts can share a code.
    void toIntegerCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("abc") << "abc" << 294;
        QTest::newRow("empty") << "" << 0;
        // Read as a signed 16-bit number this unit would count as -1 instead of 65535.
        QTest::newRow("units unsigned") << QString(QChar(0xFFFF)) << 0xFFFF;
        // 32769 units of 65535 add up to 2147516415, which is 32768 above the highest qint32 and
        // wraps to -2147450881. One unit fewer would still fit. The product is formed with
        // unsigned numbers, as a signed overflow is undefined.
        QTest::newRow("wraps at 32 bits") << QString(0x8001, QChar(0xFFFF)) << static_cast<qint32>(0x8001u * 0xFFFFu);
    }

    void toIntegerCode()
    {
        QFETCH(QString, text);
        QFETCH(qint32, expected);
        QCOMPARE(Utilities::toIntegerCode(text), expected);
    }

    // A month counts once the day of the month of the start is reached. From 31 January to 1 March
    // the calendar months differ by two, but day 1 is before day 31, so one remains. The last day
    // of a shorter month doesn't stand in for the 31st.
    void monthsAndYearsBetween_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::newRow("end of January to end of February") << local(2020, 1, 31) << local(2020, 2, 29) << 0 << 0;
        QTest::newRow("end of January to 1 March") << local(2020, 1, 31) << local(2020, 3, 1) << 1 << 0;
        // Nine hours are missing to a full month here, yet it counts, because only the dates are
        // compared.
        QTest::newRow("time of day plays no part") << local(2020, 1, 15, 18) << local(2020, 2, 15, 9) << 1 << 0;
        QTest::newRow("equal") << local(2020, 5, 5, 10) << local(2020, 5, 5, 10) << 0 << 0;
        QTest::newRow("leap-day birthday, day before") << local(2000, 2, 29) << local(2001, 2, 28) << 11 << 0;
        QTest::newRow("leap-day birthday, 1 March") << local(2000, 2, 29) << local(2001, 3, 1) << 12 << 1;
        // 35 calendar years are 420 months; the missing day takes one off, and 419 months hold 34
        // whole years.
        QTest::newRow("day before birthday") << local(1990, 5, 20) << local(2025, 5, 19) << 419 << 34;
        QTest::newRow("birthday") << local(1990, 5, 20) << local(2025, 5, 20) << 420 << 35;
    }

    void monthsAndYearsBetween()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, months);
        QFETCH(int, years);
        // Both helpers share one table, since the years in each row are the whole twelves in its
        // months.
        QCOMPARE(Utilities::monthsBetween(start, end), months);
        QCOMPARE(Utilities::yearsBetween(start, end), years);
    }

    void startAfterEndFails()
    {
        const QDateTime start = local(2020, 3, 1, 12);
        // Both times lie on the same date, one second apart. The time of day is ignored when
        // months are counted, but it does matter for the order of start and end.
        const QDateTime end = start.addSecs(-1);
        for (int years = 0; years < 2; ++years) {
            try {
                years == 0 ? Utilities::monthsBetween(start, end) : Utilities::yearsBetween(start, end);
                // Reached only if the call above threw nothing; the first pass tests
                // monthsBetween, the second yearsBetween.
                QFAIL("no failure");
            } catch (const std::invalid_argument& failure) {
                QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("The start date is after the end date"));
            }
        }
        // A start that is not a valid date is refused with the same type of exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Utilities::monthsBetween(QDateTime(), end));
    }

    // The index is the weight in kilograms divided by the square of the height in metres, after
    // conversion from the named units. If any of the four inputs is missing there is no result.
    void calculateBMI_data()
    {
        QTest::addColumn<OptionalInteger>("weight");
        QTest::addColumn<OptionalText>("weightUnit");
        QTest::addColumn<OptionalDouble>("height");
        QTest::addColumn<OptionalText>("heightUnit");
        QTest::addColumn<OptionalDouble>("expected");
        QTest::newRow("kilograms and centimetres") << OptionalInteger(70) << OptionalText("Kilogram") << OptionalDouble(175.0)
                                                   << OptionalText("Centimeter") << OptionalDouble(70 / (1.75 * 1.75));
        QTest::newRow("pounds and feet") << OptionalInteger(154) << OptionalText("Pound") << OptionalDouble(5.75)
                                         << OptionalText("Feet")
                                         << OptionalDouble(154 * 0.45359237 / ((5.75 * 0.3048) * (5.75 * 0.3048)));
        QTest::newRow("metres") << OptionalInteger(80) << OptionalText("Kilogram") << OptionalDouble(2.0)
                                << OptionalText("Meter") << OptionalDouble(20.0);
        QTest::newRow("inches") << OptionalInteger(60) << OptionalText("Kilogram") << OptionalDouble(60.0)
                                << OptionalText("Inch") << OptionalDouble(60 / ((60 * 0.0254) * (60 * 0.0254)));
        // Unit names are case-sensitive, so "kilogram" is unknown. The weight then counts as -1,
        // and with a height of 2 m the result is -1 / 4.
        QTest::newRow("unknown weight unit") << OptionalInteger(70) << OptionalText("kilogram") << OptionalDouble(200.0)
                                             << OptionalText("Centimeter") << OptionalDouble(-1 / 4.0);
        // With an unknown height unit the height counts as 1 whatever its number, so the result is
        // the weight itself.
        QTest::newRow("unknown height unit") << OptionalInteger(70) << OptionalText("Kilogram") << OptionalDouble(1.8)
                                             << OptionalText("Yard") << OptionalDouble(70.0);
        // A zero height isn't caught: the floating-point division yields infinity, and the result
        // is still present.
        QTest::newRow("zero height") << OptionalInteger(70) << OptionalText("Kilogram") << OptionalDouble(0.0)
                                     << OptionalText("Meter") << OptionalDouble(std::numeric_limits<double>::infinity());
        QTest::newRow("no weight") << OptionalInteger() << OptionalText("Kilogram") << OptionalDouble(1.8)
                                   << OptionalText("Meter") << OptionalDouble();
        QTest::newRow("no weight unit") << OptionalInteger(70) << OptionalText() << OptionalDouble(1.8)
                                        << OptionalText("Meter") << OptionalDouble();
        QTest::newRow("no height") << OptionalInteger(70) << OptionalText("Kilogram") << OptionalDouble()
                                   << OptionalText("Meter") << OptionalDouble();
        QTest::newRow("no height unit") << OptionalInteger(70) << OptionalText("Kilogram") << OptionalDouble(1.8)
                                        << OptionalText() << OptionalDouble();
    }

    void calculateBMI()
    {
        QFETCH(OptionalInteger, weight);
        QFETCH(OptionalText, weightUnit);
        QFETCH(OptionalDouble, height);
        QFETCH(OptionalText, heightUnit);
        QFETCH(OptionalDouble, expected);
        const OptionalDouble result = ApplicationUtilities::calculateBMI(weight, weightUnit, height, heightUnit);
        QCOMPARE(result.has_value(), expected.has_value());
        if (result)
            QCOMPARE(*result, *expected);
    }

    // Checks the rounded text: 70 / 1.75² is 22.857 and shows as 22.9, while 154 pounds at 5.75
    // feet are 69.853 kg at 1.7526 m, which shows as 22.742.
    void calculateBMIAsTheReportShowsIt()
    {
        QCOMPARE(QString::asprintf("%.1f", *ApplicationUtilities::calculateBMI(70, QStringLiteral("Kilogram"), 175.0,
                                                                               QStringLiteral("Centimeter"))),
                 QStringLiteral("22.9"));
        QCOMPARE(QString::asprintf("%.3f", *ApplicationUtilities::calculateBMI(154, QStringLiteral("Pound"), 5.75,
                                                                               QStringLiteral("Feet"))),
                 QStringLiteral("22.742"));
        const OptionalDouble nothing =
            ApplicationUtilities::calculateBMI(0, QStringLiteral("Kilogram"), 0.0, QStringLiteral("Meter"));
        // Zero divided by zero is NaN, which no equality check would match, so it is tested with
        // isnan.
        QVERIFY(nothing && std::isnan(*nothing));
    }
};

QTEST_GUILESS_MAIN(TestGeneralHelpers)
#include "tst_general_helpers.moc"
