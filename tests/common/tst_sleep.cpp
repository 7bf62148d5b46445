/*
 * Measures that a sleeping coroutine does not resume before the requested time has passed, in
 * three rounds for each length.
 */
#include "common/sleep.h"
#include "taskwait.h"

#include <QElapsedTimer>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;

class TestSleep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverWakesEarly_data();
    void neverWakesEarly();
};

void TestSleep::neverWakesEarly_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("nothing") << 0;
    // Elapsed time is above -50 in any case, so this row checks that a negative length still ends
    // the wait.
    QTest::newRow("negative") << -50;
    QTest::newRow("pacing interval") << 30;
    // Long enough that a coarse timer's 5% slack would show.
    QTest::newRow("login minimum") << 400;
}

void TestSleep::neverWakesEarly()
{
    QFETCH(int, ms);
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        // The clock starts before the coroutine is created, so the measured time covers the whole
        // sleep.
        clock.start();
        kavnir::test::waitForTask(kavnir::sleepAtLeast(std::chrono::milliseconds(ms)));
        QVERIFY2(clock.elapsed() >= ms, qPrintable(QString::number(clock.elapsed())));
    }
}

QTEST_GUILESS_MAIN(TestSleep)
#include "tst_sleep.moc"
