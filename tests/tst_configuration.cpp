/*
 * Checks which value a setting gets: the built-in one, the one from an ini file named by
 * useFile(), or the built-in one again when the file's value cannot be used. Tests that need a
 * file write it with writeFile(), hand its path to useFile() and then read the accessors. The
 * chosen file is state of the whole process, so cleanup() drops it after every test.
 */
#include "utility/Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// At file scope because a Qt message handler is a plain function pointer and can capture nothing.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages.append(message);
}

} // namespace

class TestConfiguration : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // Every call writes the same path, so a later content replaces the earlier one. The file is
    // closed, and so flushed, when the function returns; the caller can read the path at once.
    QString writeFile(const QByteArray& content)
    {
        const QString path = m_folder.filePath(QStringLiteral("configuration.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the test configuration");
        file.write(content);
        return path;
    }

private Q_SLOTS:
    void cleanup()
    {
        Configuration::useFile(QString());
    }

    void programFileIsBesideTheProgram()
    {
        QCOMPARE(Configuration::filePath(),
                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("configuration.ini")));
    }

    // The built-in values have the forms their users rely on.
    void builtInSecrets_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("form");
        QTest::newRow("database key") << Configuration::databaseKey() << "[A-Za-z0-9]{35}";
        QTest::newRow("database user password") << Configuration::databaseUserPassword() << "[A-Za-z0-9]{19}";
        QTest::newRow("report user password") << Configuration::reportUserPassword() << "[A-Za-z0-9]{19}";
        QTest::newRow("backup password") << Configuration::backupPassword() << "[A-Za-z]{38}";
        QTest::newRow("login pass phrase") << Configuration::loginDetailsPassPhrase() << "[A-Za-z]{32}[0-9]";
    }

    void builtInSecrets()
    {
        QFETCH(QString, secret);
        QFETCH(QString, form);
        // Anchoring makes the whole secret match. Without it a key of 40 letters would pass, since
        // 35 of them match.
        QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern(form)).match(secret).hasMatch());
    }

    void missingFileGivesBuiltInValues()
    {
        const QString builtIn = Configuration::backupPassword();
        Configuration::useFile(m_folder.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(Configuration::backupPassword(), builtIn);
        QCOMPARE(Configuration::text(QStringLiteral("some/key"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
    }

    void fileOverridesOnlyWhatItSets()
    {
        const QString builtInKey = Configuration::databaseKey();
        // The quotes keep the comma inside the value; unquoted, QSettings would read a list of
        // two.
        Configuration::useFile(writeFile("[backup]\npassword=\"Changed, with a comma\"\n"
                                         "[loginDetails]\npassPhrase=OtherPhrase1\n"));
        QCOMPARE(Configuration::backupPassword(), QStringLiteral("Changed, with a comma"));
        QCOMPARE(Configuration::loginDetailsPassPhrase(), QStringLiteral("OtherPhrase1"));
        QCOMPARE(Configuration::databaseKey(), builtInKey);
    }

    void fileIsReadAgainOnlyAfterUseFile()
    {
        const QString path = writeFile("[database]\nkey=First\n");
        Configuration::useFile(path);
        QCOMPARE(Configuration::databaseKey(), QStringLiteral("First"));
        // Changes the file behind the back of Configuration: the value read before must stay until
        // useFile() is called, even with the same path.
        writeFile("[database]\nkey=Second\n");
        QCOMPARE(Configuration::databaseKey(), QStringLiteral("First"));
        Configuration::useFile(path);
        QCOMPARE(Configuration::databaseKey(), QStringLiteral("Second"));
    }

    // A value that QSettings splits at an unquoted comma, or an empty one,
    // must not become a key silently; and no warning may show the value.
    void unusableValuesKeepTheBuiltInAndStaySecret_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("secretPart");
        QTest::newRow("unquoted comma") << QByteArray("[backup]\npassword=SecretOne,SecretTwo\n") << "SecretOne";
        QTest::newRow("empty") << QByteArray("[backup]\npassword=\n") << QString();
    }

    void unusableValuesKeepTheBuiltInAndStaySecret()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, secretPart);
        const QString builtIn = Configuration::backupPassword();
        Configuration::useFile(writeFile(content));
        // The list outlives a data row, so the previous row's warning must go before this one is
        // counted.
        capturedMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        const QString password = Configuration::backupPassword();
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and the handler would stay installed.
        qInstallMessageHandler(previous);
        QCOMPARE(password, builtIn);
        QCOMPARE(capturedMessages.size(), 1);
        QVERIFY(capturedMessages.first().contains(QStringLiteral("backup/password")));
        // Every string contains the empty string, so the row without a secret part would fail
        // here.
        if (!secretPart.isEmpty())
            QVERIFY(!capturedMessages.first().contains(secretPart));
    }
};

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
