/*
 * Checks password hashing, plain text hashes, encryption and random strings against fixed vectors,
 * round trips and the openssl tool. A stored form is the Base64 text of a 16 byte salt followed by
 * that of a 16 byte hash; one test builds it by hand from generatePlainHash, so that checkHash is
 * held to this layout. The class keeps no state, so its tests can run in any order.
 */
#include "utility/UtilitiesCrypto.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestUtilitiesCrypto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Forms computed independently (Python's hashlib.pbkdf2_hmac) with the
    // salt 00 01 .. 0f: the main computer's service must accept ours.
    void storedFormMatchesFixedVectors_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("storedForm");
        QTest::newRow("ascii") << "secret" << "AARYCxDPWmkFECqJFQ6SOf==Tb9iIVqPmYYfFGTKg+odDe==";
        QTest::newRow("empty") << "" << "AAECAwQFBgcICQoLDA0ODw==aB1ZnKaBcHE087vlg+N08g==";
        QTest::newRow("arabic") << QString::fromUtf8("كلمة") << "AAECAwQFBgcICQoLDA0ODw==EMBoUX1HbZxQeFTyuKopdQ==";
    }

    void storedFormMatchesFixedVectors()
    {
        QFETCH(QString, password);
        QFETCH(QString, storedForm);
        QByteArray salt;
        // The bytes 0 to 15 become the 24 Base64 characters that open each expected form, so the
        // comparison below covers both halves of the text.
        for (char byte = 0; byte < 16; ++byte)
            salt.append(byte);
        QCOMPARE(QString::fromLatin1(salt.toBase64()) + Utilities::generatePlainHash(password, salt), storedForm);
        QVERIFY(Utilities::checkHash(password, storedForm));
        QVERIFY(!Utilities::checkHash(password + QLatin1Char('x'), storedForm));
        // One character too many must fail as well: 48 characters match, 49 do not.
        QVERIFY(!Utilities::checkHash(password, storedForm + QLatin1Char('A')));
    }

    void hashTextSaltsEveryForm()
    {
        const QString first = Utilities::hashText(QStringLiteral("doctor1"));
        const QString second = Utilities::hashText(QStringLiteral("doctor1"));
        // Salt and hash are 16 bytes each, and 16 bytes take 24 Base64 characters: 24 + 24 = 48.
        QCOMPARE(first.size(), 48);
        // The salt differs from call to call, so two forms of one password cannot be compared with
        // each other; checkHash has to be used.
        QVERIFY(first != second);
        QVERIFY(Utilities::checkHash(QStringLiteral("doctor1"), first));
        QVERIFY(Utilities::checkHash(QStringLiteral("doctor1"), second));
        QVERIFY(!Utilities::checkHash(QStringLiteral("doctor2"), first));
        QVERIFY(!Utilities::checkHash(QString(), first));
    }

    void tooShortFormIsRejected()
    {
        // A text too short to hold a salt and a hash is answered with false, not with an
        // exception, even when password and form are both empty.
        QVERIFY(!Utilities::checkHash(QStringLiteral("a"), QStringLiteral("short")));
        QVERIFY(!Utilities::checkHash(QString(), QString()));
    }

    void secureHashIsStable()
    {
        // Unlike hashText, equal input gives equal output here.
        QCOMPARE(Utilities::secureHash(QStringLiteral("abc")), Utilities::secureHash(QStringLiteral("abc")));
        QCOMPARE(Utilities::secureHash(QStringLiteral("abc")).size(), 24);
    }

    void sha1Hash()
    {
        QCOMPARE(Utilities::sha1Hash(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        // This expected text has 38 digits, not 40, so callers cannot count on a fixed width.
        QCOMPARE(Utilities::sha1Hash(QStringLiteral("text678")), QStringLiteral("ca85ff31c206b57697ddc263ef56ff0688fadf"));
    }

    void cipherLengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        // Padding adds at least one byte: 0 bytes become 16 and 16 become 32, while the four
        // Arabic letters are 8 bytes in UTF-8 and fit one block.
        QTest::newRow("empty") << QString() << 16;
        QTest::newRow("one block of text") << QString(16, QLatin1Char('a')) << 32;
        QTest::newRow("non-ascii as utf-8") << QString::fromUtf8("مريض") << 16;
    }

    void cipherLengths()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        const QByteArray cipherText = Utilities::encrypt(text, QStringLiteral("passPhrase1"));
        QCOMPARE(cipherText.size(), length);
        QCOMPARE(QString::fromUtf8(Utilities::decrypt(cipherText, QStringLiteral("passPhrase1"))), text);
    }

    // A standard implementation (the openssl tool) reads what we encipher
    // given the same key and vector.
    void cipherAgreesWithOpenssl()
    {
        const QByteArray cipherText = Utilities::encrypt(QStringLiteral("username=admin"), QStringLiteral("phrase"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cipher"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cipherText);
        // Closing writes out what QFile still buffers, before the tool reads the file.
        file.close();
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
                       QString::fromLatin1(Utilities::secretKey(QStringLiteral("phrase")).toHex()), QStringLiteral("-iv"),
                       QString::fromLatin1(Utilities::iv().toHex()), QStringLiteral("-in"), path});
        // A machine without the tool skips the test instead of failing it.
        if (!openssl.waitForStarted())
            QSKIP("openssl tool not installed");
        QVERIFY(openssl.waitForFinished());
        QCOMPARE(openssl.readAllStandardOutput(), QByteArray("username=admin"));
    }

    void wrongPassPhraseFailsToDecrypt()
    {
        const QByteArray cipherText = Utilities::encrypt(QStringLiteral("secret text"), QStringLiteral("right"));
        try {
            const QByteArray plain = Utilities::decrypt(cipherText, QStringLiteral("wrong"));
            // Padding may by chance look valid; the text never comes back.
            QVERIFY(plain != QByteArray("secret text"));
        } catch (const Utilities::CryptoFailure& failure) {
            QCOMPARE(QString::fromLatin1(failure.what()), QStringLiteral("Unable to decrypt"));
        }
        // 15 bytes are not a whole 16 byte block, so this fails whatever the padding would look
        // like.
        QVERIFY_THROWS_EXCEPTION(Utilities::CryptoFailure, Utilities::decrypt(QByteArray(15, 'x'), QStringLiteral("right")));
    }

    void randomStrings()
    {
        const QString one = Utilities::generateRandomString(1);
        QCOMPARE(one.size(), 1);
        QVERIFY(QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").contains(one));
        QCOMPARE(Utilities::generateRandomString(300).size(), 300);
        try {
            // A zero length is refused, not answered with an empty text.
            Utilities::generateRandomString(0);
            QFAIL("no failure");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromLatin1(failure.what()), QStringLiteral("Invalid length"));
        }
    }
};

QTEST_GUILESS_MAIN(TestUtilitiesCrypto)
#include "tst_utilities_crypto.moc"
