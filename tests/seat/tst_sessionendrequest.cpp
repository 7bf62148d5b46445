#include "common/timings.h"
#include "continuity/exitintentmode.h"
#include "continuity/exitintentrecord.h"
#include "seat/seatheartbeat.h"
#include "seat/seatstart.h"
#include "seat/serverendreason.h"
#include "seat/sessionendrequest.h"
#include "standinendhandler.h"
#include "standinfixture.h"
#include "standinservice.h"
#include "system/macaddress.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace std::chrono_literals;

namespace {

// What the service does before the launcher's end arrives.
enum class Setup
{
    none,
    endNotConfirmed,      // the end answers ok without ended and ends nothing
    endNotConfirmedEnded, // ... while the service already ended the session
    endNotConfirmedGone,  // ... while the service no longer knows the session
    endNotConfirmedMoved, // ... while the session moved to another computer
    moved,                // the session moved; the end itself says so
    refused,              // every end is refused
    lostReply,            // the end takes effect but its reply never arrives in time
};

} // namespace

// Lets a QVariant hold a Setup, which QTest::addColumn and QFETCH need. It specialises a Qt
// template, so it has to stand outside the unnamed namespace and after the enum.
Q_DECLARE_METATYPE(Setup)

class TstSessionEndRequest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::StandinFixture> m_service;
    std::optional<test::ScopedTimings> m_timings;
    // The session under test, started anew by init() for each row. Ends and heartbeats write their
    // outcome into it, so tests read results here as well as from the return value.
    std::shared_ptr<ServiceSession> m_session;

    // Counts by operation because the request list mixes all kinds; this is how an end is told
    // from the heartbeat that probes after it.
    int opCount(const QString &op) const
    {
        int count = 0;
        for (const StandinRequest &request : m_service->requests())
            count += request.op() == op ? 1 : 0;
        return count;
    }

    // Keeps overwriting the match, so the last end wins. That is the request to inspect after
    // retries, when earlier ones were refused.
    const StandinRequest lastEnd() const
    {
        StandinRequest found;
        for (const StandinRequest &request : m_service->requests()) {
            if (request.op() == u"end")
                found = request;
        }
        return found;
    }

    // Puts the service into the state for one row. It needs the running service and the session
    // key, so it comes after init() and before the end is sent.
    void apply(Setup setup)
    {
        StandinState &state = m_service->state();
        const QString key = *m_session->sessionKey;
        StandinFault notConfirmed;
        notConfirmed.body = QByteArray(R"({"ok":true,"ended":false})");
        // Two is the number of attempts one call makes, so both get this reply. The fault is tied
        // to the end operation and leaves the heartbeat to answer from the service's real state.
        notConfirmed.times = 2;
        switch (setup) {
        case Setup::none:
            return;
        case Setup::endNotConfirmed:
            // Keeps the service from ending the session behind the faked reply, so that the probe
            // finds it still active. The next three cases do without this because the session has
            // already ended, gone or moved.
            failNextEnds(*m_service, 2);
            m_service->setFault(u"api_session.php:end"_qs, notConfirmed);
            return;
        case Setup::endNotConfirmedEnded:
            m_service->setFault(u"api_session.php:end"_qs, notConfirmed);
            endSessionServerSide(state, key, 4, QString(), u"좌석 오류"_qs);
            return;
        case Setup::endNotConfirmedGone:
            m_service->setFault(u"api_session.php:end"_qs, notConfirmed);
            state.markGone(key);
            return;
        case Setup::endNotConfirmedMoved:
            m_service->setFault(u"api_session.php:end"_qs, notConfirmed);
            state.markMoved(key);
            return;
        case Setup::moved:
            // No fault is set here: the end reaches the service, whose own reply reports the move.
            state.markMoved(key);
            return;
        case Setup::refused:
            failNextEnds(*m_service, 2);
            return;
        case Setup::lostReply:
            // The 1500 ms delay is well beyond the 400 ms that init() allows an end, so both
            // attempts time out although the service carries them out.
            delayNextEnds(*m_service, 1500ms, 2);
            return;
        }
    }

