/*
 * Checks how a heartbeat reply changes a ServiceSession and what follows from it: whether the
 * session has ended, whether billing started, whether the seat counts as alive, and how long a
 * start waits for billing. Most tests pass a JSON reply to applyHeartbeatReply and compare the
 * session and the returned effect; no service is involved. The billing wait runs with counted fake
 * checks and a shortened interval.
 */
#include "common/timings.h"
#include "seat/billingstart.h"
#include "seat/heartbeatreply.h"
#include "seat/seatheartbeat.h"
#include "service/serviceformaterror.h"
#include "testenvironment.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

using namespace kavnir;
using namespace std::chrono_literals;

namespace {

// A session in which the fields that a reply can clear or replace hold recognizable values, such
// as result code 3 and detail "EARLIER". A test can then tell a field left alone from one that was
// reset.
ServiceSession billingSession()
{
    ServiceSession session;
    session.sessionKey = u"0123abcd-0123-4567-89ab-0123456789ab"_qs;
    session.billing = true;
    session.billingSeen = true;
    session.viewerState = u"streaming"_qs;
    session.seatHealth = u"alive"_qs;
    session.canReopen = true;
    session.watchGrantId = u"watch-7"_qs;
    session.resultCode = 3;
    session.detailCode = u"EARLIER"_qs;
    return session;
}

// The counted billing-check heartbeat of a waiting test: billing appears at step n.
struct BillingAtStep
{
    int step = 0; // 0: never
    int made = 0;
    bool billing = false;
};

// One fake check. With step 3, made goes 1, 2, 3 and billing turns true on the third; the
// comparison with >= keeps it true afterwards. The state is held by pointer, so it must outlive
// the task.
QCoro::Task<> countStep(BillingAtStep *state)
{
    // Makes the check really suspend, so the wait is tested with a step that finishes later, not
    // immediately.
    co_await QCoro::sleepFor(1ms);
    ++state->made;
    state->billing = state->step != 0 && state->made >= state->step;
}

} // namespace

