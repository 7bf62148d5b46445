/*
 * Runs one end of a session from the first ledger entry to its outcome. endSessionAndCleanUp stops
 * the timers and the control socket, sends the end and takes one of three ways out:
 * finishConfirmed drops the session, stopLocalUse leaves a program exit to the resend loop, and
 * keepWatching resumes a normal session. They share the seat's CurrentSessionState, whose
 * failureLatch is set by a program exit or a confirmed end and released when the session goes on.
 * Since the seat can vanish during a wait, it is checked after each one.
 */
#include "seat/sessionendcleanup.h"

#include "common/logcategories.h"
#include "continuity/exitintentresender.h"
#include "ledger/logsessionevent.h"
#include "seat/sessionendreport.h"
#include "seat/sessionendrequest.h"

#include <QPointer>

namespace kavnir {

namespace {

const QString endCategory = u"SESSION_END"_qs;

void logEndStart(const SeatSession &seat, const QString &detail, const QString &endKind,
                 int exitCode)
{
    std::optional<int> code;
    // Exit code 0 leaves the entry without a support code.
    if (exitCode != 0)
        code = seat.supportCodeForLegacyCode(exitCode, endKind + u' ' + detail);
    logSessionEvent(endCategory, u"세션 종료 처리 시작"_qs, sessionEndStartDetail(endKind, detail),
                    code, SessionEventLevel::system);
}

// Marks the session for program exit 1 and stores its intent before the end goes out,
// so that a crash from here on leaves the intent for the next start.
void enterProgramExit(SeatSession &seat, const std::shared_ptr<ServiceSession> &session,
                      const QString &detail, const QString &endKind, int exitCode)
{
    ExitIntentResender *resender = seat.exitIntentResender();
    CurrentSessionState &state = seat.currentSession();
    // The seat has no resender once SessionEndBinding is destroyed. The end still goes out then,
    // but with no stored record and no loop behind it.
    if (resender) {
        resender->saveExitIntentRecord(session, detail, endKind, exitCode);
        resender->startExitIntentRetryLoop(session);
    }
    // The billed clock stops where the service last counted the member's minutes.
    seat.resetRemainingTimeClock(seat.member().remainingMinutes);
    // Only the session that is still current is marked, so a replacement does not inherit the
    // exit.
    if (state.session == session)
        state.programExit1Pending = true;
    state.failureLatch = true;
}

void clearIntentAfterConfirmation(SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    ExitIntentResender *resender = seat.exitIntentResender();
    if (!resender)
        return;
    // The service has already confirmed the end, so a record that cannot be removed must not turn
    // the result into a failure.
    try {
        resender->clearExitIntentRecord(session);
    } catch (const std::exception &failure) {
        // The record stays and so does its loop; the next confirmation deletes it.
        qCWarning(lcSeat) << "program-exit record not cleared:" << failure.what();
    }
}

QCoro::Task<> finishConfirmed(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                              bool exitIntentMode)
{
    QPointer<QObject> alive(seat);
    // With no session there is no claim, intent or key to settle, but the engine, clock and notice
    // below are still brought to rest.
    if (session) {
        seat->clearQueueClaimRecordOf(*session);
        if (exitIntentMode)
            clearIntentAfterConfirmation(*seat, session);
        // Stored before the wait below, so that a check made while the engine stops already finds
        // this key among the ended.
        seat->currentSession().lastEndedSessionKey = session->sessionKey;
    }
    seat->currentSession().failureLatch = true;
    co_await seat->supervisor().stopEngineProcess();
    if (!alive)
        co_return;
    CurrentSessionState &state = seat->currentSession();
    state.failedAttemptEndUnconfirmed = false;
    // Another session may have become current while the engine stopped; it keeps its place and its
    // launch options.
    if (session && state.session == session) {
        setLiveSession(state, nullptr);
        state.launchOptions.reset();
    }
    seat->resetRemainingTimeClock(seat->member().remainingMinutes);
    seat->connectionScreen().remoteClosedNotice = false;
    logSessionEvent(endCategory, u"세션 종료 확인 완료"_qs, u"서버 원장과 원격 엔진 정리 완료"_qs,
                    std::nullopt, SessionEventLevel::success);
    seat->rebuild();
}

void keepWatching(SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    CurrentSessionState &state = seat.currentSession();
    state.failureLatch = false;
    // The heartbeat and socket were stopped before the request and must come back, as the seat is
    // still in use. They stay off if the session was replaced, the server ended it or the screen
    // is gone.
    if (state.session == session && !state.serverEnded && seat.isMounted()) {
        seat.startHeartbeatTimer();
        seat.startControlSocket(session);
    }
    logSessionEvent(endCategory, u"세션 종료 미확인 · 로컬 세션 유지"_qs,
                    unconfirmedEndDetail(*session), std::nullopt, SessionEventLevel::error);
    seat.rebuild();
}

// Unlike keepWatching, this leaves the latch set and the timers and socket stopped.
void stopLocalUse(SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    seat.connectionScreen().remoteClosedNotice = true;
    if (ExitIntentResender *resender = seat.exitIntentResender())
        resender->startExitIntentRetryLoop(session);
    logSessionEvent(endCategory, u"종료① 전송 미확인 · 로컬 사용 중단"_qs,
                    u"영상과 과금 heartbeat를 중단했습니다. 같은 종료 요청을 재전달하며 서버 "
                    u"종료는 아직 미확인입니다."_qs,
                    std::nullopt, SessionEventLevel::error);
    seat.rebuild();
}

} // namespace

QCoro::Task<bool> endSessionAndCleanUp(SeatSession *seat, QString detail, QString endKind,
                                       int exitCode, bool exitIntent)
{
    QPointer<QObject> alive(seat);
    logEndStart(*seat, detail, endKind, exitCode);
    seat->cancelWatchdogTimers();
    seat->cancelHeartbeatTimer();
    seat->closeControlSocket();

    // The shared pointer keeps the session object alive through the waits, even if the seat lets
    // go of it.
    const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
    // A session already marked for program exit stays in that mode, so a later plain end cannot
    // bring it back under watch.
    const bool exitIntentMode = exitIntent || (session && session->programExit1Pending);
    if (session && exitIntentMode)
        enterProgramExit(*seat, session, detail, endKind, exitCode);

    // Nothing to end counts as confirmed, so the clean-up runs without a session too.
    bool confirmed = true;
    if (session) {
        // A QCoro task starts running when it is called, so the end is already under way while the
        // engine is being stopped. The await further down only collects the answer.
        QCoro::Task<bool> request = sendExitIntentEnd(session, detail, endKind, exitCode);
        if (exitIntentMode) {
            // The picture stops while the end is on its way.
            co_await seat->supervisor().stopEngineProcess();
            // No answer has been collected yet, hence false; after the next wait the real one is
            // returned.
            if (!alive)
                co_return false;
        }
        confirmed = co_await std::move(request);
        if (!alive)
            co_return confirmed;
    }

    if (confirmed) {
        co_await finishConfirmed(seat, session, exitIntentMode);
        co_return true;
    }
    // session is never null here, because without one confirmed stays true. Both functions rely on
    // that.
    if (exitIntentMode)
        stopLocalUse(*seat, session);
    else
        keepWatching(*seat, session);
    co_return false;
}

} // namespace kavnir
