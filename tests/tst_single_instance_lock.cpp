// The lock of the main computer's database between processes: each start is
// a process of its own (tests/holder/LockTaker.cpp), as copies of the program
// started on one folder are.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifndef CLINIVERON_LOCK_TAKER
#error "CLINIVERON_LOCK_TAKER names the program that takes the lock"
#endif

namespace {

// The user of the practice's other account, when the tests run as root.
constexpr int otherUser = 65534;

const QString held = QStringLiteral("held");
const QString running = QStringLiteral("refused programAlreadyRunning");
const QString inTheWay = QStringLiteral("refused lockFileInTheWay");

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

// What a copy of the program that ended without removing its lock leaves.
QByteArray lockLeftBy(qint64 process, const QString& computer, const QByteArray& identity)
{
    return QByteArray::number(process) + "\nCliniveron\n" + computer.toUtf8() + '\n' + identity + "\n\n";
}

} // namespace

class TestSingleInstanceLock : public QObject {
    Q_OBJECT

private:
    // A start on the folder, with its answer read.
    class Taker {
    public:
        explicit Taker(const QString& folder, const QStringList& more = QStringList())
        {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(QStringLiteral(CLINIVERON_LOCK_TAKER), QStringList{folder} + more);
        }
        ~Taker()
        {
            end();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(10000);
        }

        QString answer()
        {
            if (m_answer.isEmpty())
                m_answer = readAnswer();
            return m_answer;
        }
        // The holder gives the lock up and ends normally.
        bool end()
        {
            if (m_process.state() == QProcess::NotRunning)
                return true;
            m_process.write("end\n");
            m_process.closeWriteChannel();
            return m_process.waitForFinished(10000) && m_process.exitCode() == 0;
        }
        void kill()
        {
            m_process.kill();
            m_process.waitForFinished(10000);
        }

    private:
        QString readAnswer()
        {
            for (;;) {
                while (!m_process.canReadLine()) {
                    if (!m_process.waitForReadyRead(30000))
                        return QStringLiteral("(no answer)");
                }
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("> ")))
                    return line.mid(2);
            }
        }

        QProcess m_process;
        QString m_answer;
    };

    static QString lockOf(const QTemporaryDir& folder) { return folder.filePath(QStringLiteral("data.lock")); }

    enum class LeftOver { Nothing, OtherComputer, LiveProcessOfThisComputer, Empty, Folder, DanglingLink };

    static bool leave(LeftOver kind, const QString& path)
    {
        switch (kind) {
        case LeftOver::Nothing:
            return true;
        case LeftOver::OtherComputer:
            return writeFile(path, lockLeftBy(4242, QStringLiteral("reception-old"), "0123456789abcdef0123456789abcdef"));
        case LeftOver::LiveProcessOfThisComputer:
            // This test's own process runs, but holds nothing.
            return writeFile(path, lockLeftBy(QCoreApplication::applicationPid(), QSysInfo::machineHostName(),
                                              QSysInfo::machineUniqueId()));
        case LeftOver::Empty:
            return writeFile(path, QByteArray());
        case LeftOver::Folder:
            return QDir().mkdir(path);
        case LeftOver::DanglingLink:
            return QFile::link(path + QStringLiteral(".gone"), path);
        }
        return false;
    }

