#include "enumeration/ErrorCode.h"
#include "enumeration/Gender.h"
#include "enumeration/TextKey.h"

#include <QTest>

class TestEnumeration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesInDeclarationOrder()
    {
        QList<Gender> genders = Enums::values<Gender>();
        QCOMPARE(genders.size(), 2);
        QCOMPARE(genders.first(), Gender::MALE);
        genders.clear();
        QCOMPARE(Enums::values<Gender>().size(), 2);
        QCOMPARE(Enums::values<TextKey>().size(), 728);
        QCOMPARE(Enums::name(Enums::values<TextKey>().first()), QStringLiteral("cancel"));
        QCOMPARE(Enums::name(TextKey::eastTimor), QStringLiteral("eastTimor"));
        QCOMPARE(value(TextKey::delete_), QStringLiteral("delete"));
    }

    void valueOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("constant name") << "MALE" << true;
        QTest::newRow("other letter case") << "male" << false;
        QTest::newRow("value text") << "Male" << false;
    }

    void valueOf()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        if (found) {
            QCOMPARE(Enums::valueOf<Gender>(name), Gender::MALE);
            return;
        }
        try {
            Enums::valueOf<Gender>(name);
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), "No enum constant enumeration.Gender." + name);
        }
    }

    void valueOfNone()
    {
        try {
            Enums::valueOf<Gender>(std::optional<QString>());
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Name is null"));
        }
    }

    void lookupByValueIsExact()
    {
        QCOMPARE(Enums::fromValue<Gender>(QStringLiteral("Female")), std::optional<Gender>(Gender::FEMALE));
        QVERIFY(!Enums::fromValue<Gender>(QStringLiteral("male")));
        QCOMPARE(value(Gender::MALE), QStringLiteral("Male"));
    }

    void labelsWithoutBundleAreMarkers()
    {
        QCOMPARE(label(Gender::MALE), QStringLiteral("!?male!?"));
    }

    void errorCodes()
    {
        QCOMPARE(Enums::values<ErrorCode>().size(), 81);
        QCOMPARE(Enums::values<ErrorCode>().first(), ErrorCode::USERNAME_NOT_SPECIFIED);
        QCOMPARE(Enums::values<ErrorCode>().last(), ErrorCode::ERROR);
        QCOMPARE(errorCodeForNumber(1100), std::optional<ErrorCode>(ErrorCode::ERROR));
        QCOMPARE(errorCodeForNumber(889), std::optional<ErrorCode>(ErrorCode::SERVER_BUSY));
        QCOMPARE(errorCodeForNumber(1567), std::optional<ErrorCode>(ErrorCode::OFFLINE_MODE_DISABLED));
        QVERIFY(!textKey(ErrorCode::OFFLINE_MODE_DISABLED));
        QVERIFY(!errorCodeForNumber(1));
        QCOMPARE(textKey(ErrorCode::COMPLAINT_NAME_NOT_SUBMITTED), std::optional<TextKey>(TextKey::complaintNotSelected));
    }
};

QTEST_GUILESS_MAIN(TestEnumeration)
#include "tst_enumeration.moc"
