/*
 * Pins the values of shared constants to literals written out here, so that a change to one of
 * them fails a test instead of passing unnoticed. Qt Test finds the private slots through the
 * meta-object and runs each as a test; they share no state, so their order does not matter. Types
 * are checked while compiling, values while running. The fixed texts go through a table of rows,
 * while the date and the feedback address are also parsed, since their form matters as well as
 * their characters.
 */
#include "enumeration/NumericConstant.h"
#include "enumeration/TextConstant.h"

#include <QDate>
#include <QTest>
#include <QUrl>

#include <limits>
#include <type_traits>

class TestNamedConstants : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void durationsAreSixtyFourBit()
    {
        // The constant is named directly, so decltype keeps its const; the one below is a function
        // call, whose result is a plain qint64. A mismatch stops the build rather than failing at
        // run time.
        static_assert(std::is_same_v<decltype(NumericConstant::
                          MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_IF_USER_SELECTED_YES_IN_MILLISECONDS),
                                     const qint64>);
        static_assert(std::is_same_v<decltype(NumericConstant::
                          MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_AFTER_FIRST_TIME_IN_MILLISECONDS()),
                                     qint64>);
        // The 64-bit literal comes first so that the whole product is computed in 64 bits: 99 days
        // are 8,553,600,000 ms.
        QCOMPARE(NumericConstant::MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_IF_USER_SELECTED_YES_IN_MILLISECONDS,
                 Q_INT64_C(99) * 24 * 60 * 60 * 1000);
        // The largest qint32 is 2,147,483,647, about 24.8 days in milliseconds, so a narrower type
        // could not hold this duration.
        QVERIFY(NumericConstant::MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_IF_USER_SELECTED_YES_IN_MILLISECONDS
                > std::numeric_limits<qint32>::max());
    }

    // The delivered program is not in the development stage.
    void feedbackThresholdsOfTheDeliveredProgram()
    {
        QCOMPARE(NumericConstant::MINIMUM_TIMES_PROGRAM_OPENED_BEFORE_FEEDBACK_APPEARS(), 18);
        QCOMPARE(NumericConstant::MINIMUM_DURATION_FOR_SHOWING_RATE_DIALOG_AFTER_FIRST_TIME_IN_MILLISECONDS(),
                 Q_INT64_C(9) * 24 * 60 * 60 * 1000);
    }

    void applicationNameIsTheRunningPackagesTitle()
    {
        QCOMPARE(TextConstant::APPLICATION_NAME(), QStringLiteral("Cliniveron"));
    }

    // Texts that other computers, stored files and the preferences store rely on.
    void sharedTexts_data()
    {
        // The column names and types must match the QFETCH calls in sharedTexts(), which runs once
        // for each row, so one wrong text does not hide the others.
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ERROR_CODE_HEADER_KEY") << TextConstant::ERROR_CODE_HEADER_KEY << "Error-Code";
        QTest::newRow("SERVER_RUNNING") << TextConstant::SERVER_RUNNING << "Server is running";
        QTest::newRow("REQUEST_SERVER_ADDRESS")
            << TextConstant::REQUEST_SERVER_ADDRESS << "I'm looking for your ip address, server";
        QTest::newRow("REPLY_TO_SERVER_ADDRESS_REQUEST")
            << TextConstant::REPLY_TO_SERVER_ADDRESS_REQUEST << "My address is in the packet, client";
        QTest::newRow("MULTICAST_ADDRESS") << TextConstant::MULTICAST_ADDRESS << "239.192.1.16";
        QTest::newRow("DATABASE_FILE_NAME") << TextConstant::DATABASE_FILE_NAME << "data";
        QTest::newRow("CLIENT_DATABASE_FILE_NAME") << TextConstant::CLIENT_DATABASE_FILE_NAME << "client-data";
        QTest::newRow("MINIMUM_ALLOWED_DATE") << TextConstant::MINIMUM_ALLOWED_DATE << "1894-3-2";
        QTest::newRow("BACKUP_EXTENSION") << TextConstant::BACKUP_EXTENSION << "cvbackup";
        QTest::newRow("LOGIN_DETAILS_FILE") << TextConstant::LOGIN_DETAILS_FILE << "ldet";
        QTest::newRow("FIRST_TIME_PREFERENCE_KEY") << TextConstant::FIRST_TIME_PREFERENCE_KEY << "first_time";
        QTest::newRow("NUMBER_OF_TIMES_PROGRAM_OPENED") << TextConstant::NUMBER_OF_TIMES_PROGRAM_OPENED << "notpo";
        QTest::newRow("NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN")
            << TextConstant::NUMBER_OF_TIMES_FEEDBACK_DIALOG_SHOWN << "notfds";
        QTest::newRow("FEEDBACK_YES_BUTTON_CLICKED") << TextConstant::FEEDBACK_YES_BUTTON_CLICKED << "fybc";
        QTest::newRow("FEEDBACK_YES_BUTTON_CLICK_DATE") << TextConstant::FEEDBACK_YES_BUTTON_CLICK_DATE << "fybcd";
        QTest::newRow("FEEDBACK_NO_BUTTON_CLICK_DATE") << TextConstant::FEEDBACK_NO_BUTTON_CLICK_DATE << "fnbcd";
        QTest::newRow("LOGGER_NAME") << TextConstant::LOGGER_NAME << "log";
    }

    void sharedTexts()
    {
        QFETCH(QString, constant);
        QFETCH(QString, expected);
        QCOMPARE(constant, expected);
    }

    void minimumAllowedDateParsesWithItsPattern()
    {
        // Single M and d accept a month and day without leading zeros, as in "1894-3-2". A text
        // that does not fit the pattern gives an invalid date, which differs from the expected
        // one.
        QCOMPARE(QDate::fromString(TextConstant::MINIMUM_ALLOWED_DATE, QStringLiteral("yyyy-M-d")),
                 QDate(1894, 3, 2));
    }

    void feedbackAddressIsSecuredAndEndsInFeedback()
    {
        const QUrl address(TextConstant::FEEDBACK_URL());
        QVERIFY(address.isValid());
        QCOMPARE(address.scheme(), QStringLiteral("https"));
        QVERIFY(!address.host().isEmpty());
        // path() leaves out any query or fragment, and the comparison is exact, so "/feedback/"
        // would fail.
        QCOMPARE(address.path(), QStringLiteral("/feedback"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestNamedConstants)
#include "tst_named_constants.moc"