private Q_SLOTS:
    void initTestCase() { test::waitForTask(getClientMacAddress()); }

    void init()
    {
        m_timings.emplace();
        // The retry pause is cut to almost nothing, and the short time-out keeps the lost-reply
        // row to about 2 * 400 = 800 ms of waiting.
        timings().endRetryPause = 1ms;
        timings().endOp = 400ms;
        m_service =
            std::make_unique<test::StandinFixture>(test::oneSeatState(), test::StandinPart::seat);
        // The service must be up before the seat can be started. If this fails, the QVERIFY below
        // makes Qt Test skip the test function, so the tests may dereference the session and its
        // key.
        m_session = test::startDemoSeat();
        QVERIFY(m_session);
    }

    void cleanup()
    {
        // Dropped before the timings, as the service ran under the shortened ones.
        m_service.reset();
        m_timings.reset();
    }

    void endAndStatusProbe_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("confirmed");
        // The counts follow one pattern: a first reply that settles the matter gives 1 end and 0
        // probes, anything else 2 ends and 1 probe.
        QTest::addColumn<int>("ends");
        QTest::addColumn<int>("probes");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("code");
        QTest::newRow("confirmed at once")
            << Setup::none << true << 1 << 0 << QString() << QString();
        // A probe that does not confirm the end replaces phase and code with its own finding.
        QTest::newRow("ok without ended, still active")
            << Setup::endNotConfirmed << false << 2 << 1 << u"status_probe"_qs
            << u"SESSION_STILL_ACTIVE"_qs;
        // A probe that confirms leaves phase and code as the last end set them, so they still tell
        // why a probe was needed.
        QTest::newRow("ok without ended, probe says ended")
            << Setup::endNotConfirmedEnded << true << 2 << 1 << u"server_response"_qs
            << u"END_NOT_CONFIRMED"_qs;
        QTest::newRow("ok without ended, probe says gone")
            << Setup::endNotConfirmedGone << true << 2 << 1 << u"server_response"_qs
            << u"END_NOT_CONFIRMED"_qs;
        // The same move gives opposite results depending on where it is learnt: from the probe it
        // leaves the end unconfirmed, from the end's own reply in the next row it counts as
        // confirmed.
        QTest::newRow("moved only in the probe")
            << Setup::endNotConfirmedMoved << false << 2 << 1 << u"status_probe"_qs
            << u"SESSION_OWNER_CHANGED"_qs;
        QTest::newRow("moved in the end reply")
            << Setup::moved << true << 1 << 0 << QString() << QString();
        QTest::newRow("refused, still active") << Setup::refused << false << 2 << 1
                                               << u"status_probe"_qs << u"SESSION_STILL_ACTIVE"_qs;
        // The ends took effect unseen, so the probe turns two time-outs into a confirmed end,
        // while the code still records the time-out.
        QTest::newRow("reply lost, probe finds it ended")
            << Setup::lostReply << true << 2 << 1 << u"timeout"_qs << u"CLIENT_TIMEOUT"_qs;
    }

    void endAndStatusProbe()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, confirmed);
        QFETCH(int, ends);
        QFETCH(int, probes);
        QFETCH(QString, phase);
        QFETCH(QString, code);
        apply(setup);
        EndReservation reservation;
        reservation.reservationNo = 3;
        // An hour ahead, so that the reservation cannot fall due while the test runs.
        reservation.scheduledAt = QDateTime::currentDateTime().addSecs(3600);
        m_session->endReservation = reservation;
        QCOMPARE(test::waitForTask(sendExitIntentEnd(
                     m_session, u"고객이 접속기 로그아웃 버튼을 누름"_qs, u"normal"_qs, 0)),
                 confirmed);
        QCOMPARE(m_session->endConfirmed, confirmed);
        // A confirmed end takes the session's end reservation with it; an unconfirmed one
        // leaves it standing with the seat.
        QCOMPARE(m_session->endReservation.has_value(), !confirmed);
        QCOMPARE(opCount(u"end"_qs), ends);
        QCOMPARE(opCount(u"heartbeat"_qs), probes);
        // The attempt number counts ends alone; the probe does not raise it.
        QCOMPARE(m_session->lastEndAttempt, ends);
        // An end confirmed at once leaves nothing to explain, so phase and code are not compared
        // for those rows.
        if (!confirmed || probes > 0) {
            QCOMPARE(m_session->lastEndPhase, phase);
            QCOMPARE(m_session->lastEndCode, code);
        }
        // An ordinary end omits the field altogether instead of sending a zero.
        QCOMPARE(lastEnd().value(u"program_exit_1"_qs), std::nullopt);
    }

    void programExitEndCarriesItsIntentAndNeverProbes()
    {
        enterExitIntentMode(*m_session, u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs, 0,
                            u"normal"_qs);
        // Exactly enough refusals for the first call's two attempts; the second call then gets
        // through.
        failNextEnds(*m_service, 2);
        QVERIFY(!test::waitForTask(sendExitIntentEnd(m_session)));
        QCOMPARE(opCount(u"end"_qs), 2);
        QCOMPARE(opCount(u"heartbeat"_qs), 0);
        QCOMPARE(m_session->lastEndPhase, u"server_response"_qs);
        QCOMPARE(m_session->lastEndCode, u"END_FAILED"_qs);

        // The arguments given here must have no effect: the request below still carries kind
        // normal and exit code 0 from the intent, not window_close and 7.
        QVERIFY(
            test::waitForTask(sendExitIntentEnd(m_session, u"ignored"_qs, u"window_close"_qs, 7)));
        const StandinRequest end = lastEnd();
        QCOMPARE(end.value(u"program_exit_1"_qs), std::optional(u"1"_qs));
        QCOMPARE(end.value(u"intent_schema"_qs), std::optional(u"1"_qs));
        // The time is the one stored with the intent, so a re-sent end reports when the member
        // chose to exit and not when the request went out.
        QCOMPARE(end.value(u"intent_at"_qs), std::optional(m_session->exitIntentTime));
        QCOMPARE(end.value(u"event_key"_qs), m_session->exitEventKey);
        QCOMPARE(end.value(u"end_kind"_qs), std::optional(u"normal"_qs));
        QCOMPARE(end.value(u"exit_code"_qs), std::optional(u"0"_qs));
        const StandinBillingRecord record =
            *billingRecord(m_service->state(), *m_session->sessionKey);
        // Two refused ends and the accepted one make 3; the service counts refused requests as
        // well.
        QCOMPARE(record.endRequests, 3);
        QCOMPARE(record.endedByEventKey, *m_session->exitEventKey);
        QVERIFY(record.endedByProgramExit);
    }

    // An end that went out unconfirmed and was then turned into program exit 1 (the
    // member answered "no" to the retry, then chose the exit): the intent re-sends that
    // very end, under its first key and kind, and stores it so.
    void programExitKeepsTheEndAlreadySent_data()
    {
        QTest::addColumn<QString>("firstDetail");
        QTest::addColumn<QString>("firstKind");
        QTest::addColumn<int>("firstCode");
        QTest::addColumn<QString>("exitKind");
        QTest::newRow("logout, then program exit ①")
            << u"고객이 접속기 로그아웃 버튼을 누름"_qs << u"normal"_qs << 0 << u"normal"_qs;
        QTest::newRow("window close, then program exit ①")
            << u"고객이 접속기 창 X 버튼을 누름"_qs << u"window_close"_qs << 0 << u"normal"_qs;
        // The row where every value differs: launch_failed and 4040 must outlast both the exit's
        // window_close and the 9 passed to the final call.
        QTest::newRow("failed attempt, then the window close")
            << u"사용 세션 시작 전에 원격 엔진이 종료됨"_qs << u"launch_failed"_qs << 4040
            << u"window_close"_qs;
        // With no earlier end to keep, the exit's own detail and kind apply.
        QTest::newRow("nothing sent before") << QString() << QString() << 0 << u"normal"_qs;
    }

    void programExitKeepsTheEndAlreadySent()
    {
        QFETCH(QString, firstDetail);
        QFETCH(QString, firstKind);
        QFETCH(int, firstCode);
        QFETCH(QString, exitKind);
        const QString exitDetail = u"고객이 접속 성공 화면에서 프로그램 종료①을 누름"_qs;
        std::optional<QString> firstKey;
        if (!firstKind.isEmpty()) {
            // Both refusals are used up by this first end, which leaves the session active and the
            // later end free to succeed.
            apply(Setup::refused);
            QVERIFY(!test::waitForTask(
                sendExitIntentEnd(m_session, firstDetail, firstKind, firstCode)));
            // The key the first end went out under. Entering the exit mode must not replace it, or
            // the service would see two separate ends.
            firstKey = m_session->exitEventKey;
            QVERIFY(firstKey);
        }
        enterExitIntentMode(*m_session, exitDetail, 0, exitKind);
        QVERIFY(m_session->programExit1Pending);
        if (firstKey)
            QCOMPARE(m_session->exitEventKey, firstKey);
        // Taken before the final end, while the exit is still pending, to show that the stored
        // form already holds the first end's key, kind and detail.
        const OrderedJsonObject stored = exitIntentToJson(*m_session);
        QVERIFY(test::waitForTask(sendExitIntentEnd(m_session, u"ignored"_qs, u"normal"_qs, 9)));

        const QString kind = firstKind.isEmpty() ? exitKind : firstKind;
        const QString detail = firstKind.isEmpty() ? exitDetail : firstDetail;
        const StandinRequest end = lastEnd();
        QCOMPARE(end.value(u"event_key"_qs), m_session->exitEventKey);
        QCOMPARE(end.value(u"end_kind"_qs), std::optional(kind));
        QCOMPARE(end.value(u"exit_code"_qs), std::optional(QString::number(firstCode)));
        QCOMPARE(end.value(u"detail"_qs), std::optional(detail));
        // The re-sent end keeps its old kind but is now also marked as a program exit.
        QCOMPARE(end.value(u"program_exit_1"_qs), std::optional(u"1"_qs));
        QCOMPARE(stored.value(u"event_key"_qs).toString(), *m_session->exitEventKey);
        QCOMPARE(stored.value(u"kind"_qs).toString(), kind);
        QCOMPARE(stored.value(u"detail"_qs).toString(), detail);
        const StandinBillingRecord record =
            *billingRecord(m_service->state(), *m_session->sessionKey);
        QCOMPARE(record.endedByEventKey, *m_session->exitEventKey);
        QCOMPARE(record.endKind, kind);
        // Three requests when an end went before, two refused and one accepted; otherwise the
        // single accepted one.
        QCOMPARE(record.endRequests, firstKind.isEmpty() ? 1 : 3);
    }

    void serverSideEndIsReportedWithItsCodes()
    {
        endSessionServerSide(m_service->state(), *m_session->sessionKey, 9,
                             u"ADMIN_FORCE_MAINTENANCE"_qs, u"점검"_qs);
        // The heartbeat is how the launcher learns of an end it did not ask for; it also writes
        // the result and detail codes into the session, where describeServerEnd() then finds them.
        const HeartbeatAnswer answer = test::waitForTask(sendHeartbeat(m_session));
        QVERIFY(answer.ended);
        QCOMPARE(answer.reason, u"점검"_qs);
        QCOMPARE(m_session->resultCode, std::optional(9));
        QCOMPARE(m_session->detailCode, u"ADMIN_FORCE_MAINTENANCE"_qs);
        QCOMPARE(describeServerEnd(*m_session, answer.reason).text, u"점검"_qs);
        QCOMPARE(describeServerEnd(*m_session, answer.reason).ledgerCode, 5509);
        // The status probe after a refused end sees the service's own end.
        failNextEnds(*m_service, 2);
        // Confirmed although both ends were refused, since the session is over either way.
        QVERIFY(test::waitForTask(sendExitIntentEnd(m_session)));
        const StandinBillingRecord record =
            *billingRecord(m_service->state(), *m_session->sessionKey);
        QVERIFY(record.ended);
        // The empty key shows that the launcher's late ends were counted, 2 in all, but did not
        // take credit for an end the service had made itself.
        QVERIFY(record.endedByEventKey.isEmpty());
        QCOMPARE(record.endRequests, 2);
    }
};

QTEST_GUILESS_MAIN(TstSessionEndRequest)
#include "tst_sessionendrequest.moc"
