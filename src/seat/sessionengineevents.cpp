/*
 * Turns the events and the exit of a session's connector into changes of the seat session. The
 * listener and exit callback are bound to one session; events pass a liveness filter and then
 * update the connection screen, start billing or go to close and failure handling. A closed view
 * keeps the session and raises a notice, while an exit either takes that same path or ends the
 * session on the service and shows a failure. All of it shares the seat's CurrentSessionState,
 * where failureLatch and serverEnded mute further events. Coroutines that use the seat after a
 * wait first test a QPointer to it.
 */
#include "seat/sessionengineevents.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "engine/enginelineprotocol.h"
#include "engine/failuretexts.h"
#include "ledger/logsessionevent.h"
#include "ledger/sensitivetextmasking.h"
#include "seat/billingconfirm.h"
#include "seat/billingstart.h"
#include "seat/connectflow.h"
#include "seat/connectwatchdog.h"
#include "service/memberprofile.h"
#include "system/playsound.h"

#include <QPointer>

namespace kavnir {

namespace {

using Type = EngineRuntimeEventType;

// The notice text after a kept exit with code 0, and whenever the given message is blank after
// trimming and masking.
const QString closedWindowText = u"원격 화면 창이 닫혔습니다."_qs;

// A pending program exit 1 overrides the videoReady flag, so such a session can be kept only on
// the strength of firstFrameSeen.
bool videoReadyOf(const ServiceSession &session)
{
    return !session.programExit1Pending && session.videoReady;
}

// The events of a session count only while it is the live one, the service has not
// ended it and no failure or requested stop is being handled.
bool acceptsEvents(SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    const CurrentSessionState &state = seat.currentSession();
    return isLiveSession(seat, session) && !state.serverEnded && !state.failureLatch;
}

void onProcessReady(SeatSession &seat, const EngineEvent &event)
{
    seat.currentSession().processReadySeen = true;
    logSessionEvent(u"ENGINE"_qs, u"원격 엔진 준비 완료"_qs, event.source, std::nullopt,
                    SessionEventLevel::success);
    // Step 3 is still short of connected; onFirstFrameShown moves the screen to step 4 and sets
    // that flag.
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.progressStep = 3;
    screen.statusText = u"원격 엔진이 정상 실행되어 화면 연결을 협상 중입니다."_qs;
    seat.rebuild();
}

void onInputFallback(SeatSession &seat, const EngineEvent &event)
{
    CurrentSessionState &state = seat.currentSession();
    if (!state.launchOptions || !allowsInputFallback(*state.launchOptions)) {
        return;
    }
    // The mode goes into the stored launch options as well as the shell, so that both name the
    // same one.
    const int mode = inputFallbackMode(seat.member().profile.allowedGameModes);
    state.launchOptions = withGameMode(*state.launchOptions, mode);
    seat.shell().setGameMode(mode);
    logSessionEvent(u"ENGINE"_qs, u"11번 기본 입력으로 자동 전환"_qs, event.message, std::nullopt,
                    SessionEventLevel::system);
    seat.rebuild();
}

void onViewClosed(SeatSession *seat, const std::shared_ptr<ServiceSession> &session,
                  const EngineEvent &event)
{
    if (seat->isExiting()) {
        return;
    }
    // All three conditions must hold: the profile setting, a screen marked connected and a
    // recognised close text. Any other close goes on to the path below that keeps the session.
    if (seat->member().profile.logoutOnRemoteClose && seat->connectionScreen().connected &&
        isMemberCloseOfRemoteWindow(event)) {
        seat->exitProgramFully(u"운영 설정에 따라 원격창 닫기를 프로그램 종료①로 처리"_qs,
                               u"normal"_qs, 0);
        return;
    }
    const EngineSupervisor &supervisor = seat->supervisor();
    // In mode 21 or 22 with the viewer reported closed, the connector is left running; otherwise
    // the close handler is asked to stop it.
    const bool gfeViewerKept = (supervisor.gameMode() == 21 || supervisor.gameMode() == 22) &&
                               supervisor.gfeViewerClosed();
    // Codes below 400 are replaced by 4400: an event code of 0 is shown as 4400, while 4005 passes
    // unchanged.
    runDetached(handleRemoteScreenClosed(seat, session, event.message,
                                         event.code < 400 ? 4400 : event.code, !gfeViewerKept),
                lcSeat, "remote screen close");
}

QCoro::Task<bool> refreshDetachedState(SeatSession *seat, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    const bool done = co_await syncDetachedState(seat, session);
    // Emptying the slot lets the next call start a new refresh; left filled, it would hand later
    // callers this finished answer.
    if (alive) {
        seat->currentSession().detachedSync.reset();
    }
    co_return done;
}

} // namespace

int inputFallbackMode(const QList<int> &allowedModes)
{
    // An empty list must be caught here because first() needs at least one element. Empty gives
    // 11, {21, 11} gives 11, and {21, 22} gives 21.
    if (allowedModes.isEmpty() || allowedModes.contains(11)) {
        return 11;
    }
    return allowedModes.first();
}

bool isMemberCloseOfRemoteWindow(const EngineEvent &event)
{
    // The comparison is exact and covers the whole message, so a close reported with other
    // wording, or from a source other than stdout, does not count as the member's own.
    static const QStringList texts{u"사용자가 원격 화면 닫기 버튼을 눌렀습니다."_qs,
                                   u"사용자가 메뉴의 닫기 버튼을 눌렀습니다."_qs,
                                   u"사용자가 원격 화면 닫기 단축키를 눌렀습니다."_qs,
                                   u"사용자가 원격 화면 종료 단축키를 눌렀습니다."_qs};
    return event.source == u"stdout" && texts.contains(event.message);
}

EngineSupervisor::EventListener engineListenerFor(SeatSession *seat,
                                                  std::shared_ptr<ServiceSession> session)
{
    // The raw seat pointer is used only after this guard is tested. The captured session ties the
    // listener to one start, so a late event from an earlier session fails the liveness test
    // instead of reaching its successor.
    QPointer<QObject> alive(seat);
    return [alive, seat, session](const EngineEvent &event) {
        if (alive) {
            onEngineEventForSession(seat, session, event);
        }
    };
}

EngineSupervisor::ExitCallback engineExitCallbackFor(SeatSession *seat,
                                                     std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    return [alive, seat, session](int exitCode) {
        if (alive) {
            // The callback itself cannot wait, so the exit handling runs detached and takes its
            // own guard on the seat.
            runDetached(onEngineExitForSession(seat, session, exitCode), lcSeat,
                        "connector exit handling");
        }
    };
}

void onEngineEventForSession(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                             const EngineEvent &event)
{
    // The filter is applied once, on entry. Handlers that wait run detached below, so the state
    // they find later may differ from what was tested here.
    if (!acceptsEvents(*seat, session)) {
        return;
    }
    switch (event.type) {
    case Type::processReady:
        onProcessReady(*seat, event);
        return;
    case Type::firstFrame:
        onFirstFrameShown(*seat, session);
        return;
    case Type::visualOk:
        runDetached(confirmVisualAndStartBilling(seat, session), lcSeat, "billing start");
        return;
    case Type::inputFallback:
        onInputFallback(*seat, event);
        return;
    case Type::viewClosed:
        onViewClosed(seat, session, event);
        return;
    case Type::failure:
        runDetached(seat->handleEngineFailure(session, event), lcSeat, "engine failure handling");
        return;
    }
}

void onFirstFrameShown(SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    CurrentSessionState &state = seat.currentSession();
    // Repeated frames stop here, and the event filter is applied again because this function can
    // also be called directly.
    if (state.firstFrameSeen || !acceptsEvents(seat, session)) {
        return;
    }
    // From here on a closed view, or an exit with code 0, can keep the session even if videoReady
    // is not set yet.
    state.firstFrameSeen = true;
    cancelWatchdogTimers(seat);
    state.connecting = false;
    logSessionEvent(u"VIDEO"_qs, u"원격 화면 연결 확인"_qs,
                    u"첫 영상 프레임 표시 완료 · 블랙화면 안정성 검증은 백그라운드에서 계속"_qs,
                    std::nullopt, SessionEventLevel::success);
    ConnectionScreenState &screen = seat.connectionScreen();
    // Taking the notice down also tells a close handler still waiting for its sound to leave the
    // screen alone.
    screen.remoteClosedNotice = false;
    screen.connected = true;
    screen.progressStep = 4;
    screen.statusText = u"원격 화면이 연결되었습니다 · 영상 상태를 확인하고 있습니다."_qs;
    seat.rebuild();
}

QCoro::Task<> onEngineExitForSession(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                     int exitCode)
{
    QPointer<QObject> alive(seat);
    cancelWatchdogTimers(*seat);
    CurrentSessionState &state = seat->currentSession();
    // An exit counts as expected when a stop or failure is already being handled, the service
    // ended the session, or the program is exiting. It is then only logged, without a notice or an
    // end request.
    const bool expected = state.failureLatch || state.serverEnded || seat->isExiting();
    state.connecting = false;
    const QString exitText = QString::number(exitCode);
    if (expected) {
        logSessionEvent(u"ENGINE"_qs, u"원격 엔진 정상 정리"_qs, u"종료 코드 "_qs + exitText,
                        std::nullopt, SessionEventLevel::system);
        co_return;
    }
    if (!isLiveSession(*seat, session)) {
        co_return;
    }
    const bool videoReady = videoReadyOf(*session);
    const QString detail = u"종료 코드 "_qs + exitText + u" · videoReady="_qs +
                           (videoReady ? u"true"_qs : u"false"_qs);
    std::optional<int> code;
    // Exit code 0 is logged without a support code.
    if (exitCode != 0) {
        code = seat->supportCodeForLegacyCode(normalizeEngineCode(exitCode, 4401), detail);
    }
    logSessionEvent(u"ENGINE"_qs, u"원격 엔진 프로세스 종료 감지"_qs, detail, code,
                    SessionEventLevel::warning);

    // With launch options present, exit code 1 keeps the session only if the video was ready,
    // while code 0 also keeps it after just a first frame. Without launch options the session is
    // ended in either case.
    const bool keep =
        state.launchOptions && (videoReady || (exitCode == 0 && state.firstFrameSeen));
    if (keep) {
        const QString message =
            exitCode != 0
                ? u"정상 영상 확인 후 원격 화면 프로그램이 종료되었습니다. 같은 좌석으로 다시 열 수 있습니다. (프로세스 코드 "_qs +
                      exitText + u")"_qs
                : closedWindowText;
        // The process has already exited, so the handler is told not to stop it.
        co_await handleRemoteScreenClosed(seat, session, message, 4400, false);
        co_return;
    }
    // The end request carries 4040 in place of exit code 0, or else the real code; the failure
    // screen below uses 4040 for both.
    const bool confirmed = co_await endFailedConnectSession(
        seat, session, u"사용 세션 시작 전에 원격 엔진이 종료됨"_qs, u"launch_failed"_qs,
        exitCode == 0 ? 4040 : exitCode, state.launchOptions);
    if (!alive || !seat->isMounted() || seat->isExiting() || !seat->isLoggedIn()) {
        co_return;
    }
    const QString line = u"첫 화면 확인 전에 원격 접속 프로그램이 종료되었습니다."_qs;
    showConnectFailure(*seat, 4040,
                       confirmed ? line : line + u"\n\n"_qs + failedEndUnconfirmedText());
}

QCoro::Task<> handleRemoteScreenClosed(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                       QString message, int code, bool stopEngine)
{
    QPointer<QObject> alive(seat);
    CurrentSessionState &state = seat->currentSession();
    // Evaluated before any wait or change, so a close that may not keep the session leaves timers
    // and screen untouched.
    const bool mayKeep = state.launchOptions && (videoReadyOf(*session) || state.firstFrameSeen);
    if (!mayKeep || !isLiveSession(*seat, session) || state.serverEnded || seat->isExiting()) {
        co_return;
    }
    cancelWatchdogTimers(*seat);
    state.connecting = false;
    // The refresh is not awaited, so a slow reply from the service delays neither the stop nor the
    // notice.
    if (!state.detachedSync) {
        runDetached(syncDetachedStateOnce(seat, session), lcSeat, "detached-state refresh");
    }
    if (stopEngine && seat->supervisor().process()) {
        // The latch must be up before the stop: the exit it causes is then treated as expected,
        // and events arriving meanwhile are dropped. Without it the exit would be handled as a
        // second close.
        state.failureLatch = true;
        state.engineStopInProgress = seat->isResumedPark(*session);
        co_await seat->supervisor().stopEngineProcess();
        if (!alive) {
            co_return;
        }
        // Lowered again because the session goes on; a latch left up would mute the events of a
        // reopened viewer.
        seat->currentSession().failureLatch = false;
        seat->currentSession().engineStopInProgress = false;
    }
    // The service may have ended the session, or another may have replaced it, during the stop;
    // neither should get this notice.
    if (!isLiveSession(*seat, session) || seat->currentSession().serverEnded) {
        co_return;
    }
    ConnectionScreenState &screen = seat->connectionScreen();
    const QString masked = maskSensitiveText(message.trimmed());
    screen.remoteClosedNotice = true;
    screen.remoteClosedTime = wallClockNow();
    // The count grows with each notice, so the second close is logged as number 2.
    screen.remoteClosedCount += 1;
    screen.remoteClosedCode = code;
    screen.remoteClosedText = masked.isEmpty() ? closedWindowText : masked;
    const bool billingBefore = !videoReadyOf(*session);
    logSessionEvent(u"REMOTE_CLOSE"_qs,
                    u"원격 화면 닫힘 감지 ("_qs + QString::number(screen.remoteClosedCount) +
                        u"회)"_qs,
                    (billingBefore ? u"첫 화면 확인 · 과금 시작 전"_qs : u"사용 세션 유지"_qs) +
                        u" · "_qs + screen.remoteClosedText,
                    code, SessionEventLevel::warning);
    // Without a visible window or a login the notice is still recorded, but the window is not
    // raised and no sound is played.
    if (!seat->isMounted() || !seat->isLoggedIn()) {
        seat->rebuild();
        co_return;
    }
    seat->bringWindowToFront();
    co_await playSound(u"e444"_qs);
    // Whoever took the notice down meanwhile (a restored or relaunched viewer) owns the
    // screen now; the notice's own state is never left without its buttons.
    if (!alive || !seat->isMounted() || !seat->isLoggedIn() || !isLiveSession(*seat, session) ||
        !screen.remoteClosedNotice) {
        co_return;
    }
    screen.connected = false;
    // Clears an earlier failure so that it does not stay beside the notice.
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.statusText = u"사용 세션은 유지 중이며 실제 과금은 서버 신호 상태에 따라 반영됩니다."_qs;
    seat->setViewIndex(LauncherView::Connection);
    seat->rebuild();
}

QCoro::Task<bool> syncDetachedState(SeatSession *seat, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    try {
        const HeartbeatAnswer answer = co_await seat->heartbeat().flight.sendDetachedOnce(session);
        // A reply for a session that is no longer live is dropped before its minutes could
        // overwrite the current value.
        if (!alive || !seat->isMounted() || !isLiveSession(*seat, session)) {
            co_return false;
        }
        storeRemainingMinutes(*seat, answer.remainingMinutes);
        // An end reported by the service still counts as a completed refresh, so the answer is
        // true.
        if (answer.ended) {
            co_await seat->handleServerSessionEnd(session, answer.reason);
            co_return true;
        }
        logBillingStartOnce(*session, !seat->currentSession().serverEnded);
        if (seat->connectionScreen().remoteClosedNotice) {
            seat->rebuild();
        }
        co_return true;
    } catch (const std::exception &error) {
        // A failed refresh is only logged and answered with false; the session itself stays as it
        // was.
        logSessionEvent(u"REMOTE_CLOSE"_qs, u"화면 분리 상태 동기화 지연"_qs,
                        QString::fromLocal8Bit(error.what()), std::nullopt,
                        SessionEventLevel::warning);
    }
    co_return false;
}

QCoro::Task<bool> syncDetachedStateOnce(SeatSession *seat, std::shared_ptr<ServiceSession> session)
{
    CurrentSessionState &state = seat->currentSession();
    if (!state.detachedSync) {
        state.detachedSync = SharedResult<bool>::start(refreshDetachedState(seat, session));
    }
    // Copied before waiting, because refreshDetachedState empties the slot when it finishes and a
    // reference into it would then be invalid.
    const SharedResult<bool> pending = *state.detachedSync;
    co_return co_await pending.result();
}

} // namespace kavnir
