/*
 * Tests a countdown in whole seconds whose tick length is read from the shared timings. The tests
 * shorten the tick to a few milliseconds before they start it, then read seconds() on each
 * secondsChanged signal or count the signals.
 */
#include "account/loginretrycountdown.h"
#include "common/timings.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

class TestLoginRetryCountdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsDownOnceASecondToZero()
    {
        // Declared before the countdown, the guard also outlives it, because locals are destroyed
        // in reverse order.
        test::ScopedTimings restore;
        timings().countdownTick = 20ms;
        LoginRetryCountdown countdown;
        QList<int> seen;
        // Connected before the start, because start() itself reports the full value: a count from
        // 7 gives eight signals, 7 down to 0.
        connect(&countdown, &LoginRetryCountdown::secondsChanged, this,
                [&] { seen.append(countdown.seconds()); });
        countdown.start(7);
        QTRY_COMPARE_WITH_TIMEOUT(countdown.seconds(), 0, 2000);
        QCOMPARE(seen, (QList<int>{7, 6, 5, 4, 3, 2, 1, 0}));
        // Stopped at 0: no further ticks.
        QTest::qWait(100);
        QCOMPARE(seen.size(), 8);
    }

    void restartReplacesTheRunningCountdown()
    {
        test::ScopedTimings restore;
        timings().countdownTick = 40ms;
        LoginRetryCountdown countdown;
        countdown.start(2);
        countdown.start(5);
        QCOMPARE(countdown.seconds(), 5);
        // Listening begins after both starts, so the first value seen is 4, the first tick after
        // 5.
        QList<int> seen;
        connect(&countdown, &LoginRetryCountdown::secondsChanged, this,
                [&] { seen.append(countdown.seconds()); });
        QTRY_COMPARE_WITH_TIMEOUT(countdown.seconds(), 0, 2000);
        // One timer only: each value once, in order.
        QCOMPARE(seen, (QList<int>{4, 3, 2, 1, 0}));
    }

    void cancelStopsAndClears()
    {
        test::ScopedTimings restore;
        timings().countdownTick = 20ms;
        LoginRetryCountdown countdown;
        countdown.start(5);
        countdown.cancel();
        QCOMPARE(countdown.seconds(), 0);
        // The spy is attached after cancel(), so it counts only late ticks; 100 ms would leave
        // room for about five.
        QSignalSpy changes(&countdown, &LoginRetryCountdown::secondsChanged);
        QTest::qWait(100);
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoginRetryCountdown)
#include "tst_loginretrycountdown.moc"
