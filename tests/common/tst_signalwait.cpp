/*
 * Exercises a coroutine wait that ends on the first of several signals or at a time limit. One
 * test lets a signal win, one lets the limit win, and the last makes the two race and then signals
 * again, to show that a finished wait is not resumed twice.
 */
#include "common/signalwait.h"
#include "taskwait.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

class Beacon : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void flashed();
    void dimmed();
};

class TestSignalWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsEarlyOnAnyOfTheSignals_data();
    void endsEarlyOnAnyOfTheSignals();
    void endsAtTheLimitWithoutASignal();
    void signalsAfterTheWaitAreHarmless();
};

void TestSignalWait::endsEarlyOnAnyOfTheSignals_data()
{
    QTest::addColumn<bool>("dim");
    QTest::newRow("first signal") << false;
    QTest::newRow("second signal") << true;
}

void TestSignalWait::endsEarlyOnAnyOfTheSignals()
{
    QFETCH(bool, dim);
    Beacon beacon;
    QTimer::singleShot(20ms, &beacon, [&beacon, dim] {
        if (dim) {
            Q_EMIT beacon.dimmed();
        } else {
            Q_EMIT beacon.flashed();
        }
    });
    QElapsedTimer elapsed;
    elapsed.start();
    kavnir::test::waitForTask(
        kavnir::waitForAnySignal(&beacon, 5000ms, &Beacon::flashed, &Beacon::dimmed));
    // The signal comes after 20 ms and the limit is 5000 ms, so ending below 4000 ms means the
    // signal ended the wait.
    QVERIFY(elapsed.elapsed() < 4000);
}

void TestSignalWait::endsAtTheLimitWithoutASignal()
{
    Beacon beacon;
    QElapsedTimer elapsed;
    elapsed.start();
    kavnir::test::waitForTask(kavnir::waitForAnySignal(&beacon, 50ms, &Beacon::flashed));
    // A coarse Qt timer may fire 5% early, which is 2.5 ms of 50, so the bound sits a little below
    // the limit.
    QVERIFY(elapsed.elapsed() >= 45);
}

void TestSignalWait::signalsAfterTheWaitAreHarmless()
{
    Beacon beacon;
    int resumed = 0;
    // Sender and counter are parameters because a coroutine keeps those in its own frame, while
    // lambda captures would stay in the closure object.
    const auto countedWait = [](Beacon *sender, int *count) -> QCoro::Task<> {
        co_await kavnir::waitForAnySignal(sender, 1ms, &Beacon::flashed);
        ++*count;
    };
    for (int round = 1; round <= 20; ++round) {
        // The signal is due in the same turn as the limit; whichever comes first ends the
        // wait, and the other must not reach the finished wait.
        QMetaObject::invokeMethod(&beacon, &Beacon::flashed, Qt::QueuedConnection);
        kavnir::test::waitForTask(countedWait(&beacon, &resumed));
        Q_EMIT beacon.flashed();
        QCoreApplication::processEvents();
        // A lower count would mean a wait that did not resume, a higher one a wait that resumed
        // twice.
        QCOMPARE(resumed, round);
    }
}

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_signalwait.moc"
