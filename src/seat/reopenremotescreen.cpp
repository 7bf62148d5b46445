/*
 * Brings the remote picture back for a seat that is still held, without assigning a new seat. The
 * path is a local decision from a snapshot, a wait for running detached refreshes, a check with
 * the service, then either the kept viewer's window or one new connector. The steps share the
 * seat's current session state, above all the connecting flag, and its connection screen. After
 * the waits on the service, the viewer and the launch, the flow asks whether its session is still
 * the live one, and otherwise stops without touching the newer state.
 */
#include "seat/reopenremotescreen.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "engine/viewercommands.h"
#include "ledger/logsessionevent.h"
#include "seat/billingstart.h"
#include "seat/connectwatchdog.h"
#include "seat/heartbeattick.h"
#include "seat/sessionengineevents.h"

#include <QPointer>
#include <QProcess>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

// Serves as the screen error after a failed stop, and as the legacy code from which the support
// code is looked up for a failed restore or stop.
constexpr int gfeStopFailureCode = 4402;

// The flow goes on only while the launcher shows its screens and the session it
// started for is still the live one.
bool stillCurrent(const QPointer<QObject> &alive, SeatSession *seat,
                  const std::shared_ptr<ServiceSession> &session)
{
    // The order matters: seat is a raw pointer to the object that alive tracks, so alive has to be
    // tested before seat is used. A mounted seat with a different live session also gives false.
    return alive && seat->isMounted() && isLiveSession(*seat, session);
}

void logReopen(const QString &title, const QString &detail, SessionEventLevel level,
               std::optional<int> code = std::nullopt)
{
    logSessionEvent(u"REOPEN"_qs, title, detail, code, level);
}

ReopenStartInputs startInputsOf(SeatSession &seat, const ReopenContext &context)
{
    const CurrentSessionState &state = seat.currentSession();
    const EngineSupervisor &supervisor = seat.supervisor();
    const QProcess *process = supervisor.process();
    ReopenStartInputs inputs;
    // A callback that was not set counts as false, so a context without it does not block the
    // reopen.
    inputs.spectatingLeaving = context.spectatingLeaving && context.spectatingLeaving();
    inputs.endInProgress = context.endInProgress && context.endInProgress();
    inputs.releasing = context.releasing && context.releasing();
    inputs.connecting = state.connecting;
    // A process that is still starting counts as running too, since its state is already different
    // from NotRunning.
    inputs.connectorRunning = process && process->state() != QProcess::NotRunning;
    inputs.gfeViewerInPlace = hasGfeViewerInPlace(supervisor);
    inputs.hasSession = state.session != nullptr;
    inputs.launchOptionsKnown = state.launchOptions.has_value();
    inputs.serverEnded = state.serverEnded;
    // A session without a key leaves the same empty text as no session at all. The start decision
    // tells the two apart through hasSession.
    if (state.session)
        inputs.sessionKey = state.session->sessionKey.value_or(QString());
    if (context.memory)
        inputs.last = *context.memory;
    inputs.now = std::chrono::steady_clock::now();
    inputs.repeatGuard = timings().reopenRepeatGuard;
    return inputs;
}

// Tells the member why nothing happens; true when the reopen goes on.
bool admitReopen(SeatSession &seat, const ReopenStartInputs &inputs)
{
    switch (decideReopenStart(inputs)) {
    case ReopenStart::ignore:
        // No toast here: the page is closing or the session is ending, so the press goes
        // unanswered on purpose.
        return false;
    case ReopenStart::releasing:
        seat.showToast(u"다른 컴퓨터로 원격 접속을 이전하고 있습니다."_qs, timings().toastDefault);
        return false;
    case ReopenStart::alreadyRunning:
        seat.showToast(u"원격 화면이 이미 실행 중입니다."_qs, timings().toastDefault);
        return false;
    case ReopenStart::noSession:
        seat.showToast(u"유지 중인 사용 세션이 없습니다. 다시 접속해 주세요."_qs,
                       timings().toastDefault);
        return false;
    case ReopenStart::tooSoon:
        seat.showToast(u"재열기 요청을 처리했습니다. 잠시 후 다시 눌러 주세요."_qs,
                       timings().reopenTooSoonToast);
        return false;
    case ReopenStart::proceed:
        return true;
    }
    return false;
}