private Q_SLOTS:
    // Whatever was left where the lock goes, no running process holds it:
    // the next start takes it over, and while that start runs the one after
    // it is refused. A start that ends normally leaves nothing behind.
    void aLockThatNoRunningProcessHoldsIsTakenOver_data()
    {
        QTest::addColumn<int>("leftOver");
        QTest::newRow("another computer's lock") << int(LeftOver::OtherComputer);
        QTest::newRow("this computer's lock naming a running process") << int(LeftOver::LiveProcessOfThisComputer);
        QTest::newRow("an empty file") << int(LeftOver::Empty);
        QTest::newRow("an empty folder") << int(LeftOver::Folder);
        QTest::newRow("a link to nothing") << int(LeftOver::DanglingLink);
    }
    void aLockThatNoRunningProcessHoldsIsTakenOver()
    {
        QFETCH(int, leftOver);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(leave(LeftOver(leftOver), lockOf(folder)));

        Taker first(folder.path());
        QCOMPARE(first.answer(), held);
        QVERIFY(QFileInfo(lockOf(folder)).isFile());
        Taker second(folder.path());
        QCOMPARE(second.answer(), running);

        QVERIFY(first.end());
        QVERIFY(!QFileInfo::exists(lockOf(folder)));
        Taker third(folder.path());
        QCOMPARE(third.answer(), held);
    }

    // A killed holder leaves its file, which the next start takes over;
    // while the holder runs, its lock counts however its file was made.
    void aKilledHoldersLockIsTakenOver()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Taker first(folder.path());
        QCOMPARE(first.answer(), held);
        first.kill();
        QVERIFY(QFileInfo(lockOf(folder)).isFile());

        Taker second(folder.path());
        QCOMPARE(second.answer(), held);
        QVERIFY(QFile(lockOf(folder)).open(QIODevice::ReadOnly));
    }

    // Another account's file that this one may not read: the system's list
    // of locks says whether a process holds it.
    void anotherUsersUnreadableLockCountsOnlyWhileHeld()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const bool root = ::geteuid() == 0;
        // As root the start runs as another user; otherwise the file is made
        // unreadable to its owner.
        const QStringList asOther = root ? QStringList{QStringLiteral("--as-user"), QString::number(otherUser)}
                                         : QStringList();
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
        QVERIFY(leave(LeftOver::OtherComputer, lockOf(folder)));
        const QByteArray lock = QFile::encodeName(lockOf(folder));
        QVERIFY(::chmod(lock.constData(), root ? 0600 : 0000) == 0);

        {
            Taker left(folder.path(), asOther);
            QCOMPARE(left.answer(), held);
        }
        QVERIFY(!QFileInfo::exists(lockOf(folder)));

        if (!root)
            return;
        Taker holder(folder.path());
        QCOMPARE(holder.answer(), held);
        QVERIFY(::chmod(lock.constData(), 0600) == 0);
        Taker other(folder.path(), asOther);
        QCOMPARE(other.answer(), running);
        QVERIFY(QFileInfo(lockOf(folder)).isFile());
    }

    // What cannot be taken over is named as such, never as a running copy.
    void aLeftOverThatCannotBeRemovedIsNamed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir().mkdir(lockOf(folder)));
        QVERIFY(writeFile(lockOf(folder) + QStringLiteral("/kept"), "a file the user put there"));

        Taker start(folder.path());
        QCOMPARE(start.answer(), inTheWay);
        QVERIFY(QFile::exists(lockOf(folder) + QStringLiteral("/kept")));
    }

    // Starts at the same moment: exactly one of them runs, whatever was left.
    void startsTogetherNeverBothRun_data()
    {
        QTest::addColumn<int>("leftOver");
        QTest::newRow("nothing") << int(LeftOver::Nothing);
        QTest::newRow("another computer's lock") << int(LeftOver::OtherComputer);
        QTest::newRow("an empty folder") << int(LeftOver::Folder);
    }
    void startsTogetherNeverBothRun()
    {
        QFETCH(int, leftOver);
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir folder;
            QVERIFY(folder.isValid());
            QVERIFY(leave(LeftOver(leftOver), lockOf(folder)));
            std::vector<std::unique_ptr<Taker>> starts;
            for (int start = 0; start < 8; ++start)
                starts.push_back(std::make_unique<Taker>(folder.path()));
            QStringList answers;
            for (const auto& start : starts)
                answers << start->answer();
            QCOMPARE(answers.count(held), 1);
            QCOMPARE(answers.count(running), 7);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_single_instance_lock.moc"
