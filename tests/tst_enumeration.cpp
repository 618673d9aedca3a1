/*
 * Checks the generic enumeration operations on Gender and TextKey, and pins the error codes with
 * their numbers and English messages. The Gender tests cover three ways to reach a constant: the
 * list of values, the lookup by name, which throws on failure, and the lookup by value text, which
 * returns an empty optional. The error code test runs once per table row and goes from constant to
 * number, back again, and through the text key to the message. The current text bundle is shared
 * state: the row test installs one and clears it, while the label test expects none.
 */
#include "bean/ApplicationState.h"
#include "enumeration/ApplicationUtilities.h"
#include "enumeration/ErrorCode.h"
#include "enumeration/Gender.h"
#include "enumeration/TextKey.h"

#include <QTest>

// Qt Test runs the private slots in declaration order and feeds a slot from the one that has the
// same name plus _data, so a renamed test must take its table along.
class TestEnumeration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the size and the starting constant of the lists, and with them the order that callers
    // see.
    void valuesInDeclarationOrder()
    {
        QList<Gender> genders = Enums::values<Gender>();
        QCOMPARE(genders.size(), 2);
        QCOMPARE(genders.first(), Gender::MALE);
        // Emptying the returned list must leave the enumeration intact: the next call has to list
        // 2 constants again, so a caller may change its list.
        genders.clear();
        QCOMPARE(Enums::values<Gender>().size(), 2);
        // The count is a literal, so adding or removing a TextKey constant means changing 734 here
        // as well.
        QCOMPARE(Enums::values<TextKey>().size(), 734);
        // A constant put in front of cancel fails here even when the count above has been
        // adjusted.
        QCOMPARE(Enums::name(Enums::values<TextKey>().first()), QStringLiteral("cancel"));
        QCOMPARE(Enums::name(TextKey::eastTimor), QStringLiteral("eastTimor"));
        // delete is a C++ keyword, so the constant carries a trailing underscore. The value has to
        // be the plain word without it.
        QCOMPARE(value(TextKey::delete_), QStringLiteral("delete"));
    }

    // The rows set the constant name against two near misses. MALE is found, male differs in
    // letter case, and Male is the value text of the same constant, which a lookup by name must
    // not accept.
    void valueOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("constant name") << "MALE" << true;
        QTest::newRow("other letter case") << "male" << false;
        QTest::newRow("value text") << "Male" << false;
    }

    // Serves both kinds of row: a found row compares the constant and returns, the others have to
    // end in std::invalid_argument.
    void valueOf()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        if (found) {
            // The expected constant is fixed, so a further row with found set to true works only
            // for MALE unless the table gets a column for the expected constant.
            QCOMPARE(Enums::valueOf<Gender>(name), Gender::MALE);
            return;
        }
        try {
            Enums::valueOf<Gender>(name);
            // Reached when valueOf returns normally. QFAIL records the failure, so a lookup that
            // wrongly succeeds cannot pass unnoticed.
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            // The message is built from the qualified enumeration name, a dot and the rejected
            // text unchanged: the row with male expects "No enum constant
            // enumeration.Gender.male".
            QCOMPARE(QString::fromUtf8(failure.what()), "No enum constant enumeration.Gender." + name);
        }
    }

    // A missing name is told apart from an unknown one: the exception type is the same, but the
    // message is its own and names no enumeration.
    void valueOfNone()
    {
        try {
            Enums::valueOf<Gender>(std::optional<QString>());
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Name is null"));
        }
    }

    // A miss is an empty optional here and not an exception as with valueOf, so callers have to
    // test the result. The text male misses because the value text is Male with a capital.
    void lookupByValueIsExact()
    {
        QCOMPARE(Enums::fromValue<Gender>(QStringLiteral("Female")), std::optional<Gender>(Gender::FEMALE));
        QVERIFY(!Enums::fromValue<Gender>(QStringLiteral("male")));
        QCOMPARE(value(Gender::MALE), QStringLiteral("Male"));
    }

    // Without a current bundle the label is the text key between !? marks, so MALE with the key
    // male gives !?male!?. The test installs no bundle itself and relies on none being current
    // when it runs.
    void labelsWithoutBundleAreMarkers()
    {
        QCOMPARE(label(Gender::MALE), QStringLiteral("!?male!?"));
    }

    // The numbers travel between computers and the texts reach the user:
    // every code is pinned here, with its message in the English bundle.
    void everyErrorCode_data()
    {
        // Each row has to stream its cells in the order of these columns, and Qt Test asserts that
        // the type of a cell fits its column.
        QTest::addColumn<ErrorCode>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        // The rows run from USERNAME_NOT_SPECIFIED to ERROR, the two ends that errorCodes expects,
        // with one row for each of the 81 constants counted there. A new constant needs a row here
        // and a higher count there, since the table alone would not show that one is missing.
        QTest::newRow("USERNAME_NOT_SPECIFIED") << ErrorCode::USERNAME_NOT_SPECIFIED << 1691 << QStringLiteral("You need to enter the username");
        QTest::newRow("PASSWORD_NOT_SPECIFIED") << ErrorCode::PASSWORD_NOT_SPECIFIED << 1710 << QStringLiteral("You need to enter the password");
        QTest::newRow("INVALID_USERNAME_OR_PASSWORD") << ErrorCode::INVALID_USERNAME_OR_PASSWORD << 2200 << QStringLiteral("The username and/or password are invalid");
        // The numbers follow no order: after 1691, 1710 and 2200 comes 1103. A number cannot be
        // worked out from the position of its constant, so moving a constant must not change its
        // number.
        QTest::newRow("NOT_AUTHORIZED") << ErrorCode::NOT_AUTHORIZED << 1103 << QStringLiteral("You are not authorized to perform this operation");
        QTest::newRow("NAME_REQUIRED") << ErrorCode::NAME_REQUIRED << 1372 << QStringLiteral("You need to enter the name");
        QTest::newRow("FULL_NAME_REQUIRED") << ErrorCode::FULL_NAME_REQUIRED << 1395 << QStringLiteral("The full name must be entered");
        QTest::newRow("GENDER_NOT_SPECIFIED") << ErrorCode::GENDER_NOT_SPECIFIED << 1520 << QStringLiteral("The gender need to be specified");
        QTest::newRow("EITHER_TELEPHONE_OR_MOBILE_NEED_TO_BE_SUPPLIED") << ErrorCode::EITHER_TELEPHONE_OR_MOBILE_NEED_TO_BE_SUPPLIED << 3587 << QStringLiteral("Either the telephone or mobile need to be supplied");
        QTest::newRow("IDENTIFICATION_CARD_NOT_SPECIFIED") << ErrorCode::IDENTIFICATION_CARD_NOT_SPECIFIED << 2494 << QStringLiteral("The identification number no was not supplied");
        QTest::newRow("IDENTIFICATION_CARD_LENGTH_NOT_VALID") << ErrorCode::IDENTIFICATION_CARD_LENGTH_NOT_VALID << 2755 << QStringLiteral("The number of digits of the identification number must be 14");
        QTest::newRow("COUNTRY_NOT_SPECIFIED") << ErrorCode::COUNTRY_NOT_SPECIFIED << 1647 << QStringLiteral("The country was not submitted");
        QTest::newRow("GOVERNORATE_NOT_SPECIFIED") << ErrorCode::GOVERNORATE_NOT_SPECIFIED << 1927 << QStringLiteral("The governorate was not submitted");
        QTest::newRow("CITY_REQUIRED") << ErrorCode::CITY_REQUIRED << 1396 << QStringLiteral("The city was not submitted");
        QTest::newRow("DISTRICT_NOT_SPECIFIED") << ErrorCode::DISTRICT_NOT_SPECIFIED << 1697 << QStringLiteral("The district was not submitted");
        QTest::newRow("ADDRESS_NOT_SPECIFIED") << ErrorCode::ADDRESS_NOT_SPECIFIED << 1601 << QStringLiteral("The address was not submitted");
        QTest::newRow("NAME_ALREADY_EXIST") << ErrorCode::NAME_ALREADY_EXIST << 1390 << QStringLiteral("The name already exist");
        QTest::newRow("IDENTIFICATION_CARD_ALREADY_EXIST") << ErrorCode::IDENTIFICATION_CARD_ALREADY_EXIST << 2512 << QStringLiteral("The identification number already exist");
        QTest::newRow("USERNAME_NOT_VALID") << ErrorCode::USERNAME_NOT_VALID << 1407 << QStringLiteral("Only english letters, numbers, underscores, slash and dot character are allowed in the username");
        // Limits such as the 6 here, the 14 digits of the identification number and the 30
        // Megabytes further down are part of the message text. This test compares the text alone
        // and does not show that a limit is applied.
        QTest::newRow("PASSWORD_LENGTH_NOT_VALID") << ErrorCode::PASSWORD_LENGTH_NOT_VALID << 1971 << QStringLiteral("Minimum password length is 6");
        QTest::newRow("PASSWORD_NOT_VALID") << ErrorCode::PASSWORD_NOT_VALID << 1426 << QStringLiteral("The password cannot contain spaces");
        QTest::newRow("USERNAME_ALREADY_EXIST") << ErrorCode::USERNAME_ALREADY_EXIST << 1709 << QStringLiteral("The username is already used");
        QTest::newRow("NO_SEARCH_CRITERIA_SUBMITTED") << ErrorCode::NO_SEARCH_CRITERIA_SUBMITTED << 2164 << QStringLiteral("At least one search criteria need to be submitted");
        QTest::newRow("PATIENT_NOT_SUBMITTED") << ErrorCode::PATIENT_NOT_SUBMITTED << 1653 << QStringLiteral("The patient was not submitted");
        QTest::newRow("ENTRY_DATE_NOT_SUBMITTED") << ErrorCode::ENTRY_DATE_NOT_SUBMITTED << 1903 << QStringLiteral("The entry date was not submitted");
        QTest::newRow("HOSPITAL_ENTRY_ALREADY_REGISTERED") << ErrorCode::HOSPITAL_ENTRY_ALREADY_REGISTERED << 2563 << QStringLiteral("A hospital entry is already registered for that patient");
        QTest::newRow("EXIT_DATE_NOT_SUBMITTED") << ErrorCode::EXIT_DATE_NOT_SUBMITTED << 1815 << QStringLiteral("The exit date was not submitted");
        QTest::newRow("PATIENT_VISIT_DATE_NOT_SUBMITTED") << ErrorCode::PATIENT_VISIT_DATE_NOT_SUBMITTED << 2330 << QStringLiteral("The patient visit date was not submitted");
        QTest::newRow("COMPLAINT_NAME_NOT_SUBMITTED") << ErrorCode::COMPLAINT_NAME_NOT_SUBMITTED << 2183 << QStringLiteral("You need to select the complaint first");
        QTest::newRow("PATIENT_VISIT_NOT_SUBMITTED") << ErrorCode::PATIENT_VISIT_NOT_SUBMITTED << 1949 << QStringLiteral("The patient visit was not submitted");
        QTest::newRow("REQUEST_DATA_EXCEEDED_MAXIMUM_SIZE") << ErrorCode::REQUEST_DATA_EXCEEDED_MAXIMUM_SIZE << 2639 << QStringLiteral("The size of the sent data has exceeded the maximum allowed size");
        QTest::newRow("IDENTIFICATION_CARD_INVALID") << ErrorCode::IDENTIFICATION_CARD_INVALID << 2025 << QStringLiteral("The identification number is not valid");
        QTest::newRow("TELEPHONE_NUMBER_NOT_VALID") << ErrorCode::TELEPHONE_NUMBER_NOT_VALID << 1842 << QStringLiteral("The telephone number is not valid");
        QTest::newRow("MOBILE_NUMBER_NOT_VALID") << ErrorCode::MOBILE_NUMBER_NOT_VALID << 1606 << QStringLiteral("The mobile number is not valid");
        QTest::newRow("MAXIMUM_OPEN_PATIENT_VISIT_DAYS_NOT_VALID") << ErrorCode::MAXIMUM_OPEN_PATIENT_VISIT_DAYS_NOT_VALID << 3066 << QStringLiteral("The maximum number of open patient visit days is invalid");
        QTest::newRow("DIAGNOSIS_NOT_SELECTED") << ErrorCode::DIAGNOSIS_NOT_SELECTED << 2140 << QStringLiteral("You need to select the diagnosis");
        QTest::newRow("DIAGNOSIS_TYPE_NOT_SPECIFIED") << ErrorCode::DIAGNOSIS_TYPE_NOT_SPECIFIED << 2173 << QStringLiteral("You need to specify the diagnosis type");
        QTest::newRow("EMAIL_REQUIRED") << ErrorCode::EMAIL_REQUIRED << 1443 << QStringLiteral("You need to provide the email");
        QTest::newRow("ONLY_ENGLISH_CHARACTERS_ALLOWED") << ErrorCode::ONLY_ENGLISH_CHARACTERS_ALLOWED << 2385 << QStringLiteral("Only english letters are allowed in the name");
        QTest::newRow("EMAIL_NOT_VALID") << ErrorCode::EMAIL_NOT_VALID << 1159 << QStringLiteral("The email is not valid");
        QTest::newRow("FAX_NUMBER_NOT_VALID") << ErrorCode::FAX_NUMBER_NOT_VALID << 1574 << QStringLiteral("The fax number is not valid. Check the format of the fax number");
        QTest::newRow("POSTAL_CODE_NOT_VALID") << ErrorCode::POSTAL_CODE_NOT_VALID << 1644 << QStringLiteral("The postal code is not valid. Check the format of the postal code");
        QTest::newRow("DISPLAY_FORMAT_NOT_VALID") << ErrorCode::DISPLAY_FORMAT_NOT_VALID << 1885 << QStringLiteral("The format is not valid");
        QTest::newRow("MEDICAL_PROBLEM_REQUIRED") << ErrorCode::MEDICAL_PROBLEM_REQUIRED << 1823 << QStringLiteral("The medical problem need to be specified");
        QTest::newRow("MEDICATION_REQUIRED") << ErrorCode::MEDICATION_REQUIRED << 1437 << QStringLiteral("The medication is not specified");
        QTest::newRow("ALLERGY_REQUIRED") << ErrorCode::ALLERGY_REQUIRED << 1232 << QStringLiteral("The allergy need to be chosen");
        QTest::newRow("ALLERGY_TYPE_REQUIRED") << ErrorCode::ALLERGY_TYPE_REQUIRED << 1649 << QStringLiteral("You need to specify the allergy type");
        // Close numbers such as 2084, 2083 and 2081 are easy to swap. The row fails if the
        // constant and its number no longer belong together, in either direction.
        QTest::newRow("INVESTIGATION_NAME_REQUIRED") << ErrorCode::INVESTIGATION_NAME_REQUIRED << 2084 << QStringLiteral("You need to specify the investigation name");
        QTest::newRow("INVESTIGATION_FILE_REQUIRED") << ErrorCode::INVESTIGATION_FILE_REQUIRED << 2083 << QStringLiteral("You need to specify the investigation file");
        QTest::newRow("INVESTIGATION_TYPE_REQUIRED") << ErrorCode::INVESTIGATION_TYPE_REQUIRED << 2117 << QStringLiteral("You need to specify the investigation type");
        QTest::newRow("INVESTIGATION_FILE_NAME_REQUIRED") << ErrorCode::INVESTIGATION_FILE_NAME_REQUIRED << 2467 << QStringLiteral("You need to specify the investigation file name");
        QTest::newRow("INVESTIGATION_DATE_REQUIRED") << ErrorCode::INVESTIGATION_DATE_REQUIRED << 2081 << QStringLiteral("You need to specify the investigation date");
        QTest::newRow("TREATMENT_REQUIRED") << ErrorCode::TREATMENT_REQUIRED << 1397 << QStringLiteral("You need to specify the treatment");
        QTest::newRow("MEDICINE_REQUIRED") << ErrorCode::MEDICINE_REQUIRED << 1278 << QStringLiteral("You need to specify the medicine");
        QTest::newRow("PRESCRIPTION_INSTRUCTION_REQUIRED") << ErrorCode::PRESCRIPTION_INSTRUCTION_REQUIRED << 2595 << QStringLiteral("You need to specify the instruction");
        QTest::newRow("BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE") << ErrorCode::BLOOD_PRESSURE_MEASUREMENT_INCOMPLETE << 2876 << QStringLiteral("You need to complete the other reading of the blood pressure");
        QTest::newRow("GROUP_REQUIRED") << ErrorCode::GROUP_REQUIRED << 1101 << QStringLiteral("You need to specify the access level");
        QTest::newRow("TEMPERATURE_NOT_VALID") << ErrorCode::TEMPERATURE_NOT_VALID << 1645 << QStringLiteral("The temperature is not valid");
        QTest::newRow("BLOOD_PRESSURE_NOT_VALID") << ErrorCode::BLOOD_PRESSURE_NOT_VALID << 1895 << QStringLiteral("The blood pressure is not valid");
        QTest::newRow("PULSE_RATE_NOT_VALID") << ErrorCode::PULSE_RATE_NOT_VALID << 1587 << QStringLiteral("The pulse rate is not valid");
        QTest::newRow("WEIGHT_NOT_VALID") << ErrorCode::WEIGHT_NOT_VALID << 1255 << QStringLiteral("The weight is not valid");
        QTest::newRow("HEIGHT_NOT_VALID") << ErrorCode::HEIGHT_NOT_VALID << 1240 << QStringLiteral("The height is not valid");
        QTest::newRow("RESPIRATORY_RATE_NOT_VALID") << ErrorCode::RESPIRATORY_RATE_NOT_VALID << 2062 << QStringLiteral("The respiratory rate is not valid");
        QTest::newRow("OXYGEN_SATURATION_NOT_VALID") << ErrorCode::OXYGEN_SATURATION_NOT_VALID << 2146 << QStringLiteral("The oxygen saturation percent is not valid");
        QTest::newRow("PAIN_LEVEL_NOT_VALID") << ErrorCode::PAIN_LEVEL_NOT_VALID << 1566 << QStringLiteral("The pain level is not valid");
        QTest::newRow("BLOOD_GLUCOSE_LEVEL_NOT_VALID") << ErrorCode::BLOOD_GLUCOSE_LEVEL_NOT_VALID << 2263 << QStringLiteral("The blood glucose level is not valid");
        QTest::newRow("BIRTH_DATE_NOT_VALID") << ErrorCode::BIRTH_DATE_NOT_VALID << 1557 << QStringLiteral("The birth date is not valid");
        QTest::newRow("DECEASE_DATE_NOT_VALID") << ErrorCode::DECEASE_DATE_NOT_VALID << 1670 << QStringLiteral("The decease date is not valid");
        // 889 is the one number in the table below 1000, so code that reads these numbers cannot
        // count on four digits.
        QTest::newRow("SERVER_BUSY") << ErrorCode::SERVER_BUSY << 889 << QStringLiteral("The main computer is busy. Try again later");
        QTest::newRow("DURATION_BETWEEN_BACKUPS_REQUIRED") << ErrorCode::DURATION_BETWEEN_BACKUPS_REQUIRED << 2551 << QStringLiteral("You need to specify the duration between backup operations");
        QTest::newRow("DURATION_BETWEEN_BACKUPS_NOT_VALID") << ErrorCode::DURATION_BETWEEN_BACKUPS_NOT_VALID << 2646 << QStringLiteral("The duration between backup operations is not valid");
        QTest::newRow("MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED") << ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_REQUIRED << 2658 << QStringLiteral("You need to specify the maximum number of backups");
        QTest::newRow("MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID") << ErrorCode::MAXIMUM_NUMBER_OF_BACKUPS_NOT_VALID << 2753 << QStringLiteral("The maximum number of backups is not valid");
        QTest::newRow("BACKUP_LOCATION_REQUIRED") << ErrorCode::BACKUP_LOCATION_REQUIRED << 1838 << QStringLiteral("You need to specify the backup location");
        QTest::newRow("BACKUP_LOCATION_DOES_NOT_EXIST") << ErrorCode::BACKUP_LOCATION_DOES_NOT_EXIST << 2356 << QStringLiteral("The specified backup location does not exist");
        // The null QString marks a code that has no message. everyErrorCode then expects no text
        // at all instead of comparing one.
        QTest::newRow("OFFLINE_MODE_DISABLED") << ErrorCode::OFFLINE_MODE_DISABLED << 1567 << QString();
        QTest::newRow("LIMIT_REQUIRED") << ErrorCode::LIMIT_REQUIRED << 1087 << QString();
        QTest::newRow("ASSISTANT_DOCTOR_REQUIRED") << ErrorCode::ASSISTANT_DOCTOR_REQUIRED << 1956 << QStringLiteral("At least one doctor need to be added");
        QTest::newRow("TOTAL_INVESTIGATIONS_SIZE_TOO_BIG") << ErrorCode::TOTAL_INVESTIGATIONS_SIZE_TOO_BIG << 2614 << QStringLiteral("The total size of the investigation files cannot exceed 30 Megabytes");
        QTest::newRow("TELEPHONE_NUMBER_ALREADY_EXIST") << ErrorCode::TELEPHONE_NUMBER_ALREADY_EXIST << 2329 << QStringLiteral("Another patient already exist with that telephone number");
        QTest::newRow("MOBILE_PHONE_NUMBER_ALREADY_EXIST") << ErrorCode::MOBILE_PHONE_NUMBER_ALREADY_EXIST << 2566 << QStringLiteral("Another patient already exist with that same mobile phone number");
        QTest::newRow("ERROR") << ErrorCode::ERROR << 1100 << QStringLiteral("Error");

    }

    // Follows one code through the whole chain. For CITY_REQUIRED that is the number 1396, from
    // 1396 back to CITY_REQUIRED, and then its text key to "The city was not submitted". The way
    // back has to return the very constant of the row, so two constants that share a number would
    // fail for at least one of them.
    void everyErrorCode()
    {
        QFETCH(ErrorCode, code);
        QFETCH(int, number);
        QFETCH(QString, message);
        // The bundle has to be current before the text is asked for, because the call further down
        // passes just the key and no bundle.
        ApplicationState::textBundle(ApplicationState::defaultTextBundle());
        QCOMPARE(value(code), number);
        QCOMPARE(errorCodeForNumber(number), std::optional<ErrorCode>(code));
        // isNull and not isEmpty picks the rows without a message: QString() is null, while an
        // empty literal is not and would be compared as a message. For OFFLINE_MODE_DISABLED the
        // text key itself is an empty optional, so text has to accept a missing key and answer
        // with an empty optional too.
        if (message.isNull())
            QVERIFY(!ApplicationUtilities::text(textKey(code)));
        else
            QCOMPARE(ApplicationUtilities::text(textKey(code)), std::optional<QString>(message));
        // Leaves no bundle current, the state in which labels turn into markers.
        ApplicationState::textBundle(nullptr);
    }

    // Pins what single rows cannot show: the total, both ends of the declaration order and the
    // answer for a number that no code has.
    void errorCodes()
    {
        QCOMPARE(Enums::values<ErrorCode>().size(), 81);
        QCOMPARE(Enums::values<ErrorCode>().first(), ErrorCode::USERNAME_NOT_SPECIFIED);
        QCOMPARE(Enums::values<ErrorCode>().last(), ErrorCode::ERROR);
        QCOMPARE(errorCodeForNumber(1100), std::optional<ErrorCode>(ErrorCode::ERROR));
        QCOMPARE(errorCodeForNumber(889), std::optional<ErrorCode>(ErrorCode::SERVER_BUSY));
        QCOMPARE(errorCodeForNumber(1567), std::optional<ErrorCode>(ErrorCode::OFFLINE_MODE_DISABLED));
        // The key itself is absent here, which is a different case from a key whose text is
        // missing from the bundle.
        QVERIFY(!textKey(ErrorCode::OFFLINE_MODE_DISABLED));
        // An unknown number gives an empty optional. It does not fall back to ERROR, so the caller
        // has to decide what to do with it.
        QVERIFY(!errorCodeForNumber(1));
        // A key cannot be derived from the name of its constant: this one speaks of a complaint
        // not selected, in line with its message, while the constant says not submitted.
        QCOMPARE(textKey(ErrorCode::COMPLAINT_NAME_NOT_SUBMITTED), std::optional<TextKey>(TextKey::complaintNotSelected));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display. The include
// after it brings in the meta-object code that a Q_OBJECT class needs when it is defined in a
// source file, and its name has to follow the name of this file.
QTEST_GUILESS_MAIN(TestEnumeration)
#include "tst_enumeration.moc"
