/*
 * Checks how a session clock becomes minutes, and how those minutes become the texts on the
 * account card and in the lobby. computeRemainingTime turns a running flag, an elapsed time and
 * two minute counts into a RemainingTimeView, and the text functions take just that view. The two
 * steps are tested apart: accountTexts fills a view by hand, while parkedSeatTexts starts from a
 * computed one. formatBilledTime stands alone and works on whole seconds.
 */
#include "ui/remainingtimeview.h"

#include <QTest>

using namespace kavnir;

namespace {

// Elapsed time is given in microseconds; the rows below are built from these two units.
constexpr qint64 minute = 60'000'000;
constexpr qint64 second = 1'000'000;

} // namespace

class TestRemainingTimeView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void computeRemainingTime_data();
    void computeRemainingTime();
    void accountTexts_data();
    void accountTexts();
    void parkedSeatTexts_data();
    void parkedSeatTexts();
    void formatBilledTime_data();
    void formatBilledTime();
};

void TestRemainingTimeView::computeRemainingTime_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("atStart");
    QTest::addColumn<int>("atReset");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<int>("elapsedMinutes");
    QTest::addColumn<int>("remaining");

    // A running clock counts down from atStart, so the 99 in atReset must not show up. 59 seconds
    // are 0 full minutes, and all 30 remain.
    QTest::newRow("first minute") << true << 59 * second << 30 << 99 << false << 0 << 30;
    QTest::newRow("9:59 counts 9 minutes")
        << true << 9 * minute + 59 * second << 30 << 99 << false << 9 << 21;
    QTest::newRow("exactly 10 minutes is stale")
        << true << 10 * minute << 30 << 99 << true << 10 << 20;
    // One microsecond below the limit is still 9 minutes and not stale, so exactly 10 minutes is
    // the first stale value.
    QTest::newRow("just under 10 minutes")
        << true << 10 * minute - 1 << 30 << 99 << false << 9 << 21;
    // A stopped clock ignores both the 5 minutes elapsed and the 30 in atStart: 0 used, 42 left
    // from atReset.
    QTest::newRow("stopped shows the reset count")
        << false << 5 * minute << 30 << 42 << false << 0 << 42;
    QTest::newRow("negative reset count is 0") << false << qint64(0) << 30 << -3 << false << 0 << 0;
    // The remaining time never drops below 0, but the 2 minutes elapsed are still reported.
    QTest::newRow("negative start count is 0") << true << 2 * minute << -5 << 10 << false << 2 << 0;
    QTest::newRow("elapsed beyond the base stops at 0")
        << true << 8 * minute << 5 << 5 << false << 8 << 0;
    // A negative elapsed time must not add minutes: 12 stay 12 and do not become 15.
    QTest::newRow("negative elapsed counts as 0")
        << true << -3 * minute << 12 << 0 << false << 0 << 12;
}

void TestRemainingTimeView::computeRemainingTime()
{
    QFETCH(bool, running);
    QFETCH(qint64, elapsed);
    QFETCH(int, atStart);
    QFETCH(int, atReset);
    const RemainingTimeView view =
        kavnir::computeRemainingTime({running, elapsed, atStart, atReset});
    QCOMPARE(view.clockRunning, running);
    QTEST(view.clockStale, "stale");
    QTEST(view.elapsedMinutes, "elapsedMinutes");
    QTEST(view.remainingMinutes, "remaining");
}

