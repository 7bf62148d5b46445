#include "common/timings.h"
#include "seat/billingstart.h"
#include "seat/heartbeatflight.h"
#include "seat/seatstart.h"
#include "standinfixture.h"
#include "standinseathandlers.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "testenvironment.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// The billing check of a waiting flow: one heartbeat unless one is in flight.
QCoro::Task<> billingCheck(HeartbeatFlight flight, std::shared_ptr<ServiceSession> session)
{
    // The answer is dropped on purpose: the waiting loop reads the billing state from the session,
    // which the heartbeat updates.
    co_await flight.sendIfIdle(std::move(session));
}

QCoro::Task<std::pair<HeartbeatAnswer, HeartbeatAnswer>>
twoDetachedAtOnce(HeartbeatFlight flight, std::shared_ptr<ServiceSession> session)
{
    // Both tasks are created before either is awaited. QCoro tasks run at once up to their first
    // suspension, so the second call finds the first heartbeat still out.
    QCoro::Task<HeartbeatAnswer> first = flight.sendDetachedOnce(session);
    QCoro::Task<HeartbeatAnswer> second = flight.sendDetachedOnce(session);
    const HeartbeatAnswer a = co_await std::move(first);
    const HeartbeatAnswer b = co_await std::move(second);
    co_return std::pair{a, b};
}

QCoro::Task<std::optional<HeartbeatAnswer>>
tickDuringDetached(HeartbeatFlight flight, std::shared_ptr<ServiceSession> session)
{
    QCoro::Task<HeartbeatAnswer> detached = flight.sendDetachedOnce(session);
    // An empty optional means the tick was skipped because the detached heartbeat was in flight.
    const std::optional<HeartbeatAnswer> tick = co_await flight.sendIfIdle(session);
    // Awaited before returning, so that no request is left open when the test counts or tears
    // down.
    co_await std::move(detached);
    co_return tick;
}

} // namespace

class TestSeatHeartbeat : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<test::ScopedTimings> m_timings;
    std::shared_ptr<ServiceSession> m_session;

    // Counts over everything the service has recorded since init, including the requests of the
    // seat start, hence the filter by op.
    int opCount(const QString &op) const
    {
        int count = 0;
        for (const StandinRequest &request : m_service->requests())
            count += request.op() == op ? 1 : 0;
        return count;
    }

    BillingWaitResult waitForBilling(HeartbeatFlight flight)
    {
        // The lambdas capture this local pointer instead of the fixture, so they share ownership
        // of the session for as long as the wait keeps them.
        auto session = m_session;
        return test::waitForTask(waitForBillingStart(
            [session] { return billingCountsAsStarted(*session); },
            [flight, session] { return billingCheck(flight, session); }, [] { return true; }));
    }

