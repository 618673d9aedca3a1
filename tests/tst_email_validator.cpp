/*
 * Checks the validator of e-mail addresses against a table of accepted and refused texts. Each row
 * of isValid_data passes once through isValid, which compares the validator's answer with the
 * expected one. Many rows come in pairs on the two sides of a rule, so a change to the validator
 * that moves a limit fails on a row named after it. The last case covers a missing address and the
 * shared instance.
 */
#include "utility/EmailValidator.h"

#include <QTest>

class TestEmailValidator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isValid_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");

        QTest::newRow("plain") << "user@example.com" << true;
        QTest::newRow("dotted local part, country domain") << "first.last@mail.example.co.uk" << true;
        QTest::newRow("plus, hyphen, apostrophe") << "o'brien+news-1@example.ie" << true;
        QTest::newRow("capitals") << "USER@EXAMPLE.COM" << true;
        QTest::newRow("hyphenated label") << "user@sub-domain.example.org" << true;
        // Quotes allow in the local part what is refused without them: the blank here and the
        // second at sign in the next row, against "blank in local part" and "two at signs" below.
        QTest::newRow("quoted local part with blank") << "\"john doe\"@example.com" << true;
        QTest::newRow("quoted at sign") << "\"a@b\"@example.com" << true;
        // Blanks around the address are tolerated, those inside it are not.
        QTest::newRow("surrounding blanks") << " user@example.com " << true;
        QTest::newRow("IPv4 in brackets") << "user@[192.168.0.1]" << true;
        QTest::newRow("IPv6 in brackets") << "user@[2001:db8::1]" << true;
        // The same domain twice: here with its u umlaut, in the next row in the ASCII form used by
        // the DNS.
        QTest::newRow("internationalised domain") << QStringLiteral("user@b\u00fccher.de") << true;
        QTest::newRow("internationalised domain, ASCII form") << "user@xn--bcher-kva.de" << true;
        QTest::newRow("internationalised top-level domain") << "user@example.xn--p1ai" << true;
        // The longest local part allowed. The row with 65 characters below is the first one
        // refused, just as 63 and 64 enclose the limit for a label.
        QTest::newRow("local part of 64") << QString(64, QLatin1Char('a')) + "@example.com" << true;
        QTest::newRow("label of 63") << "user@" + QString(63, QLatin1Char('a')) + ".com" << true;

        QTest::newRow("no at sign") << "userexample.com" << false;
        QTest::newRow("nothing before the at sign") << "@example.com" << false;
        QTest::newRow("nothing after the at sign") << "user@" << false;
        QTest::newRow("two at signs") << "a@b@example.com" << false;
        // A domain needs at least two labels, and the next rows show that local names are refused
        // even when, like host.localdomain, they have a full stop.
        QTest::newRow("local domain without top level") << "user@example" << false;
        QTest::newRow("localhost") << "user@localhost" << false;
        QTest::newRow("localdomain") << "user@host.localdomain" << false;
        QTest::newRow("trailing full stop") << "user@example.com." << false;
        QTest::newRow("leading full stop in domain") << "user@.example.com" << false;
        QTest::newRow("empty label") << "user@example..com" << false;
        QTest::newRow("label starting with hyphen") << "user@-example.com" << false;
        QTest::newRow("label ending with hyphen") << "user@example-.com" << false;
        QTest::newRow("label of 64") << "user@" + QString(64, QLatin1Char('a')) + ".com" << false;
        QTest::newRow("one-letter top level") << "user@example.c" << false;
        QTest::newRow("numeric top level") << "user@example.123" << false;
        QTest::newRow("local part starting with full stop") << ".user@example.com" << false;
        QTest::newRow("local part ending with full stop") << "user.@example.com" << false;
        QTest::newRow("two full stops in local part") << "us..er@example.com" << false;
        QTest::newRow("blank in local part") << "us er@example.com" << false;
        QTest::newRow("blank in domain") << "user@exa mple.com" << false;
        QTest::newRow("line break in local part") << "us\ner@example.com" << false;
        QTest::newRow("control character") << QStringLiteral("us\u0001er@example.com") << false;
        QTest::newRow("comma") << "us,er@example.com" << false;
        QTest::newRow("local part of 65") << QString(65, QLatin1Char('a')) + "@example.com" << false;
        // An IPv4 address has to be in brackets, with four parts from 0 to 255 and no leading
        // zero; the four rows from here break one of these rules each.
        QTest::newRow("IPv4 part above 255") << "user@[300.1.1.1]" << false;
        QTest::newRow("IPv4 leading zero") << "user@[01.1.1.1]" << false;
        QTest::newRow("IPv4 with three parts") << "user@[1.1.1]" << false;
        QTest::newRow("bare IPv4") << "user@192.168.0.1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void isValid()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(EmailValidator::getInstance().isValid(address), valid);
    }

    void noneIsNotAnAddress()
    {
        // No address at all is refused like the empty text, while a value inside the optional is
        // judged as usual.
        QVERIFY(!EmailValidator::getInstance().isValid(std::optional<QString>()));
        QVERIFY(EmailValidator::getInstance().isValid(std::optional<QString>(QStringLiteral("a@example.com"))));
        // Both calls must give the same object, not two equal ones.
        QCOMPARE(&EmailValidator::getInstance(), &EmailValidator::getInstance());
    }
};

QTEST_GUILESS_MAIN(TestEmailValidator)
#include "tst_email_validator.moc"
