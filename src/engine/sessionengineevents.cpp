/*
 * Turns the remote engine's events and its exit into changes of the current session state, the
 * connection screen and the session log. Two factories bind host and session into callbacks; an
 * event then passes one gate and is dispatched by type, while an exit is judged as expected, as a
 * closed window over a session that goes on, or as a failed start. Both paths read failureLatch:
 * while it is set, events are dropped and an exit counts as expected. Coroutines that go on using
 * the host after a wait test a QPointer to its lifetime object first.
 */
#include "engine/sessionengineevents.h"

#include "common/clock.h"
#include "engine/connectwatchdog.h"
#include "engine/enginelineprotocol.h"
#include "ledger/logsessionevent.h"
#include "ledger/sensitivetextmasking.h"
#include "platform/playsound.h"
#include "seat/billingconfirm.h"
#include "seat/billingstart.h"
#include "seat/connectflow.h"

#include <QPointer>

namespace kavnir {

namespace {

using Type = EngineRuntimeEventType;

const QString closedWindowText = u"원격 화면 창이 닫혔습니다."_qs;

// programExit1Pending overrides a videoReady that is already set, so the decisions to keep a
// session and the billing text in the log treat such a session as not ready.
bool videoReadyOf(const ServiceSession &session)
{
    return !session.programExit1Pending && session.videoReady;
}

// The events of a session count only while it is the live one, the service has not
// ended it and no failure or requested stop is being handled.
bool acceptsEvents(SessionHost &host, const std::shared_ptr<ServiceSession> &session)
{
    const CurrentSessionState &state = host.currentSession();
    return isLiveSession(host, session) && !state.serverEnded && !state.failureLatch;
}

void onProcessReady(SessionHost &host, const EngineEvent &event)
{
    host.currentSession().processReadySeen = true;
    logSessionEvent(u"ENGINE"_qs, u"원격 엔진 준비 완료"_qs, event.source, std::nullopt,
                    SessionEventLevel::success);
    ConnectionScreenState &screen = host.connectionScreen();
    screen.progressStep = 3;
    screen.statusText = u"원격 엔진이 정상 실행되어 화면 연결을 협상 중입니다."_qs;
    host.rebuild();
}

void onInputFallback(SessionHost &host, const EngineEvent &event)
{
    CurrentSessionState &state = host.currentSession();
    if (!state.launchOptions || !allowsInputFallback(*state.launchOptions)) {
        return;
    }
    const int mode = inputFallbackMode(host.memberProfile().allowedGameModes);
    // The mode goes into both the launch options and the member record, so the two agree after the
    // switch.
    state.launchOptions = withGameMode(*state.launchOptions, mode);
    host.member().gameMode = mode;
    logSessionEvent(u"ENGINE"_qs, u"11번 기본 입력으로 자동 전환"_qs, event.message, std::nullopt,
                    SessionEventLevel::system);
    host.rebuild();
}

void onViewClosed(SessionHost *host, const std::shared_ptr<ServiceSession> &session,
                  const EngineEvent &event)
{
    if (host->isExiting()) {
        return;
    }
    // All three conditions are needed to leave the program: the setting, a connected screen and a
    // close made by the member. Any other loss of the window goes on to the path that keeps the
    // session.
    if (host->memberProfile().logoutOnRemoteClose && host->connectionScreen().connected &&
        isMemberCloseOfRemoteWindow(event)) {
        host->exitProgramFully(u"운영 설정에 따라 원격창 닫기를 프로그램 종료①로 처리"_qs,
                               u"normal"_qs, 0);
        return;
    }
    const EngineSupervisor &supervisor = host->supervisor();
    // In modes 21 and 22, a viewer that the supervisor reports as closed does not lead to an
    // engine stop; in the other cases the call below asks for one. Event codes under 400 are
    // replaced by 4400, so code 0 is shown as 4400 and 4401 stays.
    const bool gfeViewerKept = (supervisor.gameMode() == 21 || supervisor.gameMode() == 22) &&
                               supervisor.gfeViewerClosed();
    handleRemoteScreenClosed(host, session, event.message, event.code < 400 ? 4400 : event.code,
                             !gfeViewerKept);
}

QCoro::Task<bool> refreshDetachedState(SessionHost *host, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(host->lifetimeObject());
    const bool done = co_await syncDetachedState(host, session);
    // Emptying the slot lets a later syncDetachedStateOnce send a new request instead of joining
    // this finished one.
    if (alive) {
        host->currentSession().detachedSync.reset();
    }
    co_return done;
}

} // namespace

// The order of the list matters when 11 is not in it: {12, 21} gives 12, {21, 12} gives 21, and an
// empty list gives 11.
int inputFallbackMode(const QList<int> &allowedModes)
{
    if (allowedModes.isEmpty() || allowedModes.contains(11)) {
        return 11;
    }
    return allowedModes.first();
}

bool isMemberCloseOfRemoteWindow(const EngineEvent &event)
{
    // The whole message must equal one of these texts. If the engine changes its wording, the
    // close is no longer taken as the member's own and the logout setting has no effect.
    static const QStringList texts{u"사용자가 원격 화면 닫기 버튼을 눌렀습니다."_qs,
                                   u"사용자가 메뉴의 닫기 버튼을 눌렀습니다."_qs,
                                   u"사용자가 원격 화면 닫기 단축키를 눌렀습니다."_qs,
                                   u"사용자가 원격 화면 종료 단축키를 눌렀습니다."_qs};
    return event.source == u"stdout" && texts.contains(event.message);
}

EngineSupervisor::EventListener engineListenerFor(SessionHost *host,
                                                  std::shared_ptr<ServiceSession> session)
{
    // The callback may outlive the host, so the raw host pointer is used only while the QPointer
    // is set. The captured shared pointer keeps the session object alive as long as the callback
    // exists.
    QPointer<QObject> alive(host->lifetimeObject());
    return [alive, host, session](const EngineEvent &event) {
        if (alive) {
            onEngineEventForSession(host, session, event);
        }
    };
}

EngineSupervisor::ExitCallback engineExitCallbackFor(SessionHost *host,
                                                     std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(host->lifetimeObject());
    // The task is not awaited here. The coroutine takes its arguments by value, so it holds its
    // own share of the session after this callback has returned.
    return [alive, host, session](int exitCode) {
        if (alive) {
            onEngineExitForSession(host, session, exitCode);
        }
    };
}

void onEngineEventForSession(SessionHost *host, std::shared_ptr<ServiceSession> session,
                             const EngineEvent &event)
{
    if (!acceptsEvents(*host, session)) {
        return;
    }
    // There is no default branch: a type added to the enum is ignored at run time, and the
    // compiler can warn about it.
    switch (event.type) {
    case Type::processReady:
        onProcessReady(*host, event);
        return;
    case Type::firstFrame:
        onFirstFrameShown(*host, session);
        return;
    case Type::visualOk:
        confirmVisualAndStartBilling(host, session);
        return;
    case Type::inputFallback:
        onInputFallback(*host, event);
        return;
    case Type::viewClosed:
        onViewClosed(host, session, event);
        return;
    case Type::failure:
        host->handleEngineFailure(session, event);
        return;
    }
}

void onFirstFrameShown(SessionHost &host, const std::shared_ptr<ServiceSession> &session)
{
    CurrentSessionState &state = host.currentSession();
    // Works once for each session state. A repeated first frame must not put the screen back to
    // this step or overwrite a later status text.
    if (state.firstFrameSeen || !acceptsEvents(host, session)) {
        return;
    }
    state.firstFrameSeen = true;
    cancelWatchdogTimers(host);
    state.connecting = false;
    logSessionEvent(u"VIDEO"_qs, u"원격 화면 연결 확인"_qs,
                    u"첫 영상 프레임 표시 완료 · 블랙화면 안정성 검증은 백그라운드에서 계속"_qs,
                    std::nullopt, SessionEventLevel::success);
    ConnectionScreenState &screen = host.connectionScreen();
    screen.remoteClosedNotice = false;
    screen.connected = true;
    screen.progressStep = 4;
    screen.statusText = u"원격 화면이 연결되었습니다 · 영상 상태를 확인하고 있습니다."_qs;
    host.rebuild();
}

QCoro::Task<> onEngineExitForSession(SessionHost *host, std::shared_ptr<ServiceSession> session,
                                     int exitCode)
{
    QPointer<QObject> alive(host->lifetimeObject());
    cancelWatchdogTimers(*host);
    CurrentSessionState &state = host->currentSession();
    // handleRemoteScreenClosed sets the latch while it stops the engine, so the exit it causes is
    // logged here as an orderly clean-up and goes no further.
    const bool expected = state.failureLatch || state.serverEnded || host->isExiting();
    state.connecting = false;
    const QString exitText = QString::number(exitCode);
    if (expected) {
        logSessionEvent(u"ENGINE"_qs, u"원격 엔진 정상 정리"_qs, u"종료 코드 "_qs + exitText,
                        std::nullopt, SessionEventLevel::system);
        co_return;
    }
    if (!isLiveSession(*host, session)) {
        co_return;
    }
    const bool videoReady = videoReadyOf(*session);
    const QString detail = u"종료 코드 "_qs + exitText + u" · videoReady="_qs +
                           (videoReady ? u"true"_qs : u"false"_qs);
    // Stays empty for exit code 0, so a clean exit is logged without a support code.
    std::optional<int> code;
    if (exitCode != 0) {
        code = host->supportCodeForLegacyCode(normalizeEngineCode(exitCode, 4401), detail);
    }
    logSessionEvent(u"ENGINE"_qs, u"원격 엔진 프로세스 종료 감지"_qs, detail, code,
                    SessionEventLevel::warning);

    // A session with ready video is kept whatever the exit code. With only a first frame seen,
    // exit code 0 keeps it and exit code 1 ends it as a failed start. Launch options are needed in
    // both cases, as handleRemoteScreenClosed returns at once without them.
    const bool keep =
        state.launchOptions && (videoReady || (exitCode == 0 && state.firstFrameSeen));
    if (keep) {
        const QString message =
            exitCode != 0
                ? u"정상 영상 확인 후 원격 화면 프로그램이 종료되었습니다. 같은 좌석으로 다시 열 수 있습니다. (프로세스 코드 "_qs +
                      exitText + u")"_qs
                : closedWindowText;
        // Passes false for stopEngine because the process has already ended.
        co_await handleRemoteScreenClosed(host, session, message, 4400, false);
        co_return;
    }
    // Ends the session before anything is shown, since the answer decides whether the text about
    // an unconfirmed end is added. Exit code 0 is reported as 4040 because it names no failure.
    const bool confirmed = co_await endFailedConnectSession(
        host, session, u"사용 세션 시작 전에 원격 엔진이 종료됨"_qs, u"launch_failed"_qs,
        exitCode == 0 ? 4040 : exitCode, state.launchOptions);
    if (!alive || !host->isMounted() || host->isExiting() || !host->isLoggedIn()) {
        co_return;
    }
    const QString line = u"첫 화면 확인 전에 원격 접속 프로그램이 종료되었습니다."_qs;
    showConnectFailure(*host, 4040, confirmed ? line : line + u"\n\n"_qs + unconfirmedEndText());
}

QCoro::Task<> handleRemoteScreenClosed(SessionHost *host, std::shared_ptr<ServiceSession> session,
                                       QString message, int code, bool stopEngine)
{
    QPointer<QObject> alive(host->lifetimeObject());
    CurrentSessionState &state = host->currentSession();
    // Looser than the test in onEngineExitForSession: a first frame is enough here whatever the
    // code, because the view can close while the engine still runs.
    const bool mayKeep = state.launchOptions && (videoReadyOf(*session) || state.firstFrameSeen);
    if (!mayKeep || !isLiveSession(*host, session) || state.serverEnded || host->isExiting()) {
        co_return;
    }
    cancelWatchdogTimers(*host);
    state.connecting = false;
    // Started without waiting, so a slow answer does not hold up the handling of the closed
    // window. A sync that is already pending is left to finish.
    if (!state.detachedSync) {
        syncDetachedStateOnce(host, session);
    }
    if (stopEngine && host->supervisor().process()) {
        // Must be set before the stop: events and the exit callback can arrive during the wait,
        // and without the latch that exit would be handled as a second close or a failed start.
        state.failureLatch = true;
        state.engineStopInProgress = host->isResumedPark(*session);
        co_await host->supervisor().stopEngineProcess();
        if (!alive) {
            co_return;
        }
        // A latch left set would make acceptsEvents drop the later events of this session.
        host->currentSession().failureLatch = false;
        host->currentSession().engineStopInProgress = false;
    }
    // The session may have been replaced or ended by the service during the stop; its notice must
    // then not appear on the screen.
    if (!isLiveSession(*host, session) || host->currentSession().serverEnded) {
        co_return;
    }
    ConnectionScreenState &screen = host->connectionScreen();
    // Masked before it is stored, because the same text goes to both the screen and the log. A
    // blank message becomes the standard closed-window text.
    const QString masked = maskSensitiveText(message.trimmed());
    screen.remoteClosedNotice = true;
    screen.remoteClosedTime = wallClockNow();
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
    // Without a mounted, logged-in host the notice is stored, but no window is raised and no sound
    // is played.
    if (!host->isMounted() || !host->isLoggedIn()) {
        host->rebuild();
        co_return;
    }
    host->bringWindowToFront();
    co_await playSound(u"e444"_qs);
    // Everything is tested again because a logout or a new session can happen while the sound
    // plays.
    if (!alive || !host->isMounted() || !host->isLoggedIn() || !isLiveSession(*host, session)) {
        co_return;
    }
    screen.connected = false;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.statusText = u"사용 세션은 유지 중이며 실제 과금은 서버 신호 상태에 따라 반영됩니다."_qs;
    host->setViewIndex(2);
    host->rebuild();
}

QCoro::Task<bool> syncDetachedState(SessionHost *host, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(host->lifetimeObject());
    // handleRemoteScreenClosed does not await this work, so a failed request is logged and turned
    // into false here instead of being left as an exception in a task nobody reads.
    try {
        const HeartbeatAnswer answer = co_await host->heartbeat().flight.sendDetachedOnce(session);
        // A late answer for a session that is no longer live must not overwrite the remaining
        // minutes of the current one.
        if (!alive || !host->isMounted() || !isLiveSession(*host, session)) {
            co_return false;
        }
        storeRemainingMinutes(*host, answer.remainingMinutes);
        if (answer.ended) {
            co_await host->handleServerSessionEnd(session, answer.reason);
            // True means that the service's answer was handled, not that the session goes on; an
            // ended session gives true as well.
            co_return true;
        }
        logBillingStartOnce(*session, !host->currentSession().serverEnded);
        if (host->connectionScreen().remoteClosedNotice) {
            host->rebuild();
        }
        co_return true;
    } catch (const std::exception &error) {
        logSessionEvent(u"REMOTE_CLOSE"_qs, u"화면 분리 상태 동기화 지연"_qs,
                        QString::fromLocal8Bit(error.what()), std::nullopt,
                        SessionEventLevel::warning);
    }
    co_return false;
}

QCoro::Task<bool> syncDetachedStateOnce(SessionHost *host, std::shared_ptr<ServiceSession> session)
{
    CurrentSessionState &state = host->currentSession();
    if (!state.detachedSync) {
        state.detachedSync = SharedResult<bool>::start(refreshDetachedState(host, session));
    }
    // Callers that arrive during a sync share its request. The local copy is needed because
    // refreshDetachedState empties the slot when it finishes, while callers may still be waiting
    // on the result.
    const SharedResult<bool> pending = *state.detachedSync;
    co_return co_await pending.result();
}

} // namespace kavnir