// Lets every detached-state refresh in flight finish first, so that the reopen check
// reads the seat after it.
QCoro::Task<> waitForDetachedRefreshes(QPointer<QObject> alive, SeatSession *seat)
{
    while (alive && seat->currentSession().detachedSync) {
        // The handle is copied because the field in the session state can be cleared or replaced
        // while this wait runs.
        const SharedResult<bool> pending = *seat->currentSession().detachedSync;
        co_await pending.result();
        // A finished refresh that is still stored would keep the loop condition true, so the wait
        // ends here. If a newer unfinished one has taken its place, the loop goes round and waits
        // for that one as well.
        if (alive && seat->currentSession().detachedSync &&
            seat->currentSession().detachedSync->isFinished())
            co_return;
    }
}

// The seat cannot be reopened now: the notice stays, its state is refreshed, and the
// member learns why.
void keepNotice(SeatSession *seat, const std::shared_ptr<ServiceSession> &session,
                const ReopenContext &context)
{
    // The refresh marks the seat as being checked again as it starts: the member hears
    // what the reopen check found.
    const QString health =
        context.describeSeatHealth ? context.describeSeatHealth(session->seatHealth) : QString();
    // Left set, this flag would make the next press of the reopen button count as alreadyRunning,
    // and the member could not try again from the notice.
    seat->currentSession().connecting = false;
    seat->connectionScreen().remoteClosedNotice = true;
    runDetached(syncDetachedStateOnce(seat, session), lcSeat, "detached-state refresh");
    seat->rebuild();
    seat->showToast(health + u". 잠시 후 상태를 다시 확인해 주세요."_qs, timings().answerToast);
}

// Clears the closed notice together with its time, code and text, so that nothing of the old close
// is left beside the restored picture. The count of notices is not reset.
void showRestoredViewer(SeatSession &seat)
{
    seat.currentSession().connecting = false;
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.remoteClosedNotice = false;
    screen.remoteClosedTime = {};
    screen.remoteClosedCode = 0;
    screen.remoteClosedText.clear();
    screen.connected = true;
    screen.progressStep = 4;
    screen.statusText = u"기존 GFE 연결의 원격 화면을 다시 열었습니다."_qs;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    logReopen(u"GFE 동일 프로세스 화면 복원 성공"_qs,
              u"새 PIN·pairing·프로세스 실행 없이 viewer_state=streaming 복원"_qs,
              SessionEventLevel::success);
    seat.rebuild();
}

// Shows the kept viewer's window again; true when the reopen is done either way.
QCoro::Task<bool> restoreKeptViewer(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                    QPointer<EngineSupervisor> supervisor)
{
    // The result tells the caller whether to stop, not whether the picture is back. True also
    // covers a session that is no longer current, one that the service ended, and a window closed
    // again. False comes from a failed restore of a session that is still current, and leads on to
    // stopping the viewer.
    QPointer<QObject> alive(seat);
    ConnectionScreenState &screen = seat->connectionScreen();
    screen.statusText = u"기존 GFE 연결을 유지한 채 원격 화면을 다시 표시하고 있습니다."_qs;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    seat->rebuild();
    const ViewerCommandResult restored = co_await restoreViewerInPlace(supervisor);
    if (!stillCurrent(alive, seat, session))
        co_return true;
    if (!restored.ok) {
        logReopen(u"GFE 동일 프로세스 화면 복원 실패"_qs, restored.message,
                  SessionEventLevel::warning,
                  seat->supportCodeForLegacyCode(gfeStopFailureCode, restored.message));
        co_return false;
    }
    // The service hears of the picture after the window is back, and its answer can still report
    // that the session has ended. That case goes to the server-end handling before any heartbeat
    // timer is started.
    const HeartbeatAnswer ready = co_await sendReadySignal(session);
    if (!stillCurrent(alive, seat, session))
        co_return true;
    storeRemainingMinutes(*seat, ready.remainingMinutes);
    if (ready.ended) {
        seat->currentSession().connecting = false;
        co_await seat->handleServerSessionEnd(session, ready.reason);
        co_return true;
    }
    logBillingStartOnce(*session, !seat->currentSession().serverEnded);
    startHeartbeatTimer(seat);
    // The member closed the window again while the ready was on its way: that close's
    // notice stands, with its buttons, instead of a picture that is gone, and the service
    // hears that the viewer is detached, whatever the ready said.
    if (supervisor && supervisor->seen().viewClosed) {
        session->viewerState = u"detached"_qs;
        seat->currentSession().connecting = false;
        runDetached(syncDetachedStateOnce(seat, session), lcSeat, "detached-state refresh");
        seat->rebuild();
        co_return true;
    }
    showRestoredViewer(*seat);
    co_return true;
}

