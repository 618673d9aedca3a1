/*
 * Checks FailureBackoff on its own, without a service: the pause grows with consecutive failures,
 * a success clears it, and a stop callback cuts it short.
 */
#include "webservice/client/FailureBackoff.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

using std::chrono::milliseconds;

class TestFailureBackoff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void thePauseGrowsAfterTheFirstFailuresUpToTheLimit()
    {
        FailureBackoff backoff(nullptr, milliseconds(1), milliseconds(8), 3);
        QList<qint64> pauses;
        for (int failure = 0; failure < 8; ++failure) {
            pauses << backoff.nextPause().count();
            backoff.failed();
        }
        // Each pause is read before the next failure is counted, so the fourth entry belongs to
        // three failures: 1 ms, then doubled up to the 8 ms limit.
        QCOMPARE(pauses, (QList<qint64>{0, 0, 0, 1, 2, 4, 8, 8}));
        backoff.succeeded();
        QCOMPARE(backoff.nextPause().count(), qint64(0));
        QCOMPARE(backoff.consecutiveFailures(), 0);
    }

    void aStopEndsThePauseEarly()
    {
        std::atomic<bool> stopped{false};
        FailureBackoff backoff([&stopped] { return stopped.load(); }, milliseconds(60000), milliseconds(60000), 0);
        std::thread stopper([&stopped] {
            std::this_thread::sleep_for(milliseconds(100));
            stopped.store(true);
        });
        QElapsedTimer waited;
        waited.start();
        // With no free failures this call itself pauses, for up to a minute unless the callback
        // reports the stop.
        backoff.failed();
        stopper.join();
        QVERIFY(waited.elapsed() < 2000);
    }
};

QTEST_GUILESS_MAIN(TestFailureBackoff)
#include "tst_failure_backoff.moc"
