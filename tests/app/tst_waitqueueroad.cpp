#include "common/randomkeys.h"
#include "common/timings.h"
#include "connectorfolder.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/queueclaimrecord.h"
#include "continuity/recoverystore.h"
#include "controller/launchercontroller.h"
#include "engine/enginesupervisor.h"
#include "ledger/sessioneventledger.h"
#include "qmltestsupport.h"
#include "scopeduserfolder.h"
#include "seat/waitqueue.h"
#include "service/memberprofile.h"
#include "standinfixture.h"
#include "standinparkhandlers.h"
#include "system/launchersettings.h"
#include "taskwait.h"
#include "testenvironment.h"

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kavnir;
using namespace kavnir::standin;
using namespace kavnir::test;
using namespace std::chrono_literals;

namespace {

const QString demo = u"demo1234"_qs;
// Set in the launcher process the SIGKILL test starts and then kills.
const char claimantEnvironment[] = "KAVNIR_TEST_QUEUE_CLAIMANT";

QList<const StandinRequest *> claimStarts(const StandinService &service)
{
    QList<const StandinRequest *> found;
    for (const StandinRequest &request : service.requests()) {
        if (request.file == u"api_session.php" && request.op() == u"start" &&
            request.value(u"queue_offer_token"_qs))
            found.append(&request);
    }
    return found;
}

// Seat requests that claim no offer.
qsizetype ordinaryStarts(const StandinService &service)
{
    qsizetype count = 0;
    for (const StandinRequest &request : service.requests()) {
        if (request.file == u"api_session.php" && request.op() == u"start" &&
            !request.value(u"queue_offer_token"_qs))
            ++count;
    }
    return count;
}

QList<StandinSeatSession> sessionsOf(StandinService &service, const QString &userId)
{
    QList<StandinSeatSession> found;
    for (const StandinSeatSession &session : service.state().seatSessions()) {
        if (session.userId == userId)
            found.append(session);
    }
    return found;
}

} // namespace

// The wait queue through the real window: the stand-in service whose only seat is busy,
// the real stand-in connector, and a launcher killed in the middle of its claim.
class TestWaitQueueRoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinFixture> m_service;
    std::optional<ScopedTimings> m_timings;
    std::unique_ptr<ConnectorFolder> m_connector;

    StandinWaitQueue &serviceQueue() { return m_service->state().waitQueue(); }

    // The queue's controls follow the service's answers, which may take a few polls.
    static void pressByViewKey(const LoadedMainWindow &main, const QString &viewKey)
    {
        press(main, viewKey, 10000);
    }

    // A launcher of its own logs in, claims the offer the service holds for the member,
    // and is killed before the answer: the claim's record is on disk and the service made
    // a seat for it. The claim's start request.
    std::optional<StandinRequest> claimAndKill()
    {
        QList<StandinSeat> &seats = m_service->state().seats();
        serviceQueue().join(demo, seats);
        m_service->state().freeSeat(0); // held for the member as an offer
        // The service makes the seat at once but its answer is late.
        StandinFault late;
        late.delay = 60s;
        late.times = 1;
        m_service->setFault(u"api_session.php:start"_qs, late);

        QProcess launcher;
        startTestProcess(launcher, claimantEnvironment, u"1"_qs, u"claimantLauncher"_qs);
        if (QTest::currentTestFailed())
            return std::nullopt;
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(claimStarts(*m_service).size(), 1, 30000);
        }();
        killProcess(launcher);
        m_service->clearFaults();
        if (QTest::currentTestFailed())
            return std::nullopt;
        return *claimStarts(*m_service).first();
    }

    // A seat this member parked earlier: the service keeps it billing, and this
    // computer's ticket knows it. Its session key.
    QString keepAParkedSeat()
    {
        StandinState &state = m_service->state();
        StandinSeat spare = state.seats().constFirst();
        spare.seatNumber = u"2"_qs;
        spare.free = true;
        state.seats().append(spare);
        StandinSeatSession *seat = state.startSeatSession(*state.member(demo), newEventKey());
        if (!seat)
            return {};
        state.markReady(*seat);
        const RecoveryStore store = openRecoveryStore();
        ParkedSessionTicket ticket;
        ticket.state = ParkedSessionTicketState::parked;
        ticket.userId = demo;
        ticket.sessionKey = seat->sessionKey;
        ticket.intentId = u"7d1c2b1e-0000-4000-8000-00000000000b"_qs;
        ticket.resumeToken = newOwnerToken();
        ticket.deviceId = store.loadOrCreateDeviceId();
        ticket.prepareEventKey = newEventKey();
        ticket.commitEventKey = newEventKey();
        ticket.ownerToken = newOwnerToken();
        ticket.ownerGeneration = 1;
        ticket.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
        saveParkedTicket(store, ticket);
        StandinParkRecord record;
        record.sessionKey = ticket.sessionKey;
        record.userId = demo;
        record.intentId = ticket.intentId;
        record.deviceId = ticket.deviceId;
        record.resumeToken = ticket.resumeToken;
        record.prepareEventKey = ticket.prepareEventKey;
        record.commitEventKey = ticket.commitEventKey;
        record.stage = StandinParkRecord::Stage::parked;
        record.expiresMs = QDateTime::currentMSecsSinceEpoch() + 600'000;
        m_service->parkBook()->add(record);
        return ticket.sessionKey;
    }

    void expectConnected(const LoadedMainWindow &main)
    {
        QTRY_COMPARE_WITH_TIMEOUT(textOf(main, u"connection-status-label"_qs), u"STREAM ONLINE"_qs,
                                  15000);
        QVERIFY(m_connector->engine()->process());
    }

