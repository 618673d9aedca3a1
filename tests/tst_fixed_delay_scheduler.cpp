/*
 * Checks that FixedDelayScheduler measures each delay from the end of the previous run, survives a
 * task that throws and shuts down cleanly. Most tests drive it with a ManualClock, so hours pass
 * without real waiting; the last one uses the steady clock. The scheduler runs its task on another
 * thread, so a test waits for the scheduler's next sleep before it advances the clock or reads
 * results.
 */
#include "ManualClock.h"

#include "operation/FixedDelayScheduler.h"
#include "utility/Logging.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

class FixedDelaySchedulerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_logFolder;

private slots:
    void initTestCase()
    {
        QVERIFY(m_logFolder.isValid());
        Logging::initialize(Logging::Options{m_logFolder.filePath(QStringLiteral("logs.log")), 4 * 1024 * 1024, false});
    }

    // The first run comes after the first delay, each later one the delay
    // between runs after the end of the run before, however long it took.
    void runsTimedFromTheEndOfTheRunBefore()
    {
        // The task captures these locals by reference, so they are declared before the scheduler
        // and outlive it, also when a failed check returns early.
        auto clock = std::make_shared<ManualClock>();
        std::atomic<int> runs{0};
        QList<std::chrono::milliseconds> starts;
        std::mutex startsMutex;
        FixedDelayScheduler scheduler(clock, 2min, 60min, [&] {
            {
                std::lock_guard<std::mutex> lock(startsMutex);
                starts.append(std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() -
                                                                                    SchedulerClock::TimePoint()));
            }
            clock->advance(10min); // a run that takes ten minutes
            ++runs;
        });

        QVERIFY(clock->waitForSleeps(1));
        clock->advance(2min - 1ms);
        QCOMPARE(runs.load(), 0);
        clock->advance(1ms);
        // The second sleep begins only after the first run has ended, so the run count is settled
        // here.
        QVERIFY(clock->waitForSleeps(2));
        QCOMPARE(runs.load(), 1);
        clock->advance(59min);
        QCOMPARE(runs.load(), 1);
        clock->advance(1min);
        QVERIFY(clock->waitForSleeps(3));
        QCOMPARE(runs.load(), 2);

        // The first run starts at 2 min and ends at 12, which gives 12 + 60 = 72; the second ends
        // at 82, which gives 142.
        QCOMPARE(clock->deadlines(), (QList<std::chrono::milliseconds>{2min, 72min, 142min}));
        std::lock_guard<std::mutex> lock(startsMutex);
        QCOMPARE(starts, (QList<std::chrono::milliseconds>{2min, 72min}));
    }

    // A task that throws does not end the schedule.
    void aFailingRunLeavesTheScheduleGoing()
    {
        auto clock = std::make_shared<ManualClock>();
        std::atomic<int> runs{0};
        FixedDelayScheduler scheduler(clock, 1ms, 1ms, [&] {
            ++runs;
            throw std::runtime_error("a run that fails");
        });
        QVERIFY(clock->waitForSleeps(1));
        clock->advance(1ms);
        QVERIFY(clock->waitForSleeps(2));
        clock->advance(1ms);
        QVERIFY(clock->waitForSleeps(3));
        QCOMPARE(runs.load(), 2);
    }

    // Destroying the scheduler stops a pending wait at once and waits for a
    // run in progress; no run starts afterwards.
    void destructionWaitsForTheRunInProgress()
    {
        auto clock = std::make_shared<ManualClock>();
        std::atomic<bool> running{false};
        std::atomic<bool> finished{false};
        std::atomic<int> runs{0};
        {
            FixedDelayScheduler scheduler(clock, 1min, 1min, [&] {
                ++runs;
                running = true;
                std::this_thread::sleep_for(200ms);
                finished = true;
            });
            QVERIFY(clock->waitForSleeps(1));
            clock->advance(1min);
            // Waits until the task has really begun, so that the end of the block destroys the
            // scheduler during the task's 200 ms sleep.
            QTRY_VERIFY(running.load());
        }
        QVERIFY(finished.load());
        clock->advance(1h);
        QCOMPARE(runs.load(), 1);
    }

    void destructionEndsAPendingWait()
    {
        const auto began = std::chrono::steady_clock::now();
        std::atomic<int> runs{0};
        {
            FixedDelayScheduler scheduler(SchedulerClock::steady(), 1h, 1h, [&] { ++runs; });
            // Gives the scheduler's thread time to enter its one-hour wait, which the destructor
            // must then break off.
            std::this_thread::sleep_for(20ms);
        }
        QVERIFY(std::chrono::steady_clock::now() - began < 5s);
        QCOMPARE(runs.load(), 0);
    }
};

QTEST_GUILESS_MAIN(FixedDelaySchedulerTest)
#include "tst_fixed_delay_scheduler.moc"
