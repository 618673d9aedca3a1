// Two processes on one database, as when a second program is started on the
// folder of a running one: the first (the holder, tests/holder) saves
// patients, goes through a path that might touch the live database files
// outside the engine (a backup, the file chooser over its folder), a
// second process opens the database with the engine and closes it, the
// first saves once more and is then killed. Every save must be in the
// database afterwards: had the first process lost its engine locks, the
// second would have taken the database for unused and deleted the
// write-ahead log that the first was still writing to.
#include "database/DatabaseConnection.h"
#include "database/DatabaseCredentials.h"
#include "database/DatabaseStatement.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#ifndef CLINIVERON_DATABASE_HOLDER
#error "CLINIVERON_DATABASE_HOLDER names the holder program"
#endif

class LiveDatabaseFilesTest : public QObject {
    Q_OBJECT

private:
    static QString readLine(QProcess& process)
    {
        // The holder's log may share its output; its answers follow "> ".
        for (;;) {
            while (!process.canReadLine()) {
                if (!process.waitForReadyRead(30000))
                    return QStringLiteral("(no answer)");
            }
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("> ")))
                return line.mid(2);
        }
    }

    static QString command(QProcess& process, const QString& line)
    {
        process.write((line + QLatin1Char('\n')).toUtf8());
        return readLine(process);
    }

    static QStringList storedNames(const QString& folder)
    {
        DatabaseConnection connection(folder + QStringLiteral("/data"), DatabaseCredentials::databaseKey());
        DatabaseStatement names(connection, QStringLiteral("SELECT name FROM patient ORDER BY name"));
        QStringList found;
        while (names.step())
            found.append(names.columnText(0));
        return found;
    }

private Q_SLOTS:
    void savesSurviveAKillAfterAnotherUserOfTheDatabaseEnded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("nothing between the saves") << QString();
        QTest::newRow("a backup") << QStringLiteral("backup %1/b1.cvbackup");
        QTest::newRow("the file chooser over the folder, cancelled") << QStringLiteral("dialog");
        QTest::newRow("a backup, then the file chooser") << QStringLiteral("backup %1/b2.cvbackup;dialog");
        QTest::newRow("the backup's chooser, cancelled, then a backup")
            << QStringLiteral("save-dialog;backup %1/b3.cvbackup");
    }

    void savesSurviveAKillAfterAnotherUserOfTheDatabaseEnded()
    {
        QFETCH(QString, path);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(CLINIVERON_DATABASE_HOLDER), {folder.path()});
        QVERIFY(first.waitForStarted(10000));
        QCOMPARE(readLine(first), QStringLiteral("ready"));
        QCOMPARE(command(first, QStringLiteral("add Ali")), QStringLiteral("done"));
        for (const QString& step : path.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QCOMPARE(command(first, step.contains(QLatin1String("%1")) ? step.arg(folder.path()) : step),
                     QStringLiteral("done"));
        QCOMPARE(command(first, QStringLiteral("add Basel")), QStringLiteral("done"));

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(CLINIVERON_DATABASE_HOLDER), {QStringLiteral("--open-and-close"), folder.path()});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(command(first, QStringLiteral("add Carl")), QStringLiteral("done"));
        first.kill();
        QVERIFY(first.waitForFinished(10000));

        QCOMPARE(storedNames(folder.path()),
                 (QStringList{QStringLiteral("Ali"), QStringLiteral("Basel"), QStringLiteral("Carl")}));
    }
};

QTEST_GUILESS_MAIN(LiveDatabaseFilesTest)
#include "tst_live_database_files.moc"
