/*
 * Checks the two translations between a display mask such as (###) ###-#### and a regular
 * expression, then checks that the resulting expressions accept and refuse real entries. The tests
 * are table driven: a slot ending in _data fills named columns, and QTest runs the slot of the
 * same name once per row, which reads them back with QFETCH. Both translations take and return an
 * optional string, so one result can be passed straight into the other.
 */
#include "exception/ValidationException.h"
#include "operation/InputMask.h"

#include <QRegularExpression>
#include <QTest>

using ApplicationUtilities::displayFormatToRegex;
using ApplicationUtilities::regexToDisplayFormat;

class TestInputMask : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void maskToRegex_data()
    {
        // In a mask # stands for \d, A for [A-Za-z], and * repeats the character before it, so it
        // becomes a plus. Parentheses, space, plus and minus are literals and come out escaped.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("regex");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("telephone") << "(###) ###-####" << "\\(\\d\\d\\d\\)\\s\\d\\d\\d\\-\\d\\d\\d\\d";
        QTest::newRow("letters then digits, repeated") << "A*#*" << "[A-Za-z]+\\d+";
        QTest::newRow("literal plus after a digit") << "#+" << "\\d\\+";
        QTest::newRow("repeat then literal plus") << "#*+" << "\\d+\\+";
        QTest::newRow("literal plus before a letter") << "+A" << "\\+[A-Za-z]";
        QTest::newRow("minus after a letter is not re-escaped") << "A-A" << "[A-Za-z]\\-[A-Za-z]";
        QTest::newRow("international number") << "+### ##*" << "\\+\\d\\d\\d\\s\\d\\d+";
        QTest::newRow("other characters are copied") << "#.x/" << "\\d.x/";
    }

    void maskToRegex()
    {
        QFETCH(QString, mask);
        QFETCH(QString, regex);
        // The result must hold a value: an empty mask gives an empty string, while none would fail
        // here.
        QCOMPARE(displayFormatToRegex(mask), std::optional<QString>(regex));
    }

    void invalidMasks_data()
    {
        // A repeat mark is valid straight after # or A, so the rows put it at the start, after
        // another repeat mark or after a literal.
        QTest::addColumn<QString>("mask");
        QTest::newRow("begins with the repeat mark") << "*#";
        QTest::newRow("only the repeat mark") << "*";
        QTest::newRow("two repeat marks") << "#**";
        QTest::newRow("after an opening parenthesis") << "(*";
        QTest::newRow("after a closing parenthesis") << "#)*";
        QTest::newRow("after a space") << "# *";
        QTest::newRow("after a plus") << "#+*";
        QTest::newRow("after a minus") << "#-*";
        QTest::newRow("after another character") << "#x*";
    }

    void invalidMasks()
    {
        QFETCH(QString, mask);
        try {
            displayFormatToRegex(mask);
            QFAIL("an invalid mask was accepted");
        } catch (const ValidationException& failure) {
            QCOMPARE(failure.errorCode(), std::optional<ErrorCode>(ErrorCode::DISPLAY_FORMAT_NOT_VALID));
        }
    }

    void regexToMask_data()
    {
        QTest::addColumn<QString>("regex");
        QTest::addColumn<QString>("mask");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("telephone") << "\\(\\d\\d\\d\\)\\s\\d\\d\\d\\-\\d\\d\\d\\d" << "(###) ###-####";
        QTest::newRow("repetitions") << "[A-Za-z]+\\d+" << "A*#*";
        QTest::newRow("escaped plus stays a plus") << "\\d\\+" << "#+";
        QTest::newRow("repetition then escaped plus") << "\\d+\\+" << "#*+";
        QTest::newRow("count in braces is kept") << "\\d{3}" << "#{3}";
        // The plus becomes * after \d or [A-Za-z]; behind this other class it is copied.
        QTest::newRow("digit class is left alone") << "[0-9]+" << "[0-9]+";
    }

    void regexToMask()
    {
        QFETCH(QString, regex);
        QFETCH(QString, mask);
        QCOMPARE(regexToDisplayFormat(regex), std::optional<QString>(mask));
    }

    void validMasksTranslateBack_data()
    {
        QTest::addColumn<QString>("mask");
        for (const char* mask : {"#", "A", "#*", "A*", "+", "-", " ", "(", ")", "(###) ###-####", "A*#*", "#+",
                                 "#*+", "+#*", "A-#* (A*)", "++--  ()"})
            QTest::newRow(mask) << QString::fromLatin1(mask);
    }

    void validMasksTranslateBack()
    {
        QFETCH(QString, mask);
        QCOMPARE(regexToDisplayFormat(displayFormatToRegex(mask)), std::optional<QString>(mask));
    }

    void expressionChecksEntries_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("matches");
        QTest::newRow("telephone") << "(###) ###-####" << "(012) 345-6789" << true;
        QTest::newRow("telephone missing a digit") << "(###) ###-####" << "(012) 345-678" << false;
        QTest::newRow("repeated letters and digits") << "A*#*" << "abC123" << true;
        QTest::newRow("digits before letters") << "A*#*" << "123abc" << false;
        QTest::newRow("literal plus") << "+#*" << "+961" << true;
        QTest::newRow("plus is not a repetition") << "#+" << "11" << false;
    }

    void expressionChecksEntries()
    {
        QFETCH(QString, mask);
        QFETCH(QString, entry);
        QFETCH(bool, matches);
        // Anchoring makes the whole entry count: without it A*#* would be satisfied by the ab3
        // inside 12ab3.
        const QRegularExpression expression(
            QRegularExpression::anchoredPattern(*displayFormatToRegex(mask)));
        // An invalid expression matches nothing, which would let the rows expecting false pass.
        QVERIFY(expression.isValid());
        QCOMPARE(expression.match(entry).hasMatch(), matches);
    }

    // None is a missing mask and stays none; the empty string is a value and gives an empty
    // string.
    void noneGivesNone()
    {
        QVERIFY(!displayFormatToRegex(std::nullopt));
        QVERIFY(!regexToDisplayFormat(std::nullopt));
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after
// it.
QTEST_GUILESS_MAIN(TestInputMask)
#include "tst_input_mask.moc"
