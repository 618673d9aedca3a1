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
#include "operation/LiveDatabaseFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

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

    // The holder on the folder, ready, with "Ali" saved, and then backed up
    // into backup when one is named.
    static void startHolderWithAli(QProcess& holder, const QString& folder, const QString& backup = QString())
    {
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QStringLiteral(CLINIVERON_DATABASE_HOLDER), {folder});
        QVERIFY(holder.waitForStarted(10000));
        QCOMPARE(readLine(holder), QStringLiteral("ready"));
        QCOMPARE(command(holder, QStringLiteral("add Ali")), QStringLiteral("done"));
        if (!backup.isEmpty())
            QCOMPARE(command(holder, QStringLiteral("backup ") + backup), QStringLiteral("done"));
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

    static QString integrityOf(const QString& folder)
    {
        DatabaseConnection connection(folder + QStringLiteral("/data"), DatabaseCredentials::databaseKey());
        DatabaseStatement check(connection, QStringLiteral("PRAGMA integrity_check"));
        return check.step() ? check.columnText(0) : QStringLiteral("(no answer)");
    }

private Q_SLOTS:
    // The files that no chooser may hand on, however the path names them;
    // every other file passes.
    void theLiveFilesAreKnownByTheirIdentity_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("live");
        QTest::newRow("the database") << QStringLiteral("folder/data") << true;
        QTest::newRow("its log") << QStringLiteral("folder/data-wal") << true;
        QTest::newRow("its shared index") << QStringLiteral("folder/data-shm") << true;
        QTest::newRow("its lock") << QStringLiteral("folder/data.lock") << true;
        QTest::newRow("its journal, not there now") << QStringLiteral("folder/data-journal") << true;
        QTest::newRow("another spelling") << QStringLiteral("folder/../folder/./data") << true;
        QTest::newRow("a hard link") << QStringLiteral("other/hard-link") << true;
        QTest::newRow("a symbolic link") << QStringLiteral("other/symbolic-link") << true;
        QTest::newRow("through a linked folder") << QStringLiteral("linked-folder/data-wal") << true;
        QTest::newRow("a backup beside it") << QStringLiteral("folder/data-backup.cvbackup") << false;
        QTest::newRow("a file of the same name elsewhere") << QStringLiteral("other/data") << false;
        QTest::newRow("a scan") << QStringLiteral("folder/scan.png") << false;
        QTest::newRow("the folder") << QStringLiteral("folder") << false;
    }
    void theLiveFilesAreKnownByTheirIdentity()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, live);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir base(root.path());
        QVERIFY(base.mkpath(QStringLiteral("folder")) && base.mkpath(QStringLiteral("other")));
        for (const char* name : {"folder/data", "folder/data-wal", "folder/data-shm", "folder/data.lock",
                                 "folder/data-backup.cvbackup", "folder/scan.png", "other/data"}) {
            QFile file(base.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString database = base.filePath(QStringLiteral("folder/data"));
        QVERIFY(QFile::link(database, base.filePath(QStringLiteral("other/symbolic-link"))));
        QVERIFY(QFile::link(base.filePath(QStringLiteral("folder")), base.filePath(QStringLiteral("linked-folder"))));
        QVERIFY(::link(QFile::encodeName(database).constData(),
                       QFile::encodeName(base.filePath(QStringLiteral("other/hard-link"))).constData())
                == 0);
        QCOMPARE(LiveDatabaseFiles::contains(database, base.filePath(chosen)), live);
    }

    void savesSurviveAKillAfterAnotherUserOfTheDatabaseEnded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("nothing between the saves") << QString();
        QTest::newRow("a backup") << QStringLiteral("backup %1/b1.cvbackup");
        QTest::newRow("the file chooser over the folder, cancelled") << QStringLiteral("dialog");
        QTest::newRow("a backup, then the file chooser") << QStringLiteral("backup %1/b2.cvbackup;dialog");
        QTest::newRow("the backup's chooser, cancelled, then a backup")
            << QStringLiteral("save-dialog;backup %1/b3.cvbackup");
        // The chooser lists the database's own files beside the others.
        QTest::newRow("New Investigation, the database file chosen, then cancelled")
            << QStringLiteral("investigation-data");
        // The restored file takes the live one's place: the program's
        // connections must hold their locks on the new file.
        QTest::newRow("a restore") << QStringLiteral("backup %1/b4.cvbackup;restore %1/b4.cvbackup");
    }

    void savesSurviveAKillAfterAnotherUserOfTheDatabaseEnded()
    {
        QFETCH(QString, path);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess first;
        startHolderWithAli(first, folder.path());
        if (QTest::currentTestFailed())
            return;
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

    // A restore cut short by a kill at any moment leaves the old data or the
    // restored data, whole, and a database that opens.
    void aRestoreKilledAtAnyMomentLeavesOneWholeDatabase_data()
    {
        // Shares of the time that a whole restore of the same file takes.
        QTest::addColumn<int>("percent");
        for (const int percent : {10, 30, 50, 70, 90, 110, 150})
            QTest::addRow("killed at %d %% of a restore", percent) << percent;
    }

    void aRestoreKilledAtAnyMomentLeavesOneWholeDatabase()
    {
        QFETCH(int, percent);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess holder;
        const QString backup = folder.filePath(QStringLiteral("b.cvbackup"));
        startHolderWithAli(holder, folder.path(), backup);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(command(holder, QStringLiteral("restore ") + backup), QStringLiteral("done"));
        const qint64 whole = clock.elapsed();
        QCOMPARE(command(holder, QStringLiteral("add Basel")), QStringLiteral("done"));
        holder.write(QStringLiteral("restore %1\n").arg(backup).toUtf8());
        QVERIFY(holder.waitForBytesWritten(10000));
        QTest::qSleep(int(whole * percent / 100));
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));

        const QStringList names = storedNames(folder.path());
        QVERIFY2(names == QStringList{QStringLiteral("Ali")}
                     || names == (QStringList{QStringLiteral("Ali"), QStringLiteral("Basel")}),
                 qPrintable(names.join(QLatin1Char(','))));
        QCOMPARE(integrityOf(folder.path()), QStringLiteral("ok"));
    }

    // Another program keeps the live database open across a restore, as the
    // engine's shell does: it reads the restored data and the saves made
    // after it, and once it has ended and our process is killed, every one
    // of those saves is in a sound file.
    void anotherProgramHoldingTheDatabaseAcrossARestoreLosesNoSave()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess first;
        const QString backup = folder.filePath(QStringLiteral("b.cvbackup"));
        startHolderWithAli(first, folder.path(), backup);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(command(first, QStringLiteral("add Basel")), QStringLiteral("done"));

        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QStringLiteral(CLINIVERON_DATABASE_HOLDER), {QStringLiteral("--hold"), folder.path()});
        QVERIFY(other.waitForStarted(10000));
        QCOMPARE(readLine(other), QStringLiteral("ready"));
        QCOMPARE(command(other, QStringLiteral("count")), QStringLiteral("2"));

        QCOMPARE(command(first, QStringLiteral("restore ") + backup), QStringLiteral("done"));
        QStringList saved{QStringLiteral("Ali")};
        for (int save = 1; save <= 10; ++save) {
            saved.append(QStringLiteral("Saved %1").arg(save, 2, 10, QLatin1Char('0')));
            QCOMPARE(command(first, QStringLiteral("add ") + saved.last()), QStringLiteral("done"));
        }
        QCOMPARE(command(other, QStringLiteral("count")), QString::number(saved.size()));
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(other.exitCode(), 0);

        saved.append(QStringLiteral("Zaid"));
        QCOMPARE(command(first, QStringLiteral("add Zaid")), QStringLiteral("done"));
        first.kill();
        QVERIFY(first.waitForFinished(10000));

        QCOMPARE(storedNames(folder.path()), saved);
        QCOMPARE(integrityOf(folder.path()), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(LiveDatabaseFilesTest)
#include "tst_live_database_files.moc"
