/*
 * Takes a live session from its confirmed picture to running billing, or ends it. The screen shows
 * the connection first, then the ready signal goes out, a bounded wait looks for billing, and one
 * last status check chooses between carrying on, the server's own end handling and ending the seat
 * with 4310. The seat can be destroyed or given another session during a co_await, so the QPointer
 * and the live session are checked again before the work continues.
 */
#include "seat/billingconfirm.h"

#include "engine/enginesupervisor.h"
#include "engine/failuretexts.h"
#include "ledger/logsessionevent.h"
#include "seat/billingstart.h"
#include "seat/connectflow.h"
#include "seat/connectwatchdog.h"
#include "seat/heartbeattick.h"

#include <QPointer>

namespace kavnir {

namespace {

// The QPointer is tested first, so the && chain stops before it calls anything on a destroyed
// seat.
bool stillLive(SeatSession &seat, const QPointer<QObject> &alive,
               const std::shared_ptr<ServiceSession> &session)
{
    return alive && seat.isMounted() && isLiveSession(seat, session) &&
           !seat.currentSession().serverEnded;
}

// Clears the remote-closed notice and the error together with setting the connected flag, so the
// connected screen does not show leftovers of an earlier failure.
void showPictureConfirmed(SeatSession &seat)
{
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.progressStep = 4;
    screen.statusText = u"정상 영상과 실제 화면 출력이 확인되었습니다."_qs;
    screen.connected = true;
    screen.remoteClosedNotice = false;
    screen.remoteClosedTime = {};
    screen.remoteClosedCode = 0;
    screen.remoteClosedText.clear();
    screen.errorCode = 0;
    screen.errorMessage.clear();
    seat.setViewIndex(LauncherView::Connection);
    seat.rebuild();
}

// Both ways to confirmed billing end here, the one after the wait and the one after the last
// check. A resumed park is finished only at this point, once billing is known to run.
QCoro::Task<> billingStarted(SeatSession *seat, std::shared_ptr<ServiceSession> session)
{
    startBilledTimeClock(*seat);
    if (seat->isResumedPark(*session)) {
        co_await seat->finishParkedResume(session);
    }
}

QCoro::Task<> endUnconfirmedBilling(SeatSession *seat, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    CurrentSessionState &state = seat->currentSession();
    // The latch is up while the engine stops. confirmVisualAndStartBilling returns at once when it
    // is set, so a picture confirmed during the stop cannot begin a second billing start.
    state.failureLatch = true;
    co_await seat->supervisor().stopEngineProcess();
    if (!alive) {
        co_return;
    }
    state.failureLatch = false;
    seat->connectionScreen().remoteClosedNotice = true;
    const bool confirmed = co_await endFailedConnectSession(
        seat, session, u"실제 영상은 확인됐지만 서버 과금 시작 교집합을 확인하지 못함"_qs,
        u"billing_start_unconfirmed"_qs, 4310, state.launchOptions);
    if (!alive || !seat->isMounted()) {
        co_return;
    }
    QString text = seat->connectFailureMessage(4310, QString());
    // The failure is shown whether or not the service confirmed the end; an unconfirmed end only
    // adds a paragraph to the 4310 text.
    if (!confirmed) {
        text += u"\n\n"_qs + failedEndUnconfirmedText();
    }
    showConnectFailure(*seat, 4310, text);
}

} // namespace

QCoro::Task<> billingCheckHeartbeat(SeatSession *seat, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    QCoro::Task<std::optional<HeartbeatAnswer>> sending = heartbeatIfIdle(seat, session);
    const std::optional<HeartbeatAnswer> sent = co_await std::move(sending);
    // Without an answer this step changes nothing, yet waitForBillingStart still counts it as one
    // of its checks.
    if (!sent || !alive) {
        co_return;
    }
    const HeartbeatAnswer &answer = *sent;
    storeRemainingMinutes(*seat, answer.remainingMinutes);
    if (answer.ended) {
        co_await seat->handleServerSessionEnd(session, answer.reason);
        co_return;
    }
    logBillingStartOnce(*session, !seat->currentSession().serverEnded);
}

QCoro::Task<> confirmVisualAndStartBilling(SeatSession *seat,
                                           std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    CurrentSessionState &state = seat->currentSession();
    // Refuses a picture that arrives late: for a session that was replaced, that the server has
    // ended, or whose failure is being handled.
    if (!isLiveSession(*seat, session) || state.serverEnded || state.failureLatch) {
        co_return;
    }
    // The connect phase is over. Its timers go before the first co_await, since one left running
    // could fire in the middle of the billing wait.
    cancelWatchdogTimers(*seat);
    state.connecting = false;
    logSessionEvent(u"VIDEO"_qs, u"영상 출력 정상 확인"_qs,
                    u"실제 화면 출력 확인 · 서버에 과금 시작 신호 전송"_qs, std::nullopt,
                    SessionEventLevel::success);
    showPictureConfirmed(*seat);

    // A failed send also answers "not ended", so a lost reply leads into the billing wait below
    // and does not end the seat.
    const HeartbeatAnswer ready = co_await sendReadySignal(session);
    if (!alive || !seat->isMounted() || !isLiveSession(*seat, session)) {
        co_return;
    }
    storeRemainingMinutes(*seat, ready.remainingMinutes);
    if (ready.ended) {
        co_await seat->handleServerSessionEnd(session, ready.reason);
        co_return;
    }
    logBillingStartOnce(*session, !state.serverEnded);
    // Billing may already count once the ready reply has been applied; the waiting text and the
    // wait are then skipped.
    bool started = billingCountsAsStarted(*session);
    if (!started) {
        seat->connectionScreen().statusText =
            u"영상은 확인됐으며 서버 이용시간 시작을 확인하고 있습니다."_qs;
        seat->rebuild();
        // The task is made in a statement of its own: GCC 12 destroys the temporaries of a
        // co_await full-expression twice, which here would drop session references.
        QCoro::Task<BillingWaitResult> waiting =
            waitForBillingStart([session] { return billingCountsAsStarted(*session); },
                                [seat, session] { return billingCheckHeartbeat(seat, session); },
                                [alive, seat, session] {
                                    return stillLive(*seat, alive, session) && !seat->isExiting();
                                });
        const BillingWaitResult waited = co_await std::move(waiting);
        started = waited.started;
    }
    // The wait also stops when the session was replaced or ended by the server. Nothing is left to
    // decide here in that case.
    if (!stillLive(*seat, alive, session)) {
        co_return;
    }
    if (started) {
        co_await billingStarted(seat, session);
        co_return;
    }

    logSessionEvent(u"BILLING"_qs, u"서버 과금 시작 미확인 · 자동 종료"_qs,
                    u"VISUAL_OK 뒤 15초 동안 과금 승인 없음"_qs,
                    seat->supportCodeForLegacyCode(4310, u"BILLING_START_UNCONFIRMED"_qs),
                    SessionEventLevel::error);
    const HeartbeatAnswer last = co_await seat->heartbeat().flight.sendDetachedOnce(session);
    if (!stillLive(*seat, alive, session)) {
        co_return;
    }
    storeRemainingMinutes(*seat, last.remainingMinutes);
    // The last answer can still save the seat: if billing counts by now, the session goes on
    // exactly as if the wait had succeeded.
    const BillingVerdict verdict = billingVerdictAfterLastCheck(last, *session);
    if (verdict == BillingVerdict::serverEnded) {
        co_await seat->handleServerSessionEnd(session, last.reason);
    } else if (verdict == BillingVerdict::started) {
        // The flag can be a plain true because stillLive was checked just above, with no co_await
        // in between.
        logBillingStartOnce(*session, true);
        co_await billingStarted(seat, session);
    } else {
        co_await endUnconfirmedBilling(seat, session);
    }
}

} // namespace kavnir
