/*
 * Runs InvestigationsDownloadRunnable into a temporary folder and checks two things afterwards:
 * what it told its listener and which files it left. MemorySource feeds it ids and investigations
 * through two callbacks, and RecordingListener keeps the calls it receives. In the simpler tests
 * run() is called on the test's own thread, so hooks and checks need no locking; the others hand
 * it to a worker and wait for that worker before they look. QTest runs the slots in the order of
 * declaration, and the two that stop downloads for the whole process must stay last.
 */
#include "DaoFixture.h"

#include "database/dao/InvestigationDAO.h"
#include "database/model/Investigation.h"
#include "database/model/InvestigationFile.h"
#include "operation/ApplicationUtilitiesStartup.h"
#include "operation/InvestigationsDownloadRunnable.h"
#include "webservice/client/ServiceFailure.h"
#include "webservice/client/WebServiceException.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

// The date becomes the start of the file names expected below, 2014-03-05, while the time of day
// does not show in them.
const QDateTime day(QDate(2014, 3, 5), QTime(10, 30));

std::shared_ptr<InvestigationFile> makeFile(const QString& name, const QByteArray& content)
{
    auto file = std::make_shared<InvestigationFile>();
    file->fileName = name;
    file->file = content;
    return file;
}

std::shared_ptr<Investigation> makeInvestigation(qint64 id, const QString& name,
                                                 QList<std::shared_ptr<InvestigationFile>> files)
{
    auto investigation = std::make_shared<Investigation>();
    investigation->investigationId = id;
    investigation->name = name;
    investigation->investigationType = QStringLiteral("Radiology");
    investigation->creationDate = day;
    investigation->investigationFiles = std::move(files);
    return investigation;
}

// What a download reported, in order, as one line each.
class RecordingListener final : public InvestigationsDownloadListener {
public:
    // Progress is kept apart in percents, so a whole run can be compared with one or two lines
    // here.
    QStringList reports;
    QList<int> percents;
    std::function<void(int)> onProgress;
    // Kept so that a test can rethrow it and look at its concrete type.
    std::exception_ptr failure;

    void nothingFound() override { reports << QStringLiteral("nothing"); }
    void progress(int percent) override
    {
        percents << percent;
        if (onProgress)
            onProgress(percent);
    }
    void firstFileFailed() override { reports << QStringLiteral("file failed"); }
    void failed(std::exception_ptr failure) override
    {
        reports << QStringLiteral("failed");
        this->failure = failure;
    }
    void finished(bool stopped, int failedFiles, const QString&) override
    {
        // The flag is formatted as a number, so a stopped run reads stopped=1. The text passed as
        // the last argument is not recorded.
        reports << QStringLiteral("finished stopped=%1 failed=%2").arg(stopped).arg(failedFiles);
    }
};

// Investigations held in memory, one file each unless given, counting reads.
struct MemorySource {
    QList<std::shared_ptr<Investigation>> investigations;
    int reads = 0;
    std::function<void(int)> beforeRead; // the read's position, from 0

    // The callbacks capture this object by its address, so it has to stay in place and outlive the
    // runnable that uses them.
    InvestigationsDownloadRunnable::Source source()
    {
        InvestigationsDownloadRunnable::Source result;
        // The criteria are ignored: the ids of the whole list are handed out in list order, and
        // each investigation must have one.
        result.ids = [this](const InvestigationSearch&) {
            QList<qint64> ids;
            for (const auto& investigation : investigations)
                ids << *investigation->investigationId;
            return ids;
        };
        result.investigation = [this](qint64 id) -> std::shared_ptr<Investigation> {
            // The hook runs before the count goes up, so the first read is position 0. A hook that
            // throws leaves that read uncounted and nothing is returned for it.
            if (beforeRead)
                beforeRead(reads);
            ++reads;
            for (const auto& investigation : investigations) {
                if (*investigation->investigationId == id)
                    return investigation;
            }
            return nullptr;
        };
        return result;
    }
};