class TestHeartbeatReply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endingReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("seatHealth");
        QTest::addColumn<QString>("detailCode");
        // The result code is optional in the session; -1 lets a plain int column express an empty
        // one.
        QTest::addColumn<int>("resultCode"); // -1: none

        const QString moved = u"다른 컴퓨터로 원격 접속이 이전되었습니다."_qs;
        QTest::newRow("moved with ok false")
            << QJsonObject{{u"ok"_qs, false}, {u"moved"_qs, true}} << true << moved << u"moved"_qs
            << u"SESSION_OWNER_CHANGED"_qs << -1;
        // The code is enough by itself: the outcome is the same as with the moved flag.
        QTest::newRow("owner changed code alone")
            << QJsonObject{{u"ok"_qs, false}, {u"code"_qs, u"SESSION_OWNER_CHANGED"_qs}} << true
            << moved << u"moved"_qs << u"SESSION_OWNER_CHANGED"_qs << -1;
        QTest::newRow("moved wins over gone")
            << QJsonObject{{u"moved"_qs, true}, {u"gone"_qs, true}} << true << moved << u"moved"_qs
            << u"SESSION_OWNER_CHANGED"_qs << -1;
        // Without a code in the reply, SESSION_GONE is filled in; the next row shows that a given
        // code is kept instead.
        QTest::newRow("gone with ok false and no code")
            << QJsonObject{{u"ok"_qs, false}, {u"gone"_qs, true}} << true << u"세션종료"_qs
            << u"ended"_qs << u"SESSION_GONE"_qs << -1;
        QTest::newRow("gone keeps the reply's code")
            << QJsonObject{{u"gone"_qs, true}, {u"code"_qs, u"SEAT_RELEASED"_qs}} << true
            << u"세션종료"_qs << u"ended"_qs << u"SEAT_RELEASED"_qs << -1;
        // The number 1 is not JSON true, so the session goes on. As ok is false too, the earlier
        // detail and result codes stay.
        QTest::newRow("moved true only as JSON true")
            << QJsonObject{{u"ok"_qs, false}, {u"moved"_qs, 1}} << false << QString() << u"alive"_qs
            << u"EARLIER"_qs << 3;
        QTest::newRow("ended with its codes")
            << QJsonObject{{u"ok"_qs, true},
                           {u"ended"_qs, true},
                           {u"reason"_qs, u"관리자 종료"_qs},
                           {u"result_code"_qs, 7},
                           {u"detail_code"_qs, u"ADMIN_KICK"_qs}}
            << true << u"관리자 종료"_qs << u"ended"_qs << u"ADMIN_KICK"_qs << 7;
        // The text "true" does not count as ok. That blocks the ended flag and also leaves the old
        // codes in place, unlike the next row.
        QTest::newRow("ended is ignored when ok is not true")
            << QJsonObject{{u"ok"_qs, u"true"_qs}, {u"ended"_qs, true}} << false << QString()
            << u"alive"_qs << u"EARLIER"_qs << 3;
        // A real ok takes both codes from the reply, and codes it lacks become empty: "EARLIER"
        // and 3 are gone afterwards.
        QTest::newRow("ok without codes clears them")
            << QJsonObject{{u"ok"_qs, true}} << false << QString() << u"alive"_qs << QString()
            << -1;
    }

    void endingReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ended);
        QFETCH(QString, reason);
        QFETCH(QString, seatHealth);
        QFETCH(QString, detailCode);
        QFETCH(int, resultCode);
        ServiceSession session = billingSession();
        const HeartbeatReplyEffect effect = applyHeartbeatReply(session, reply);
        QCOMPARE(effect.answer.ended, ended);
        QCOMPARE(effect.answer.reason, reason);
        QCOMPARE(session.seatHealth, seatHealth);
        QCOMPARE(session.detailCode, detailCode);
        QCOMPARE(session.resultCode.value_or(-1), resultCode);
        // A session that ended locally bills no more and cannot be reopened.
        QCOMPARE(session.billing, !ended);
        QCOMPARE(session.canReopen, !ended);
        QCOMPARE(session.watchGrantId.isEmpty(), ended);
        // The stored end reservation is dropped exactly when the session ended; comparing the two
        // flags checks both directions.
        QCOMPARE(effect.endReservation == HeartbeatReplyEffect::EndReservationUpdate::clear, ended);
    }

    // The session starts out billing, so an expected true means that the reply did not switch it
    // off. A missing key and a null differ: the first leaves billing alone, the second clears it.
    void billingKey_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("billing");
        QTest::newRow("absent leaves it set") << QJsonObject{{u"ok"_qs, true}} << true;
        QTest::newRow("null clears it")
            << QJsonObject{{u"ok"_qs, true}, {u"billing"_qs, QJsonValue::Null}} << false;
        QTest::newRow("false clears it")
            << QJsonObject{{u"ok"_qs, true}, {u"billing"_qs, false}} << false;
        QTest::newRow("text 1 sets it") << QJsonObject{{u"billing"_qs, u"1"_qs}} << true;
        // A value that is present but not accepted as true clears billing; among texts, "1" is
        // accepted and "true" is not.
        QTest::newRow("text true does not") << QJsonObject{{u"billing"_qs, u"true"_qs}} << false;
    }

    void billingKey()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, billing);
        ServiceSession session = billingSession();
        applyHeartbeatReply(session, reply);
        QCOMPARE(session.billing, billing);
        // billingSeen remembers that billing was on at some time, so it stays set even where the
        // reply has just cleared billing.
        QVERIFY(session.billingSeen);
    }

    void firstBillingMarksTheStartOnce()
    {
        ServiceSession session;
        session.sessionKey = u"k"_qs;
        const QJsonObject billing{{u"ok"_qs, true}, {u"billing"_qs, true}};
        applyHeartbeatReply(session, billing);
        QVERIFY(session.billingSeen);
        QVERIFY(logBillingStartOnce(session, true));
        applyHeartbeatReply(session, billing);
        // Billing goes off and on again here. The second start must not be logged, because the
        // session has already logged one.
        applyHeartbeatReply(session, QJsonObject{{u"ok"_qs, true}, {u"billing"_qs, false}});
        applyHeartbeatReply(session, billing);
        QVERIFY(!logBillingStartOnce(session, true));
        QVERIFY(session.billingSeen);
    }

    void billingStartIsNotLoggedForAnEndedSession()
    {
        ServiceSession session;
        applyHeartbeatReply(session, QJsonObject{{u"ok"_qs, true}, {u"billing"_qs, true}});
        // A refused call must not use up the single log entry: the same session can still log its
        // start on the next line.
        QVERIFY(!logBillingStartOnce(session, false));
        QVERIFY(logBillingStartOnce(session, true));
    }

    // Each reply joins one malformed field with a valid change, billing off or ended. Had the
    // valid part been applied before the error, the session would show it.
    void malformedFieldsChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("paid park schema text") << QJsonObject{
            {u"ok"_qs, true}, {u"billing"_qs, false}, {u"paid_park_schema"_qs, u"x"_qs}};
        QTest::newRow("paid park hold text") << QJsonObject{
            {u"ok"_qs, true}, {u"billing"_qs, false}, {u"paid_park_hold_sec"_qs, u"60"_qs}};
        QTest::newRow("remaining minutes not a number") << QJsonObject{
            {u"ok"_qs, true}, {u"billing"_qs, false}, {u"remain_min"_qs, u"many"_qs}};
        QTest::newRow("result code an object") << QJsonObject{
            {u"ok"_qs, true}, {u"ended"_qs, true}, {u"result_code"_qs, QJsonObject{}}};
    }

    void malformedFieldsChangeNothing()
    {
        QFETCH(QJsonObject, reply);
        ServiceSession session = billingSession();
        // The exception has to come before the first write to the session, so a reply must be read
        // in full before any of it is applied.
        QVERIFY_THROWS_EXCEPTION(ServiceFormatError, applyHeartbeatReply(session, reply));
        QVERIFY(session.billing);
        QCOMPARE(session.seatHealth, u"alive"_qs);
        QCOMPARE(session.detailCode, u"EARLIER"_qs);
    }

    void malformedEndReservationIsLeftToItsReader()
    {
        ServiceSession session = billingSession();
        const HeartbeatReplyEffect effect =
            applyHeartbeatReply(session, QJsonObject{{u"ok"_qs, true},
                                                     {u"end_reservation"_qs, u"soon"_qs},
                                                     {u"remain_min"_qs, 42}});
        // Unlike the malformed fields above, the text "soon" raises nothing here. The effect only
        // says that the reservation needs parsing, and the rest of the reply, such as the 42
        // minutes, still counts.
        QCOMPARE(effect.endReservation, HeartbeatReplyEffect::EndReservationUpdate::parse);
        QCOMPARE(effect.answer.remainingMinutes, 42);
    }

    void fieldsInOrder()
    {
        ServiceSession session = billingSession();
        // Starts at 2 so that the reset to 0 by a null is visible.
        session.paidParkSchema = 2;
        // Needed for park_cleared to take effect; parkClearedNeedsReadySentAndALiveReply covers
        // the case without it.
        session.readySent = true;
        const HeartbeatReplyEffect effect =
            applyHeartbeatReply(session, QJsonObject{{u"ok"_qs, true},
                                                     {u"paid_park_schema"_qs, QJsonValue::Null},
                                                     {u"park_cleared"_qs, true},
                                                     {u"viewer_state"_qs, u" DETACHED "_qs},
                                                     {u"seat_health"_qs, QJsonValue::Null},
                                                     {u"can_reopen"_qs, 1},
                                                     {u"remain_min"_qs, u"17"_qs}});
        QCOMPARE(session.paidParkSchema, 0);
        QVERIFY(session.parkCleared);
        // The state is trimmed and put in lower case before it is compared, so " DETACHED " is
        // recognized.
        QCOMPARE(session.viewerState, u"detached"_qs);
        // A null health does not keep the old "alive" but falls back to "checking".
        QCOMPARE(session.seatHealth, u"checking"_qs);
        // The number 1 is not accepted as true, so the permission to reopen is withdrawn.
        QVERIFY(!session.canReopen);
        // Digits sent as text are read as a number, whereas the text "many" is rejected in
        // malformedFieldsChangeNothing.
        QCOMPARE(effect.answer.remainingMinutes, 17);
        // An unknown state becomes "connecting" rather than keeping "detached", and this works
        // without an ok key in the reply.
        applyHeartbeatReply(session, QJsonObject{{u"viewer_state"_qs, u"paused"_qs}});
        QCOMPARE(session.viewerState, u"connecting"_qs);
    }

    void parkClearedNeedsReadySentAndALiveReply()
    {
        ServiceSession session = billingSession();
        applyHeartbeatReply(session, QJsonObject{{u"ok"_qs, true}, {u"park_cleared"_qs, true}});
        QVERIFY(!session.parkCleared);
        session.readySent = true;
        // readySent is now set, so only the end of the session can keep parkCleared false.
        applyHeartbeatReply(
            session,
            QJsonObject{{u"ok"_qs, true}, {u"ended"_qs, true}, {u"park_cleared"_qs, true}});
        QVERIFY(!session.parkCleared);
    }

    void recognizedSeconds_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0ll;
        QTest::newRow("plain") << QJsonValue(95) << 95ll;
        // The cap is 2147483648, one more than a 32-bit int can hold, hence the qint64 column and
        // the ll literals: 3000000000 is cut down to it, while -5 is raised to 0.
        QTest::newRow("above the cap") << QJsonValue(3000000000.0) << 2147483648ll;
        QTest::newRow("negative") << QJsonValue(-5) << 0ll;
    }

    void recognizedSeconds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, seconds);
        QJsonObject reply{{u"ok"_qs, true}};
        // An undefined value stands for a reply without the key, so nothing is inserted in that
        // row.
        if (!value.isUndefined())
            reply.insert(u"recognized_sec"_qs, value);
        const auto result = timeCheckResultOf(reply, HeartbeatAnswer{});
        QVERIFY(result);
        QCOMPARE(result->recognizedSeconds, seconds);
    }

    void timeCheckNeedsOkOrGone()
    {
        // A reply with neither ok nor gone gives no result at all, which is different from a
        // result with zero seconds.
        QVERIFY(!timeCheckResultOf(QJsonObject{{u"ok"_qs, false}}, HeartbeatAnswer{}));
        // gone counts even though ok is missing, and the result then says ended, as the answer
        // passed in does.
        const auto gone = timeCheckResultOf(QJsonObject{{u"gone"_qs, true}},
                                            HeartbeatAnswer{true, u"세션종료"_qs, {}});
        QVERIFY(gone && gone->ended);
    }

    void seatAlive_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("health");
        QTest::addColumn<bool>("alive");
        QTest::newRow("alive") << true << u"alive"_qs << true;
        // Health is compared without outer spaces and regardless of case.
        QTest::newRow("padded upper case") << true << u" Alive "_qs << true;
        // A failed probe outweighs the health text, even if that text says alive.
        QTest::newRow("probe failed") << false << u"alive"_qs << false;
        QTest::newRow("stale") << true << u"heartbeat_stale"_qs << false;
    }

    void seatAlive()
    {
        QFETCH(bool, ok);
        QFETCH(QString, health);
        QFETCH(bool, alive);
        QCOMPARE(isSeatAlive(ok, health), alive);
    }

    void verdictAfterLastCheck_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("billing");
        QTest::addColumn<bool>("exitPending");
        // The verdict travels as an int, so the enum does not have to be known to Qt's meta-type
        // system.
        QTest::addColumn<int>("verdict");
        QTest::newRow("last check reports billing")
            << false << true << false << int(BillingVerdict::started);
        QTest::newRow("nothing") << false << false << false << int(BillingVerdict::unconfirmed);
        // A pending program exit keeps billing from counting as a start; the verdict is
        // unconfirmed, just as without billing.
        QTest::newRow("billing while program exit 1 is pending")
            << false << true << true << int(BillingVerdict::unconfirmed);
        QTest::newRow("ended wins") << true << true << false << int(BillingVerdict::serverEnded);
    }

    void verdictAfterLastCheck()
    {
        QFETCH(bool, ended);
        QFETCH(bool, billing);
        QFETCH(bool, exitPending);
        QFETCH(int, verdict);
        ServiceSession session;
        session.billing = billing;
        session.programExit1Pending = exitPending;
        QCOMPARE(int(billingVerdictAfterLastCheck(HeartbeatAnswer{ended, {}, {}}, session)),
                 verdict);
    }

    // The wait makes at most five checks. Billing on the fifth still counts, so the state is read
    // once more after the last check, and without billing the wait gives up with five made.
    void billingWait_data()
    {
        QTest::addColumn<int>("billingAtStep");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("steps");
        QTest::newRow("third check") << 3 << true << 3;
        QTest::newRow("fifth check") << 5 << true << 5;
        QTest::newRow("never") << 0 << false << 5;
    }

    void billingWait()
    {
        QFETCH(int, billingAtStep);
        QFETCH(bool, started);
        QFETCH(int, steps);
        // Created before the interval is changed, so that the change belongs to this test's scope.
        test::ScopedTimings scoped;
        timings().billingCheckInterval = 30ms;
        BillingAtStep state{billingAtStep};
        QElapsedTimer clock;
        clock.start();
        // The three callbacks read the billing state, make one check and say whether waiting still
        // makes sense. The first two refer to the local state, which lives until waitForTask
        // returns.
        const BillingWaitResult result = test::waitForTask(
            waitForBillingStart([&state] { return state.billing; },
                                [&state] { return countStep(&state); }, [] { return true; }));
        QCOMPARE(result.started, started);
        QCOMPARE(result.heartbeatSteps, steps);
        QCOMPARE(state.made, steps);
        // One full interval is due per check, so three checks take at least 90 ms and five at
        // least 150 ms. There is no upper bound, which keeps a slow machine from failing the test.
        QVERIFY(clock.elapsed() >= steps * 30);
    }

    void billingWaitStopsWhenNoLongerValid()
    {
        test::ScopedTimings scoped;
        timings().billingCheckInterval = 10ms;
        BillingAtStep state{0};
        const BillingWaitResult result = test::waitForTask(waitForBillingStart(
            [&state] { return state.billing; }, [&state] { return countStep(&state); },
            [&state] { return state.made < 2; }));
        QVERIFY(!result.started);
        QCOMPARE(state.made, 2);
    }
};

QTEST_GUILESS_MAIN(TestHeartbeatReply)
#include "tst_heartbeatreply.moc"