// A kept viewer that could not be shown again ends in order before a new one starts;
// true when it is gone and the relaunch may go on.
QCoro::Task<bool> stopKeptViewer(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                 QPointer<EngineSupervisor> supervisor)
{
    QPointer<QObject> alive(seat);
    // The latch is up for the length of this deliberate stop; SeatEngineFailurePort::attempt
    // reports it to the failure handling. It is lowered whenever the seat still exists, even if
    // the session changed meanwhile, so that it does not stay up for a later session.
    seat->currentSession().failureLatch = true;
    const ViewerCommandResult stopped = co_await gracefulStopViewer(supervisor);
    if (alive)
        seat->currentSession().failureLatch = false;
    if (!stillCurrent(alive, seat, session))
        co_return false;
    if (stopped.ok) {
        logReopen(u"GFE 정상 정리 뒤 재실행 1회 전환"_qs, stopped.message,
                  SessionEventLevel::system);
        co_return true;
    }
    // The old viewer may still hold the seat: pairing again now could give the seat two
    // viewers, so the session stays detached.
    seat->currentSession().connecting = false;
    // The notice returns before the refresh is awaited, so the member has its buttons during that
    // wait. The error texts follow afterwards, once the session is known to be still current.
    seat->connectionScreen().remoteClosedNotice = true;
    seat->rebuild();
    co_await syncDetachedStateOnce(seat, session);
    if (!stillCurrent(alive, seat, session))
        co_return false;
    ConnectionScreenState &screen = seat->connectionScreen();
    screen.errorCode = gfeStopFailureCode;
    screen.errorMessage = stopped.message;
    screen.statusText = u"기존 GFE 연결을 안전하게 정리하지 못해 재실행하지 않았습니다."_qs;
    screen.connected = false;
    logReopen(u"GFE 안전 재실행 차단"_qs,
              stopped.message + u" · hard kill 뒤 즉시 재pair하지 않고 화면 분리 상태 유지"_qs,
              SessionEventLevel::error,
              seat->supportCodeForLegacyCode(gfeStopFailureCode, stopped.message));
    seat->showToast(stopped.message, timings().engineStopFailureToast);
    seat->rebuild();
    co_return false;
}

// Resets the screen and the launch marks as for a fresh connect. Old marks such as firstFrameSeen
// would otherwise describe the viewer that is gone.
void showRelaunchProgress(SeatSession &seat)
{
    CurrentSessionState &state = seat.currentSession();
    ConnectionScreenState &screen = seat.connectionScreen();
    state.failureLatch = false;
    screen.remoteClosedNotice = false;
    state.firstFrameSeen = false;
    // Whole-number division drops a remainder: a count of 45500 would show as 45 seconds.
    screen.progressLimitSeconds = int(timings().watchdogReopenLimit.count() / 1000);
    // Has to be raised before relaunchConnector starts the watchdog, which is given this number to
    // know the attempt it watches.
    screen.attempt += 1;
    state.engineLaunchTime = wallClockNow();
    state.processReadySeen = false;
    screen.progressStep = 2;
    screen.elapsedSeconds = 0;
    screen.connected = false;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.errorDetail.clear();
    screen.statusText = u"기존 좌석으로 원격 화면을 바로 다시 열고 있습니다."_qs;
    seat.rebuild();
}