private Q_SLOTS:
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        m_timings.emplace();
        // A short interval keeps the full run of five checks down to a fraction of a second.
        timings().billingCheckInterval = 20ms;
        timings().sessionOpDefault = 3000ms;
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        m_session = test::startDemoSeat();
        // Without a started session the tests would dereference a null pointer; failing here makes
        // Qt Test skip the test function.
        QVERIFY(m_session);
    }

    void cleanup()
    {
        m_service.reset();
        m_timings.reset();
    }

    void readyStartsBillingAtOnce()
    {
        const HeartbeatAnswer answer = test::waitForTask(sendReadySignal(m_session));
        QVERIFY(!answer.ended);
        QCOMPARE(answer.remainingMinutes, 600);
        QVERIFY(billingCountsAsStarted(*m_session));
        QVERIFY(m_session->videoReady);
        QCOMPARE(m_session->viewerState, u"streaming"_qs);
        // The ready signal has been awaited, so its request is the last one recorded. The
        // reference is used only while no further request is made.
        const StandinRequest &ready = m_service->requests().constLast();
        QCOMPARE(ready.value(u"event_key"_qs), std::optional(m_session->readyEventKey));
        QCOMPARE(ready.value(u"visual_guard_schema"_qs), std::optional(u"2"_qs));
        // The first call reports that the start is to be logged, the second one that it already
        // was. The session itself remembers this.
        QVERIFY(logBillingStartOnce(*m_session, true));
        QVERIFY(!logBillingStartOnce(*m_session, true));
    }

    void billingAtTheThirdCheck()
    {
        // The ready signal does not count towards the three: billing is still off after it, and
        // exactly three heartbeats follow.
        m_service->state().setBillingAfterHeartbeats(3);
        test::waitForTask(sendReadySignal(m_session));
        QVERIFY(!m_session->billing);
        const BillingWaitResult result = waitForBilling(HeartbeatFlight());
        QVERIFY(result.started);
        QCOMPARE(result.heartbeatSteps, 3);
        QCOMPARE(opCount(u"heartbeat"_qs), 3);
    }

    void billingNeverStarts()
    {
        // With -1 the service does not begin billing however many heartbeats arrive.
        m_service->state().setBillingAfterHeartbeats(-1);
        test::waitForTask(sendReadySignal(m_session));
        HeartbeatFlight flight;
        const BillingWaitResult result = waitForBilling(flight);
        QVERIFY(!result.started);
        // The wait gives up after five checks. The detached heartbeat below comes on top of these
        // and is the final look before the verdict.
        QCOMPARE(opCount(u"heartbeat"_qs), 5);
        const HeartbeatAnswer last = test::waitForTask(flight.sendDetachedOnce(m_session));
        QCOMPARE(m_service->requests().constLast().value(u"viewer_state"_qs),
                 std::optional(u"detached"_qs));
        QCOMPARE(billingVerdictAfterLastCheck(last, *m_session), BillingVerdict::unconfirmed);
    }

    void billingSeenOnlyByTheLastCheckKeepsTheSeat()
    {
        // Six is one more than the five checks of the wait, so the wait fails and the detached
        // heartbeat, the sixth, is the first to see billing. The verdict must follow that last
        // answer.
        m_service->state().setBillingAfterHeartbeats(6);
        test::waitForTask(sendReadySignal(m_session));
        HeartbeatFlight flight;
        QVERIFY(!waitForBilling(flight).started);
        const HeartbeatAnswer last = test::waitForTask(flight.sendDetachedOnce(m_session));
        QCOMPARE(billingVerdictAfterLastCheck(last, *m_session), BillingVerdict::started);
        QVERIFY(!m_service->state().seatSessions().at(0).ended);
    }

    void heartbeatsLowerTheRemainingMinutes()
    {
        m_service->state().setMinutesPerSecond(600); // ten billed minutes a real second
        test::waitForTask(sendReadySignal(m_session));
        QTest::qWait(250);
        const HeartbeatAnswer answer = test::waitForTask(sendHeartbeat(m_session));
        QVERIFY(!answer.ended);
        // The ready signal answers 600 minutes, so 598 means that at least two minutes were
        // billed. The optional is tested before it is read, and the message shows -1 if it was
        // empty.
        QVERIFY2(answer.remainingMinutes && *answer.remainingMinutes <= 598,
                 qPrintable(QString::number(answer.remainingMinutes.value_or(-1))));
        const auto check = test::waitForTask(sendTimeCheckHeartbeat(m_session));
        QVERIFY(check && check->billing);
        // The time check reports seconds: 120 are the same two minutes.
        QVERIFY(check->recognizedSeconds >= 120);
    }

    void serviceEndsTheSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        // The session keeps a separate health for a move to another computer; the two other
        // endings share one.
        QTest::addColumn<QString>("seatHealth");
        QTest::newRow("moved") << u"moved"_qs << u"다른 컴퓨터로 원격 접속이 이전되었습니다."_qs
                               << u"moved"_qs;
        QTest::newRow("gone") << u"gone"_qs << u"세션종료"_qs << u"ended"_qs;
        QTest::newRow("out of minutes")
            << u"minutes"_qs << u"이용시간이 모두 소진되었습니다."_qs << u"ended"_qs;
    }

    void serviceEndsTheSession()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        QFETCH(QString, seatHealth);
        test::waitForTask(sendReadySignal(m_session));
        StandinState &state = m_service->state();
        if (how == u"moved")
            state.markMoved(*m_session->sessionKey);
        else if (how == u"gone")
            state.markGone(*m_session->sessionKey);
        else
            state.setMinutesPerSecond(600.0 * 60.0 * 100.0);
        // Gives the third case time to use up its 600 minutes, for which its rate is set very
        // high. The other two take effect through their marks.
        QTest::qWait(20);
        const HeartbeatAnswer answer = test::waitForTask(sendHeartbeat(m_session));
        // The client learns of the end only from the next heartbeat, which must also switch
        // billing off in the session.
        QVERIFY(answer.ended);
        QCOMPARE(answer.reason, reason);
        QCOMPARE(m_session->seatHealth, seatHealth);
        QVERIFY(!m_session->billing);
    }

    void heartbeatRefusedLocallyWhileProgramExitPends()
    {
        m_session->programExit1Pending = true;
        // The seat start has already left requests behind, so the test compares with the count
        // before the call instead of with zero. An unchanged count proves that the refusal was
        // made without asking the service.
        const int before = m_service->requests().size();
        const HeartbeatAnswer answer = test::waitForTask(sendHeartbeat(m_session));
        QCOMPARE(answer.reason, u"PROGRAM_EXIT_1_PENDING"_qs);
        QCOMPARE(m_service->requests().size(), before);
    }

    void detachedHeartbeatIsSingleFlight()
    {
        StandinFault slow;
        // The delay keeps the first heartbeat out long enough for the second call to meet it.
        slow.delay = 100ms;
        m_service->setFault(u"api_session.php:heartbeat"_qs, slow);
        HeartbeatFlight flight;
        const auto [a, b] = test::waitForTask(twoDetachedAtOnce(flight, m_session));
        // Equal answers and a single request together show that the second caller got the result
        // of the first one's heartbeat.
        QCOMPARE(a, b);
        QCOMPARE(opCount(u"heartbeat"_qs), 1);
        QVERIFY(!flight.isInFlight());
        // Settled: the next one goes out again.
        test::waitForTask(flight.sendDetachedOnce(m_session));
        QCOMPARE(opCount(u"heartbeat"_qs), 2);
    }

    void tickSkipsWhileAHeartbeatIsInFlight()
    {
        StandinFault slow;
        slow.delay = 100ms;
        m_service->setFault(u"api_session.php:heartbeat"_qs, slow);
        const std::optional<HeartbeatAnswer> tick =
            test::waitForTask(tickDuringDetached(HeartbeatFlight(), m_session));
        QVERIFY(!tick);
        QCOMPARE(opCount(u"heartbeat"_qs), 1);
    }

    void reopenWaitsForTheDetachedHeartbeat()
    {
        test::waitForTask(sendReadySignal(m_session));
        StandinFault slow;
        slow.delay = 100ms;
        m_service->setFault(u"api_session.php:heartbeat"_qs, slow);
        HeartbeatFlight flight;
        // Left running on purpose: sendReopen has to wait for it and then send its own request,
        // since a reopen needs its own answer and cannot share a detached one.
        QCoro::Task<HeartbeatAnswer> detached = flight.sendDetachedOnce(m_session);
        const ReopenCheckAnswer reopen = test::waitForTask(flight.sendReopen(m_session));
        QCOMPARE(opCount(u"heartbeat"_qs), 2);
        // The reopen check is recorded last, which shows that it went out after the detached
        // heartbeat.
        const StandinRequest &last = m_service->requests().constLast();
        QCOMPARE(last.value(u"reopen_check"_qs), std::optional(u"1"_qs));
        QVERIFY(!reopen.heartbeat.ended);
        QVERIFY(m_session->canReopen);
        // The seat's launch information came with the check, for a connector on the same seat.
        QVERIFY(reopen.launchOptions);
        QCOMPARE(m_session->viewerState, u"reopening"_qs);
        test::waitForTask(std::move(detached));
    }

    void reopenPayload_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("seatHealth");
        QTest::newRow("good payload") << u"4821"_qs << true << u"alive"_qs;
        // The service calls this seat alive as well; the unusable PIN makes the client override
        // that with its own verdict.
        QTest::newRow("PIN with a tab") << u"48\t21"_qs << false << u"launch_config_invalid"_qs;
    }

    void reopenPayload()
    {
        QFETCH(QString, pin);
        QFETCH(bool, options);
        QFETCH(QString, seatHealth);
        // Starts from the seat's real start reply and replaces only the PIN, so a refusal can come
        // from nothing else.
        QJsonObject payload = m_service->state().seatSessions().at(0).startReply;
        payload.insert(u"pincode"_qs, scrambleForClient(pin));
        StandinFault reply;
        reply.body = QJsonDocument(QJsonObject{{u"ok"_qs, true},
                                               {u"can_reopen"_qs, true},
                                               {u"seat_health"_qs, u"alive"_qs},
                                               {u"remain_min"_qs, 321},
                                               {u"reopen_payload"_qs, payload}})
                         .toJson();
        m_service->setFault(u"api_session.php:heartbeat"_qs, reply);
        // The temporary flight lives until the end of this statement, and waitForTask finishes the
        // coroutine within it. Storing the task for later would outlive the flight.
        const ReopenCheckAnswer answer = test::waitForTask(HeartbeatFlight().sendReopen(m_session));
        QCOMPARE(bool(answer.launchOptions), options);
        QCOMPARE(m_session->seatHealth, seatHealth);
        // The minutes are taken over in both rows, so a bad launch payload does not void the rest
        // of the heartbeat.
        QCOMPARE(answer.heartbeat.remainingMinutes, 321);
        if (options) {
            QVERIFY(answer.launchOptions->resume);
            QVERIFY(answer.launchOptions->ownerCheck);
        } else {
            // A refused payload puts the session back to detached and withdraws the reopen,
            // although the service had allowed it.
            QCOMPARE(m_session->viewerState, u"detached"_qs);
            QVERIFY(!m_session->canReopen);
        }
    }
};

QTEST_GUILESS_MAIN(TestSeatHeartbeat)
#include "tst_seatheartbeat.moc"