void TestRemainingTimeView::accountTexts_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<int>("elapsedMinutes");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("elapsedText");
    QTest::addColumn<QString>("remainingText");
    QTest::addColumn<bool>("attention");
    QTest::addColumn<QString>("lobbyText");

    QTest::newRow("not running") << false << false << 0 << 42 << u"0분"_qs << u"42분"_qs << false
                                 << u"42 MIN"_qs;
    QTest::newRow("under a minute")
        << true << false << 0 << 30 << u"약 1분 미만"_qs << u"30분"_qs << false << u"30 MIN"_qs;
    QTest::newRow("some minutes") << true << false << 3 << 27 << u"3분"_qs << u"27분"_qs << false
                                  << u"27 MIN"_qs;
    // A stale clock hides its numbers everywhere and asks for attention, even with 20 minutes
    // left.
    QTest::newRow("stale") << true << true << 10 << 20 << u"??"_qs << u"??"_qs << true << u"??"_qs;
    // The limit belongs to the amber side: 10 needs attention, 11 in the next row does not.
    QTest::newRow("exactly 10 left is amber")
        << true << false << 1 << 10 << u"1분"_qs << u"10분"_qs << true << u"10 MIN"_qs;
    QTest::newRow("11 left is accent")
        << true << false << 1 << 11 << u"1분"_qs << u"11분"_qs << false << u"11 MIN"_qs;
}

void TestRemainingTimeView::accountTexts()
{
    QFETCH(bool, running);
    QFETCH(bool, stale);
    QFETCH(int, elapsedMinutes);
    QFETCH(int, remaining);
    // Set by hand, so a row does not depend on the arithmetic of computeRemainingTime.
    RemainingTimeView view;
    view.clockRunning = running;
    view.clockStale = stale;
    view.elapsedMinutes = elapsedMinutes;
    view.remainingMinutes = remaining;
    QTEST(accountElapsedText(view), "elapsedText");
    QTEST(accountRemainingText(view), "remainingText");
    QTEST(remainingTimeNeedsAttention(view), "attention");
    QTEST(lobbyTimeLeftText(view), "lobbyText");
}

// With no clock here the card tells whether a kept seat uses the time elsewhere.
void TestRemainingTimeView::parkedSeatTexts_data()
{
    QTest::addColumn<bool>("parked");
    QTest::addColumn<QString>("elapsedText");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("remainingText");
    QTest::newRow("before a connection")
        << false << u"0분"_qs << u"아직 접속 전입니다."_qs << u"577분"_qs;
    QTest::newRow("a kept seat runs elsewhere")
        << true << u"보존 중"_qs << u"보존 중인 원격 PC에서 이용시간이 계속 차감되고 있습니다."_qs
        << u"577분"_qs;
}

void TestRemainingTimeView::parkedSeatTexts()
{
    QFETCH(bool, parked);
    // The clock is stopped, so 577 comes from atReset. parkedSeatRunning is not among the inputs
    // and is set on the finished view; it changes the elapsed text and the note but leaves the 577
    // minutes alone.
    RemainingTimeView view = kavnir::computeRemainingTime({false, 0, 0, 577});
    view.parkedSeatRunning = parked;
    QTEST(accountElapsedText(view), "elapsedText");
    QTEST(accountClockNote(view), "note");
    QTEST(accountRemainingText(view), "remainingText");
}

void TestRemainingTimeView::formatBilledTime_data()
{
    QTest::addColumn<bool>("billing");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("not started, 0 s") << false << qint64(0) << u"아직 서버 과금 시작 전"_qs;
    // A single recognised second is enough to leave the "not started" text, even while billing is
    // false.
    QTest::newRow("not started but 1 s recognised") << false << qint64(1) << u"약 1분 미만"_qs;
    QTest::newRow("started, 0 s") << true << qint64(0) << u"약 1분 미만"_qs;
    QTest::newRow("59 s") << true << qint64(59) << u"약 1분 미만"_qs;
    QTest::newRow("60 s") << true << qint64(60) << u"1분 0초"_qs;
    QTest::newRow("125 s") << true << qint64(125) << u"2분 5초"_qs;
    // One more than a signed 32-bit integer can hold, so the seconds must stay 64 bits wide:
    // 35791394 * 60 = 2147483640, which leaves 8.
    QTest::newRow("largest recognised") << true << qint64(2147483648) << u"35791394분 8초"_qs;
}

void TestRemainingTimeView::formatBilledTime()
{
    QFETCH(bool, billing);
    QFETCH(qint64, seconds);
    QTEST(kavnir::formatBilledTime(billing, seconds), "text");
}

QTEST_GUILESS_MAIN(TestRemainingTimeView)
#include "tst_remainingtimeview.moc"