QCoro::Task<> relaunchConnector(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                QPointer<EngineSupervisor> supervisor,
                                ConnectorLaunchOptions options)
{
    QPointer<QObject> alive(seat);
    showRelaunchProgress(*seat);
    // Started ahead of the launch, so that the time the launch itself takes falls under the limit
    // too.
    startConnectWatchdog(seat, session, seat->connectionScreen().attempt,
                         timings().watchdogReopenLimit);
    // The caller tested supervisor just before, with no wait in between; after this wait it has to
    // be tested again.
    const EngineLaunchResult result = co_await supervisor->launchConnector(
        engineListenerFor(seat, session), engineExitCallbackFor(seat, session), options);
    if (!stillCurrent(alive, seat, session))
        co_return;
    if (result.ok) {
        logReopen(u"원격 엔진 재실행 성공"_qs, u"첫 프레임과 영상 안정성 신호 대기 중"_qs,
                  SessionEventLevel::success);
        // The launch can succeed and its process be gone by now. Then connecting is cleared here;
        // with a process present it stays set while the first frame is awaited.
        if (!supervisor || !supervisor->process())
            seat->currentSession().connecting = false;
        seat->rebuild();
        co_return;
    }
    QString message = result.message;
    message.replace(u'|', u' ');
    // Results below 400 are replaced by 4004, so a code of 0 is reported as 4004, while 400 or
    // 4402 passes unchanged.
    co_await seat->handleEngineFailure(session, EngineEvent{EngineRuntimeEventType::failure,
                                                            result.code < 400 ? 4004 : result.code,
                                                            message, u"fast_reconnect"_qs});
}

// After the service allowed the reopen: the kept viewer if it still can, else one new
// connector for the same seat.
QCoro::Task<> reopenAllowed(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                            QPointer<EngineSupervisor> supervisor, bool gfeViewerInPlace)
{
    // The flag passed in dates from the button press, so the viewer is looked up again before it
    // is used. A successful restore ends the work here. After a failed restore, or when the viewer
    // is no longer in place, a process that still exists has to be stopped before the relaunch; a
    // failed stop means no relaunch.
    QPointer<QObject> alive(seat);
    if (gfeViewerInPlace) {
        if (supervisor && hasGfeViewerInPlace(*supervisor)) {
            const bool done = co_await restoreKeptViewer(seat, session, supervisor);
            if (done || !stillCurrent(alive, seat, session))
                co_return;
        } else {
            logReopen(u"GFE 화면 프로세스 선종료 확인"_qs,
                      u"서버 재열기 승인 뒤 child가 이미 종료되어 새 프로세스 1회 경로로 전환"_qs,
                      SessionEventLevel::warning);
        }
        if (supervisor && supervisor->process()) {
            const bool stopped = co_await stopKeptViewer(seat, session, supervisor);
            if (!stopped)
                co_return;
        }
    }
    // Both can have gone during the waits above: forgetting an ended session, for one, resets the
    // launch options. The options are then handed over by value, so a later reset does not reach
    // the running launch.
    if (!supervisor || !seat->currentSession().launchOptions)
        co_return;
    co_await relaunchConnector(seat, session, supervisor, *seat->currentSession().launchOptions);
}

} // namespace

