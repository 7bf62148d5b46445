/*
 * Checks that the wall clock can be moved for tests: a shift shows in both of its readers, and a
 * reset brings it back to the system time.
 */
#include "common/clock.h"
#include "testenvironment.h"

#include <QTest>

using namespace std::chrono_literals;

class TestClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shiftMovesEveryReader();
    void resetReturnsToSystemTime();
};

void TestClock::shiftMovesEveryReader()
{
    kavnir::test::ScopedTimings restore;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    kavnir::shiftWallClock(24h);
    const qint64 shifted = kavnir::wallClockMsecsSinceEpoch();
    // The system time was read first, so the difference is at least 86,400,000 ms; five seconds
    // are left for a slow run.
    QVERIFY(shifted - before >= 24 * 3600 * 1000LL);
    QVERIFY(shifted - before < 24 * 3600 * 1000LL + 5000);
    QCOMPARE(kavnir::wallClockNow().toMSecsSinceEpoch() / 1000, shifted / 1000);
}

void TestClock::resetReturnsToSystemTime()
{
    kavnir::shiftWallClock(-48h);
    kavnir::resetWallClock();
    QVERIFY(qAbs(kavnir::wallClockMsecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()) < 5000);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