// Ids run from 1 to count and the names differ, Scan 1, Scan 2 and so on, so no two files compete
// for a name. The content of each file is its number as text.
MemorySource numbered(int count)
{
    MemorySource source;
    for (int index = 1; index <= count; ++index)
        source.investigations << makeInvestigation(index, QStringLiteral("Scan %1").arg(index),
                                                   {makeFile(QStringLiteral("s.pdf"), QByteArray::number(index))});
    return source;
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a leftover with a leading dot would also upset the counts.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Sorting goes by character code: a space comes before a point and a point before a digit. The
    // expected lists are written in that order.
    names.sort();
    return names;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text, which keeps it apart from a file that is
    // merely empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class InvestigationDownloadTest : public QObject {
    Q_OBJECT

private slots:
    void progressIsTheWholeShareDone_data()
    {
        // The share is rounded down: 2 of 3 is 66, and 4 of 7 is 57.1 and reported as 57. The last
        // investigation brings it to 100.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("one") << 1 << QList<int>{100};
        QTest::newRow("three") << 3 << QList<int>{33, 66, 100};
        QTest::newRow("seven") << 7 << QList<int>{14, 28, 42, 57, 71, 85, 100};
    }
    void progressIsTheWholeShareDone()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, expected);
        QTemporaryDir folder;
        MemorySource source = numbered(count);
        auto listener = std::make_shared<RecordingListener>();
        InvestigationsDownloadRunnable(InvestigationSearch(), folder.path(), listener, source.source()).run();
        QCOMPARE(listener->percents, expected);
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=0 failed=0")});
        QCOMPARE(filesIn(folder.path()).size(), count);
    }

    void nothingFoundWritesNothing()
    {
        QTemporaryDir folder;
        MemorySource source;
        auto listener = std::make_shared<RecordingListener>();
        InvestigationsDownloadRunnable(InvestigationSearch(), folder.path(), listener, source.source()).run();
        // An empty result is reported by this one call; no finished report follows it.
        QCOMPARE(listener->reports, QStringList{QStringLiteral("nothing")});
        QVERIFY(listener->percents.isEmpty());
        QVERIFY(filesIn(folder.path()).isEmpty());
    }

    void stopIsHonouredBetweenInvestigations()
    {
        QTemporaryDir folder;
        MemorySource source = numbered(10);
        auto listener = std::make_shared<RecordingListener>();
        // The runnable has a name here because the hook below sets its flag while run() is under
        // way.
        InvestigationsDownloadRunnable runnable(InvestigationSearch(), folder.path(), listener, source.source());
        // The stop arrives while the third investigation is being read: it is
        // still written, and no fourth is started.
        source.beforeRead = [&](int position) {
            // Position 2 is the third read, as positions count from 0.
            if (position == 2)
                runnable.terminated.store(true);
        };
        runnable.run();
        QCOMPARE(source.reads, 3);
        // Ten investigations make 10 percent each, so 30 shows that the third was still carried
        // through after the flag was set.
        QCOMPARE(listener->percents, (QList<int>{10, 20, 30}));
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=1 failed=0")});
        QCOMPARE(filesIn(folder.path()).size(), 3);
    }

    void aConnectionFailureHalfwayEndsTheDownloadOnce()
    {
        QTemporaryDir folder;
        MemorySource source = numbered(4);
        source.beforeRead = [](int position) {
            // The first two investigations have gone through by now, which gives the 25 and 50
            // percent and the two files checked below.
            if (position == 2) {
                throw WebServiceException(QStringLiteral("POST rest/investigation"), std::nullopt, {},
                                          QNetworkReply::ConnectionRefusedError, QByteArray());
            }
        };
        auto listener = std::make_shared<RecordingListener>();
        InvestigationsDownloadRunnable(InvestigationSearch(), folder.path(), listener, source.source()).run();
        // A failed read ends with this report alone: no finished report comes after it, and the
        // investigations behind it are not read.
        QCOMPARE(listener->reports, QStringList{QStringLiteral("failed")});
        QCOMPARE(listener->percents, (QList<int>{25, 50}));
        try {
            // Rethrowing is the way to see the type behind an exception_ptr. An exception of
            // another type would leave the slot and fail the test.
            std::rethrow_exception(listener->failure);
        } catch (const WebServiceException& failure) {
            QCOMPARE(failure.failure().kind, ServiceFailureKind::ConnectionFailure);
        }
        QCOMPARE(filesIn(folder.path()).size(), 2);
    }

    void sameNamesInOneRunAndExistingFilesAreKept()
    {
        QTemporaryDir folder;
        QFile own(folder.filePath(QStringLiteral("2014-03-05 - X-ray.pdf")));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("the user's own file");
        // Closing writes the content to disk before the download looks at the folder.
        own.close();
        MemorySource source;
        source.investigations << makeInvestigation(1, QStringLiteral("X-ray"), {makeFile(QStringLiteral("a.pdf"), "first")})
                              << makeInvestigation(2, QStringLiteral("X-ray"), {makeFile(QStringLiteral("b.pdf"), "second")})
                              << makeInvestigation(3, QStringLiteral("X-ray"), {makeFile(QStringLiteral("c"), "third"),
                                                                               makeFile(QStringLiteral("d"), "fourth")});
        auto listener = std::make_shared<RecordingListener>();
        InvestigationsDownloadRunnable(InvestigationSearch(), folder.path(), listener, source.source()).run();
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=0 failed=0")});
        // The plain name is taken by the file already there, so the first investigation gets (2).
        // The second finds both names used and gets (3). The third has two files, numbered 1 and
        // 2, and its stored names c and d have no extension to pass on.
        QCOMPARE(filesIn(folder.path()),
                 (QStringList{QStringLiteral("2014-03-05 - X-ray (2).pdf"), QStringLiteral("2014-03-05 - X-ray (3).pdf"),
                              QStringLiteral("2014-03-05 - X-ray.pdf"), QStringLiteral("2014-03-05 - X-ray1"),
                              QStringLiteral("2014-03-05 - X-ray2")}));
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("2014-03-05 - X-ray.pdf"))), QByteArray("the user's own file"));
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("2014-03-05 - X-ray (2).pdf"))), QByteArray("first"));
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("2014-03-05 - X-ray (3).pdf"))), QByteArray("second"));
        QCOMPARE(contentOf(folder.filePath(QStringLiteral("2014-03-05 - X-ray2"))), QByteArray("fourth"));
    }

    void maliciousNamesStayInsideTheFolder()
    {
        // The chosen folder lies one level down, so that the level above it can be checked as
        // well.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("chosen")));
        const QString folder = root.filePath(QStringLiteral("chosen"));
        MemorySource source;
        source.investigations
            << makeInvestigation(1, QStringLiteral("../../up"), {makeFile(QStringLiteral("x./../../evil"), "a")})
            << makeInvestigation(2, QStringLiteral("..\\side"), {makeFile(QStringLiteral("a.b\\..\\y"), "b")});
        auto listener = std::make_shared<RecordingListener>();
        InvestigationsDownloadRunnable(InvestigationSearch(), folder, listener, source.source()).run();
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=0 failed=0")});
        // Slashes and backslashes are dropped and the dots stay, so ../../up becomes ....up. The
        // extension is what follows the last dot of the stored name, without its separators:
        // x./../../evil gives evil.
        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("2014-03-05 - ....up.evil"),
                                               QStringLiteral("2014-03-05 - ..side.y")}));
        // A file that climbed out of the folder by one level would show up here beside it.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("chosen")});
    }

    void aFailedWriteIsReportedOnceAndTheDownloadGoesOn()
    {
        // A folder below a plain file can never be made, not even by root.
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MemorySource source = numbered(3);
        auto listener = std::make_shared<RecordingListener>();
        InvestigationsDownloadRunnable(InvestigationSearch(), root.filePath(QStringLiteral("file/below")), listener,
                                       source.source())
            .run();
        // Progress counts investigations dealt with, so it reaches 100 although nothing could be
        // written.
        QCOMPARE(listener->percents, (QList<int>{33, 66, 100}));
        // Three writes fail but firstFileFailed is called once; the number of failures comes with
        // the final report.
        QCOMPARE(listener->reports,
                 (QStringList{QStringLiteral("file failed"), QStringLiteral("finished stopped=0 failed=3")}));
    }

    void theMainComputerRoadReadsThroughTheDataAccess()
    {
        DaoFixture::useEnglishTexts();
        DaoFixture::Database database;
        // The investigations saved below refer to patient 51 and visit 61, so these rows go in
        // first.
        database.execute(QStringLiteral("INSERT INTO patient (patient_id, name, gender) VALUES (51, 'P', 'Male')"));
        database.execute(QStringLiteral("INSERT INTO patient_visit (patient_visit_id, patient_id) VALUES (61, 51)"));
        for (const QString& name : {QStringLiteral("X-ray"), QStringLiteral("CT: head/neck")}) {
            auto investigation = makeInvestigation(0, name, {makeFile(QStringLiteral("a.jpg"), "A"),
                                                             makeFile(QStringLiteral("b.png"), "B")});
            // The id set by makeInvestigation is cleared, because these records are new to the
            // database.
            investigation->investigationId.reset();
            investigation->patientId = 51;
            investigation->patientVisitId = 61;
            InvestigationDAO::instance()->save(*investigation);
        }
        // Set before the runnable is made, which gets no Source here and so uses its default way
        // of reading.
        ApplicationState::standaloneMode(true);
        QTemporaryDir folder;
        InvestigationSearch search;
        search.patientId = 51;
        auto listener = std::make_shared<RecordingListener>();
        // On a worker thread, as the program runs it: that thread opens its
        // own connection.
        InvestigationsDownloadRunnable runnable(search, folder.path(), listener);
        std::thread worker([&] { runnable.run(); });
        // The listener has no lock of its own; joining the thread first makes its records readable
        // here.
        worker.join();
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=0 failed=0")});
        // The files are numbered in the order the investigation holds them.
        const QStringList names = filesIn(folder.path());
        QCOMPARE(names.size(), 4);
        // The colon and the slash are gone from the first name. Both bases are checked in the same
        // way, each with its own two files.
        for (const QString& base : {QStringLiteral("2014-03-05 - CT headneck"), QStringLiteral("2014-03-05 - X-ray")}) {
            QStringList numbers;
            for (const QString& name : names) {
                if (!name.startsWith(base))
                    continue;
                // The character straight after the base is the file's number. The names are
                // sorted, so 1 has to come before 2, and a missing or extra file would change the
                // list.
                numbers << name.mid(base.size(), 1);
                QCOMPARE(contentOf(folder.filePath(name)), QByteArray(name.endsWith(QStringLiteral(".jpg")) ? "A" : "B"));
            }
            QCOMPARE(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        }
    }

    // The end of the process does not wait for the rest of a download: the
    // investigation being read is finished and no other is started. Near
    // the end: the end closes the logging, and its stop holds for good.
    void theEndOfTheProcessStopsARunningDownload()
    {
        QTemporaryDir folder;
        // With 20 milliseconds per read, 200 investigations take about four seconds, so the end
        // arrives well before the download is through.
        MemorySource source = numbered(200);
        QSemaphore underWay;
        source.beforeRead = [&underWay](int position) {
            // The second read shows that one investigation is already behind it, so the download
            // is truly running when the test goes on.
            if (position == 1)
                underWay.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        };
        auto listener = std::make_shared<RecordingListener>();
        auto runnable = std::make_shared<InvestigationsDownloadRunnable>(InvestigationSearch(), folder.path(), listener,
                                                                         source.source());
        // The task holds a share of the runnable, which keeps it alive for as long as the pool
        // needs it.
        ApplicationUtilities::executorService().start([runnable] { runnable->run(); });
        // The wait is limited to ten seconds, so a download that never starts fails the test
        // instead of hanging it.
        QVERIFY(underWay.tryAcquire(1, 10000));
        ApplicationUtilities::endBackgroundWork();
        // The count of reads is a plain int written by the worker. Reading it here relies on the
        // worker being through once endBackgroundWork() has returned.
        QVERIFY2(source.reads < 10, qPrintable(QString::number(source.reads)));
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=1 failed=0")});
        // As many files as reads: the investigation in hand was written and not dropped halfway.
        QCOMPARE(filesIn(folder.path()).size(), source.reads);
    }

    // A download that a worker took from the pool just before the end of
    // the process cleared the queue, and that begins only after the running
    // ones were stopped, reads nothing: not even the ids, which on a client
    // computer could wait for the main computer's answer.
    void aDownloadTakenAsTheProcessEndsStopsBeforeItBegins()
    {
        QTemporaryDir folder;
        MemorySource source = numbered(5);
        int idReads = 0;
        InvestigationsDownloadRunnable::Source counted = source.source();
        // The earlier callback is copied into the lambda before the assignment replaces it.
        // Calling counted.ids from inside would call the lambda itself without end.
        counted.ids = [&idReads, ids = counted.ids](const InvestigationSearch& search) {
            ++idReads;
            return ids(search);
        };
        auto listener = std::make_shared<RecordingListener>();
        auto runnable = std::make_shared<InvestigationsDownloadRunnable>(InvestigationSearch(), folder.path(), listener,
                                                                         counted);
        QThreadPool& pool = ApplicationUtilities::executorService();
        // The two semaphores force the order: the worker reports that it holds the task, the test
        // stops everything, and then the worker may begin.
        QSemaphore taken;
        QSemaphore begin;
        pool.start([runnable, &taken, &begin] {
            taken.release();
            begin.acquire();
            runnable->run();
        });
        QVERIFY(taken.tryAcquire(1, 10000));
        // As the end of the process does, while the worker holds the task.
        pool.clear();
        // Clearing the pool removes waiting tasks but not the one a worker holds. The stop
        // therefore has to reach a runnable whose run() has not been called yet.
        InvestigationsDownloadRunnable::stopAll();
        begin.release();
        // The worker must be done before its counters are read and before the semaphores it refers
        // to go out of scope.
        QVERIFY(pool.waitForDone(60000));
        QCOMPARE(idReads, 0);
        QCOMPARE(source.reads, 0);
        // The listener still gets its final report, so whoever waits for the end of the download
        // is told.
        QCOMPARE(listener->reports, QStringList{QStringLiteral("finished stopped=1 failed=0")});
        QVERIFY(filesIn(folder.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(InvestigationDownloadTest)
#include "tst_investigation_download.moc"