// The first matching case wins, so the order decides what the member is told. A seat being handed
// over with a connector still running answers releasing, not alreadyRunning.
ReopenStart decideReopenStart(const ReopenStartInputs &inputs)
{
    if (inputs.spectatingLeaving || inputs.endInProgress)
        return ReopenStart::ignore;
    if (inputs.releasing)
        return ReopenStart::releasing;
    // A running connector passes when it is a viewer kept in place, because that viewer is what
    // the reopen wants to show again. A connect in progress is refused in either case.
    if (inputs.connecting || (inputs.connectorRunning && !inputs.gfeViewerInPlace))
        return ReopenStart::alreadyRunning;
    if (!inputs.hasSession || !inputs.launchOptionsKnown || inputs.serverEnded)
        return ReopenStart::noSession;
    // With the default guard of 3000 ms, a press 2500 ms after the last reopen of the same key is
    // too soon, and one at exactly 3000 ms proceeds. A different key proceeds at once, as does a
    // remembered time that lies after now.
    if (inputs.last.at && inputs.last.sessionKey == inputs.sessionKey) {
        const auto since = inputs.now - *inputs.last.at;
        if (since >= std::chrono::steady_clock::duration::zero() && since < inputs.repeatGuard)
            return ReopenStart::tooSoon;
    }
    return ReopenStart::proceed;
}

QCoro::Task<> reopenRemoteScreen(SeatSession *seat, ReopenContext context)
{
    QPointer<QObject> alive(seat);
    const ReopenStartInputs inputs = startInputsOf(*seat, context);
    if (!admitReopen(*seat, inputs))
        co_return;
    // Written after admission, so refused presses do not lengthen the guard, and before the first
    // wait, so a reopen that fails later still counts.
    if (context.memory)
        *context.memory = ReopenMemory{inputs.sessionKey, inputs.now};
    const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
    const QPointer<EngineSupervisor> supervisor(&seat->supervisor());
    // Set before the first wait, so a second press during the flow is answered as alreadyRunning.
    // The exits that find the session replaced leave the flag alone, since it then belongs to the
    // newer state.
    seat->currentSession().connecting = true;
    seat->rebuild();
    co_await waitForDetachedRefreshes(alive, seat);
    if (!stillCurrent(alive, seat, session))
        co_return;
    // The refreshes just awaited may have brought the news that the service ended the session; the
    // service is then not asked for a reopen.
    if (seat->currentSession().serverEnded) {
        seat->currentSession().connecting = false;
        seat->rebuild();
        co_return;
    }
    logReopen(u"같은 PC 원격화면 재열기 요청"_qs,
              inputs.gfeViewerInPlace
                  ? u"GFE child·transport 유지 · 서버 동일 좌석 재검증 뒤 같은 창 복원"_qs
                  : u"좌석 재배정 없이 서버에서 동일 PC 생존·boot·실행정보 재검증"_qs,
              SessionEventLevel::system);

    const ReopenCheckAnswer check = co_await seat->heartbeat().flight.sendReopen(session);
    if (!stillCurrent(alive, seat, session))
        co_return;
    if (check.heartbeat.remainingMinutes)
        storeRemainingMinutes(*seat, check.heartbeat.remainingMinutes);
    if (check.heartbeat.ended) {
        seat->currentSession().connecting = false;
        logReopen(u"재열기 전 서버가 세션 종료를 확인"_qs, check.heartbeat.reason,
                  SessionEventLevel::warning);
        co_await seat->handleServerSessionEnd(session, check.heartbeat.reason);
        co_return;
    }
    // An answer without launch options is not enough to go on, and neither is one with them while
    // a program exit 1 is pending or the session may not reopen. The notice stays in these cases.
    if (!check.launchOptions || session->programExit1Pending || !session->canReopen) {
        keepNotice(seat, session, context);
        co_return;
    }
    logBillingStartOnce(*session, !seat->currentSession().serverEnded);
    CurrentSessionState &state = seat->currentSession();
    // The new options replace the old ones except for the game mode: with mode 2 before and mode 1
    // in the answer, the launch uses 2. If the old options are gone by now, the answer's own mode
    // stands.
    const int previousMode =
        state.launchOptions ? state.launchOptions->gameMode : check.launchOptions->gameMode;
    state.launchOptions = withGameMode(*check.launchOptions, previousMode);
    co_await reopenAllowed(seat, session, supervisor, inputs.gfeViewerInPlace);
}

} // namespace kavnir