private Q_SLOTS:
    void initTestCase() { prepareRoadProcess(); }

    void init()
    {
        forgetLoginFields();

        m_timings.emplace();
        useRoadTimings();
        timings().waitQueuePollSecond = 20ms;
        timings().countdownTick = 50ms;
        timings().startTransportPauseFirst = 10ms;
        timings().startTransportPauseSecond = 10ms;
        m_connector =
            std::make_unique<ConnectorFolder>(QString::fromUtf8(KAVNIR_STANDIN_CONNECTOR));
        if (qEnvironmentVariableIsSet(claimantEnvironment))
            return; // the killed launcher talks to its parent's stand-in
        StandinState state = demoState();
        // One seat, and someone sits at it.
        QList<StandinSeat> &seats = state.seats();
        seats.resize(1);
        seats[0].free = false;
        m_service = std::make_unique<StandinFixture>(
            std::move(state), StandinPart::seat | StandinPart::waitQueue | StandinPart::parking);
        serviceQueue().setPollAfterSeconds(1);
    }

    void cleanup()
    {
        m_connector.reset();
        m_service.reset();
        m_timings.reset();
    }

    void memberWaitsInTheQueueAndClaimsTheFreedSeat()
    {
        if (qEnvironmentVariableIsSet(claimantEnvironment))
            QSKIP("only the killed launcher's own test runs in its process");
        QList<StandinSeat> &seats = m_service->state().seats();
        serviceQueue().join(u"other777"_qs, seats); // someone waits ahead
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        logIn(main);
        WaitQueue *queue = controller->waitQueue();

        pressByViewKey(main, u"login-lobby-remote-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(main.findByViewKey(u"wait-queue-lobby-panel"_qs)), 10000);
        QCOMPARE(controller->viewIndex(), 1);
        QCOMPARE(queue->position(), 2);
        const QString atTwo = textOf(main, u"wait-queue-position-display"_qs);
        QVERIFY2(atTwo.contains(u'2'), qPrintable(atTwo));
        QVERIFY(!isShown(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QVERIFY(!controller->seat()->hasSession());
        saveScreenshot(main.window(), u"queue-waiting.png"_qs);

        m_service->state().freeSeat(0); // the seat is offered to the member ahead
        QTRY_COMPARE_WITH_TIMEOUT(queue->position(), 1, 10000);
        const QString atOne = textOf(main, u"wait-queue-position-display"_qs);
        QVERIFY2(atOne.contains(u'1') && atOne != atTwo, qPrintable(atOne));
        QVERIFY(!queue->isOffered());

        // The member ahead gives up; the held seat goes to the member.
        serviceQueue().cancel(*serviceQueue().openEntryOf(u"other777"_qs), seats);
        QTRY_VERIFY_WITH_TIMEOUT(queue->isOffered(), 10000);
        QVERIFY(sessionsOf(*m_service, demo).isEmpty());
        const QString token = queue->currentEntry()->token;
        saveScreenshot(main.window(), u"queue-offered.png"_qs);

        pressByViewKey(main, u"wait-queue-primary-button"_qs);
        expectConnected(main);
        QCOMPARE(controller->viewIndex(), 2);
        QVERIFY(!queue->hasEntry());
        QVERIFY(!queue->claimState().record);

        // The service's own record: one session on the one seat, started by the claim.
        const QList<const StandinRequest *> claims = claimStarts(*m_service);
        QCOMPARE(claims.size(), 1);
        QCOMPARE(claims.first()->value(u"queue_offer_token"_qs), std::optional(token));
        const QList<StandinSeatSession> sessions = sessionsOf(*m_service, demo);
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first().seatIndex, 0);
        QVERIFY(!sessions.first().ended);
        QCOMPARE(std::optional(sessions.first().startRequestKey),
                 claims.first()->value(u"start_request_key"_qs));
        QCOMPARE(serviceQueue().find(token)->status, u"claimed"_qs);
        stopConnector(controller, m_connector->engine());
    }

    // The panel's two buttons: the cancel asks first and "no" keeps the place; "yes"
    // gives the place up on the service. Program exit 1 closes the launcher and keeps
    // the place.
    void memberCancelsAndLeavesThroughThePanel()
    {
        if (qEnvironmentVariableIsSet(claimantEnvironment))
            QSKIP("only the killed launcher's own test runs in its process");
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        logIn(main);
        WaitQueue *queue = controller->waitQueue();
        pressByViewKey(main, u"login-lobby-remote-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(queue->hasEntry(), 10000);
        QVERIFY(serviceQueue().openEntryOf(demo));

        pressByViewKey(main, u"wait-queue-cancel-button"_qs);
        QTRY_VERIFY(queue->isCancelQuestionOpen());
        pressByViewKey(main, u"wait-queue-cancel-no-button"_qs);
        QTRY_VERIFY(!queue->isCancelQuestionOpen());
        QTest::qWait(200);
        QVERIFY(queue->hasEntry());
        QVERIFY(serviceQueue().openEntryOf(demo));
        QVERIFY(isShown(main.findByViewKey(u"wait-queue-lobby-panel"_qs)));

        pressByViewKey(main, u"wait-queue-cancel-button"_qs);
        pressByViewKey(main, u"wait-queue-cancel-yes-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!serviceQueue().openEntryOf(demo), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!queue->hasEntry(), 10000);
        QTRY_VERIFY(isShown(main.findByViewKey(u"login-lobby-remote-button"_qs)));
        QVERIFY(sessionsOf(*m_service, demo).isEmpty());

        // Back in the queue, and out of the launcher keeping the place.
        pressByViewKey(main, u"login-lobby-remote-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(queue->hasEntry(), 10000);
        const QString token = serviceQueue().openEntryOf(demo)->token;
        pressByViewKey(main, u"wait-queue-program-exit-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!main.window()->isVisible(), 10000);
        QVERIFY(serviceQueue().openEntryOf(demo));
        QCOMPARE(serviceQueue().openEntryOf(demo)->token, token);
        QVERIFY(sessionsOf(*m_service, demo).isEmpty());
    }

    // The launcher that the next test kills: it logs in, finds the offer the service
    // holds for the member and claims it. It never sees the answer.
    void claimantLauncher()
    {
        if (!qEnvironmentVariableIsSet(claimantEnvironment))
            QSKIP("runs only in the launcher process the SIGKILL test starts");
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        // Not logIn(): this member's lobby shows the held offer, never the remote-connect
        // button. A launcher that got lost on the way must not claim at all, so that its
        // parent sees no claim and fails.
        submitLoginForm(main, demo);
        QTRY_COMPARE_WITH_TIMEOUT(controller->viewIndex(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->waitQueue()->isOffered(), 10000);
        pressByViewKey(main, u"wait-queue-primary-button"_qs);
        QTest::qWait(60000);
        QFAIL("the launcher should have been killed while its claim was out");
    }

    void launcherKilledDuringItsClaimRecoversTheSeatAfterLogin()
    {
        if (qEnvironmentVariableIsSet(claimantEnvironment))
            QSKIP("only the killed launcher's own test runs in its process");
        const std::optional<StandinRequest> claim = claimAndKill();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(claim);

        // The service made a seat for the claim that no running launcher knows.
        const std::optional<QString> key = claim->value(u"start_request_key"_qs);
        const std::optional<QString> token = claim->value(u"queue_offer_token"_qs);
        QCOMPARE(sessionsOf(*m_service, demo).size(), 1);
        QVERIFY(!sessionsOf(*m_service, demo).first().ended);
        const qsizetype ledgerStart = ledgerEntries().size();
        forgetLoginFields(); // so that the form starts as the first launcher's did

        // The launcher starts again and the member logs in.
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        // Not logIn(): the recovered claim goes on to the connection screen straight
        // from the login, without the lobby in between.
        submitLoginForm(main, demo);
        expectConnected(main);

        // The claim was asked again with the very same request and answered for the
        // same seat session: one session, now known to the launcher that runs it.
        const QList<const StandinRequest *> claims = claimStarts(*m_service);
        QCOMPARE(claims.size(), 2);
        QCOMPARE(claims.last()->value(u"start_request_key"_qs), key);
        QCOMPARE(claims.last()->value(u"queue_offer_token"_qs), token);
        const QList<StandinSeatSession> sessions = sessionsOf(*m_service, demo);
        QCOMPARE(sessions.size(), 1);
        QVERIFY(!sessions.first().ended);
        QCOMPARE(std::optional(sessions.first().startRequestKey), key);
        QVERIFY(controller->seat()->currentSession().session);
        QCOMPARE(controller->seat()->currentSession().session->sessionKey,
                 std::optional(sessions.first().sessionKey));
        QVERIFY(!controller->waitQueue()->hasEntry());
        QVERIFY(!controller->waitQueue()->claimState().record);
        QStringList titles;
        const QList<SessionEvent> entries = ledgerEntries();
        for (qsizetype i = ledgerStart; i < entries.size(); ++i)
            titles.append(entries.at(i).title);
        QVERIFY2(titles.contains(u"접속 대기 복구"_qs), qPrintable(titles.join(u", ")));
        QVERIFY2(titles.contains(u"접속 전환 응답 안전 복구"_qs), qPrintable(titles.join(u", ")));
        stopConnector(controller, m_connector->engine());
    }

    // The login after the kill stops at a kept seat, so the claim is not taken up in it:
    // the record on disk still holds every other seat back, and the next login settles
    // the claim with the same request.
    void aClaimLeftByAKillHoldsSeatsBackBehindAParkedSeat()
    {
        if (qEnvironmentVariableIsSet(claimantEnvironment))
            QSKIP("only the killed launcher's own test runs in its process");
        const ScopedUserFolder userFolder;
        const std::optional<StandinRequest> claim = claimAndKill();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(claim);
        const QString keptKey = keepAParkedSeat();
        QVERIFY(!keptKey.isEmpty());
        forgetLoginFields();
        {
            LoadedMainWindow main;
            QVERIFY(main.window());
            LauncherController *controller = controllerOf(main);
            controller->seat()->useSupervisor(m_connector->engine());
            submitLoginForm(main, demo);
            QTRY_VERIFY_WITH_TIMEOUT(controller->parking()->isParkedConfirmed(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->continuity().postLoginRoutingRunning, 10000);
            // The routing stopped at the kept seat before the claim.
            QVERIFY(!controller->waitQueue()->claimState().record);
            QVERIFY(!controller->waitQueue()->hasEntry());

            // The service lets the kept seat go; the reconnect finds it gone.
            m_service->parkBook()->expire(*m_service, keptKey);
            press(main, u"login-lobby-remote-button"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->parking()->hasTicket(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!controller->parking()->isResumeRunning(), 10000);

            // An ordinary seat now: refused, nothing asked of the service.
            press(main, u"login-lobby-remote-button"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(
                toastTexts(controller)
                    .contains(u"이전 접속 전환 결과를 같은 요청으로 먼저 복구해야 합니다."_qs),
                5000);
            QTest::qWait(200);
            QCOMPARE(ordinaryStarts(*m_service), 0);
            QCOMPARE(claimStarts(*m_service).size(), 1);
            QVERIFY(!controller->seat()->hasSession());
            QCOMPARE(readQueueClaimArtifact(openRecoveryStore()).status,
                     PendingWaitQueueClaimArtifactStatus::valid);
        }

        // The next login takes the claim up with the very same request and gets its seat.
        forgetLoginFields();
        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        submitLoginForm(main, demo);
        expectConnected(main);
        const QList<const StandinRequest *> claims = claimStarts(*m_service);
        QCOMPARE(claims.size(), 2);
        QCOMPARE(claims.last()->value(u"start_request_key"_qs),
                 claim->value(u"start_request_key"_qs));
        QCOMPARE(ordinaryStarts(*m_service), 0);
        QList<StandinSeatSession> live;
        for (const StandinSeatSession &session : sessionsOf(*m_service, demo)) {
            if (!session.ended)
                live.append(session);
        }
        QCOMPARE(live.size(), 1);
        QCOMPARE(std::optional(live.first().startRequestKey),
                 claim->value(u"start_request_key"_qs));
        QCOMPARE(controller->seat()->currentSession().session->sessionKey,
                 std::optional(live.first().sessionKey));
        QCOMPARE(readQueueClaimArtifact(openRecoveryStore()).status,
                 PendingWaitQueueClaimArtifactStatus::absent);
        stopConnector(controller, m_connector->engine());
    }

    // The service answers a claim with a session whose seat data cannot be used, and the
    // end of that session goes unconfirmed: the panel lets go of the spent offer instead
    // of waiting forever, and the lobby's connect retries that end first.
    void aClaimSessionWhoseEndWentUnconfirmedIsEndedFromTheLobby()
    {
        if (qEnvironmentVariableIsSet(claimantEnvironment))
            QSKIP("only the killed launcher's own test runs in its process");
        QList<StandinSeat> &seats = m_service->state().seats();
        serviceQueue().join(demo, seats);
        m_service->state().freeSeat(0);
        const QString address = seats[0].address;
        seats[0].address = u"not an address"_qs;
        // The service refuses every end for now, and so leaves the seat running.
        m_service->state().refuseNext(u"end"_qs, u"END_BUSY"_qs, 1000);
        timings().endRetryPause = 10ms;

        LoadedMainWindow main;
        QVERIFY(main.window());
        LauncherController *controller = controllerOf(main);
        controller->seat()->useSupervisor(m_connector->engine());
        WaitQueue *queue = controller->waitQueue();
        submitLoginForm(main, demo);
        QTRY_VERIFY_WITH_TIMEOUT(queue->isOffered(), 10000);
        pressByViewKey(main, u"wait-queue-primary-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(controller->seat()->currentSession().failedAttemptEndUnconfirmed,
                                 15000);
        QCOMPARE(sessionsOf(*m_service, demo).size(), 1);
        const StandinSeatSession made = sessionsOf(*m_service, demo).first();
        QVERIFY(!made.ended);

        // Not frozen: no offer held, nothing running, the claim kept until the end.
        QTRY_VERIFY(!queue->hasEntry());
        QVERIFY(!queue->isOperationRunning());
        QVERIFY(queue->claimState().record);
        QCOMPARE(queue->claimState().record->startRequestKey, made.startRequestKey);

        // The service takes ends again and the seat is good again.
        while (m_service->state().takeRefusal(u"end"_qs)) {
        }
        seats[0].address = address;
        pressByViewKey(main, u"connection-failure-lobby-button"_qs);
        pressByViewKey(main, u"login-lobby-remote-button"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->state().seatSession(made.sessionKey)->ended, 10000);
        QCOMPARE(m_service->state().seatSession(made.sessionKey)->endKind,
                 u"queue_claim_payload_invalid"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!queue->claimState().record, 5000);
        QCOMPARE(readQueueClaimArtifact(openRecoveryStore()).status,
                 PendingWaitQueueClaimArtifactStatus::absent);
        // Then the member's own seat, asked for in the same press.
        expectConnected(main);
        QCOMPARE(ordinaryStarts(*m_service), 1);
        stopConnector(controller, m_connector->engine());
    }
};

QTEST_MAIN(TestWaitQueueRoad)
#include "tst_waitqueueroad.moc"
