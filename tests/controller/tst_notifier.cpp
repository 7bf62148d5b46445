/*
 * Drives a Notifier under a running event loop and checks how long its two kinds of notice stay
 * listed. Toasts leave their list on timers of their own. A timed message leaves once its time has
 * run after being reported shown, when it is closed by id, or when nobody reports it shown, and
 * the coroutine waiting on it then goes on. The tests find a message by the id read from the list
 * model and count completions through a shared integer, so a second completion would show. Tests
 * that change the global timings do so before they build the Notifier.
 */
#include "common/timings.h"
#include "controller/notifier.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// The bar separates lines: the notifier has to turn this into a list of two entries, without the
// bar.
const QString twoLines = u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs;

// The text and the counter are taken by value because the coroutine lives on after the call that
// started it; references could dangle once it suspends. The count goes up only after the co_await
// returns, so it stays 0 while the message is open.
QCoro::Task<void> countCompletion(Notifier *notifier, QString text,
                                  std::chrono::milliseconds duration,
                                  std::shared_ptr<int> completions)
{
    co_await notifier->showTimedMessage(text, duration, u"Message"_qs);
    ++*completions;
}

} // namespace

class TestNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toastSplitsLinesAndStaysItsTime_data();
    void toastSplitsLinesAndStaysItsTime();
    void toastsLeaveOnTheirOwnTimers();
    void timedMessageWaitsUntilFirstShown();
    void timedMessageClosedEarlyCompletesOnce();
    void timedMessageNobodyDrawsStillEnds();
};

void TestNotifier::toastSplitsLinesAndStaysItsTime_data()
{
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<int>("expectedMs");
    // -1 selects the overload call without time and border, and the invalid colour makes the test
    // expect the default border. The 150 has to match the toastDefault set in the test.
    QTest::newRow("default time and border") << -1 << QColor() << 150;
    // 300 is twice the default, so a toast that ignored its own time would leave too early for the
    // elapsed check.
    QTest::newRow("own time and border") << 300 << QColor(u"#FFB84D"_qs) << 300;
}

void TestNotifier::toastSplitsLinesAndStaysItsTime()
{
    QFETCH(int, durationMs);
    QFETCH(QColor, border);
    QFETCH(int, expectedMs);
    test::ScopedTimings scoped;
    timings().toastDefault = 150ms;
    Notifier notifier;

    // Started before the toast is made, so the measured time cannot come out shorter than the
    // toast's stay.
    QElapsedTimer shown;
    shown.start();
    if (durationMs < 0)
        notifier.showToast(twoLines);
    else
        notifier.showToast(twoLines, std::chrono::milliseconds(durationMs), border);

    QCOMPARE(notifier.toasts()->rowCount(), 1);
    const Notification toast = notifier.toasts()->entries().constFirst();
    QCOMPARE(toast.lines, (QStringList{u"남은 시간이 없습니다."_qs, u"충전 후 이용해 주세요."_qs}));
    QCOMPARE(toast.borderColor, border.isValid() ? border : QColor(u"#3B4248"_qs));

    QTRY_COMPARE_WITH_TIMEOUT(notifier.toasts()->rowCount(), 0, 5000);
    // Only the lower bound is tight. A busy machine may remove the toast late, which the 5 s limit
    // above allows for.
    QVERIFY(shown.elapsed() >= expectedMs);
}

void TestNotifier::toastsLeaveOnTheirOwnTimers()
{
    test::ScopedTimings scoped;
    timings().toastDefault = 300ms;
    Notifier notifier;
    NotificationListModel *toasts = notifier.toasts();

    notifier.showToast(u"첫 번째"_qs);
    // The gap puts the first toast's end at about 300 ms and the second's at about 400 ms, which
    // leaves some 100 ms with exactly one listed.
    QTest::qWait(100);
    notifier.showToast(u"두 번째"_qs);
    QCOMPARE(toasts->rowCount(), 2);

    // The first goes when its own time is up; the second stays for its own.
    QTRY_COMPARE_WITH_TIMEOUT(toasts->rowCount(), 1, 5000);
    QCOMPARE(toasts->entries().constFirst().lines, QStringList{u"두 번째"_qs});
    QTRY_COMPARE_WITH_TIMEOUT(toasts->rowCount(), 0, 5000);
}

void TestNotifier::timedMessageWaitsUntilFirstShown()
{
    Notifier notifier;
    auto completions = std::make_shared<int>(0);
    auto task = countCompletion(&notifier, twoLines, 50ms, completions);
    // A QCoro task runs at once up to its first suspension, so the message is already listed when
    // the call returns.
    QCOMPARE(notifier.timedMessages()->rowCount(), 1);
    QCOMPARE(notifier.timedMessages()->entries().constFirst().lines.size(), 2);

    // Its time counts from when it is first on screen.
    QTest::qWait(150);
    // 150 ms is three times the message's 50 ms, so a clock started at creation would have removed
    // it by now.
    QCOMPARE(notifier.timedMessages()->rowCount(), 1);
    const int id = notifier.timedMessages()->entries().constFirst().id;
    notifier.timedMessageShown(id);
    test::waitForTask(std::move(task));
    QCOMPARE(*completions, 1);
    QCOMPARE(notifier.timedMessages()->rowCount(), 0);
}

void TestNotifier::timedMessageClosedEarlyCompletesOnce()
{
    Notifier notifier;
    auto firstCompletions = std::make_shared<int>(0);
    auto secondCompletions = std::make_shared<int>(0);

    // 150 ms leaves the first message's own timer still to run when it is closed by hand just
    // below.
    auto first = countCompletion(&notifier, twoLines, 150ms, firstCompletions);
    const int firstId = notifier.timedMessages()->entries().constFirst().id;
    notifier.timedMessageShown(firstId);

    // A click outside closes it before its time.
    notifier.closeTimedMessage(firstId);
    test::waitForTask(std::move(first));
    QCOMPARE(*firstCompletions, 1);

    // When its time is up later, nothing else is closed and nothing completes again.
    auto second = countCompletion(&notifier, twoLines, 10s, secondCompletions);
    const int secondId = notifier.timedMessages()->entries().constFirst().id;
    notifier.timedMessageShown(secondId);
    // The first id is no longer listed. Reporting or closing it again must not reach the second
    // message, which now holds the first place in the list.
    notifier.timedMessageShown(firstId);
    notifier.closeTimedMessage(firstId);
    // Longer than the first message's 150 ms, so a timer left over from it would have fired by the
    // checks.
    QTest::qWait(300);
    QCOMPARE(*firstCompletions, 1);
    QCOMPARE(*secondCompletions, 0);
    QCOMPARE(notifier.timedMessages()->rowCount(), 1);

    notifier.closeTimedMessage(secondId);
    test::waitForTask(std::move(second));
    QCOMPARE(*secondCompletions, 1);
}

void TestNotifier::timedMessageNobodyDrawsStillEnds()
{
    test::ScopedTimings scoped;
    timings().timedMessageShowGrace = 100ms;
    Notifier notifier;
    auto completions = std::make_shared<int>(0);
    auto task = countCompletion(&notifier, twoLines, 50ms, completions);

    // No window ever reports it shown: its waiter still goes on, and it leaves the list.
    QTest::qWait(60);
    // 60 ms is past the message's 50 ms but short of the 100 ms grace: an unreported message does
    // not end on its duration alone.
    QCOMPARE(*completions, 0);
    QTRY_COMPARE_WITH_TIMEOUT(*completions, 1, 3000);
    QCOMPARE(notifier.timedMessages()->rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
