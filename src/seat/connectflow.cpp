/*
 * Runs one connect attempt from the guards to a started connector, and cleans up after one that
 * fails. runConnectFlow asks for a seat directly or through a wait-queue claim, and both ways meet
 * in launchAssignedSeat. The steps share CurrentSessionState: connecting marks a run in progress,
 * session is the one the seat tracks, and failedAttemptEndUnconfirmed makes the next connect retry
 * an end first. A co_await can outlast the seat or the run, so both are checked again afterwards.
 * A session the service has already made is ended, not merely forgotten.
 */
#include "seat/connectflow.h"

#include "common/clock.h"
#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "engine/failuretexts.h"
#include "ledger/logsessionevent.h"
#include "seat/connectwatchdog.h"
#include "seat/heartbeattick.h"
#include "seat/queueclaimflow.h"
#include "seat/seatstart.h"
#include "seat/seatstartfailure.h"
#include "seat/sessionendrequest.h"
#include "seat/sessionengineevents.h"
#include "service/memberprofile.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"

#include <QPointer>

namespace kavnir {

namespace {

using namespace std::chrono_literals;
using Guard = ConnectGuardOutcome;

Guard toast(const QString &text, std::chrono::milliseconds duration)
{
    return Guard{Guard::Kind::toast, text, duration};
}

// Member and dealer must both match; the same user id under another dealer code counts as another
// account.
bool ownedByMember(const OwnedRecord &record, const QString &memberId)
{
    return record.userId == memberId && record.dealerCode == u"kavnir";
}

QString joinModes(const QList<int> &modes)
{
    QStringList texts;
    for (int mode : modes) {
        texts << QString::number(mode);
    }
    return texts.join(u", "_qs);
}

// Refusal codes whose service text is shown as it is, not wrapped in a failure message.
bool showsServiceTextAsIs(const QString &code)
{
    static const QStringList codes{
        u"ACTIVE_SESSION_PRESERVED"_qs, u"RESUME_AVAILABLE"_qs,
        u"PARK_EXPIRED_PENDING_END"_qs, u"SESSION_ADMISSION_PAUSED"_qs,
        u"PREVIOUS_SESSION_CLEANUP"_qs, u"NO_FREE_SEAT_GAME_GROUP_NOT_CONFIGURED"_qs};
    return codes.contains(code);
}

// Also switches to the connection view, so a progress step brings the member back there from
// whichever view was open.
void setProgress(SeatSession &seat, int step, const QString &text)
{
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.progressStep = step;
    screen.statusText = text;
    seat.setViewIndex(LauncherView::Connection);
    seat.rebuild();
}

// Compares what a run began with to what the seat holds now. It keeps a shared reference to the
// session, so the run can still end that session after the seat has let go of it.
struct RunGuard
{
    QPointer<QObject> alive;
    SeatSession *seat;
    std::shared_ptr<ServiceSession> session;

    // The order matters: seat is a plain pointer and may be used only while alive still holds.
    bool screenGone() const { return !alive || !seat->isMounted(); }
    // The run's own session is gone from the seat: the run was abandoned.
    bool abandoned() const
    {
        if (screenGone()) {
            return true;
        }
        const CurrentSessionState &state = seat->currentSession();
        // A cleared connecting flag means the run was cancelled, and another session means that
        // something else took the seat over. An empty session alone does not count as abandoned
        // while connecting is still set.
        return !state.connecting || (state.session && state.session != session);
    }
};

// A seat the service assigned while the run was being abandoned is ended here, before
// its records are forgotten.
QCoro::Task<> endAbandonedSeat(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                               QString detail, std::optional<ConnectorLaunchOptions> options)
{
    QPointer<QObject> alive(seat);
    const bool confirmed = co_await endFailedConnectSession(seat, session, detail,
                                                            u"connect_cancel"_qs, 4102, options);
    // 4102 is shown only when the service did not confirm the end. A confirmed end stays silent,
    // as the member has already left the attempt.
    if (!confirmed && alive && seat->isMounted()) {
        showConnectFailure(*seat, 4102, failedEndUnconfirmedText());
    }
}

// The run ends without a seat; its session was never anything but the run's.
void dropRunSession(SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    CurrentSessionState &state = seat.currentSession();
    // Leaves the seat alone when it already tracks another session.
    if (state.session == session) {
        setLiveSession(state, nullptr);
    }
}

// Tries again to end the session that an earlier failed attempt left behind. It reports only
// through the seat's state, which runConnectFlow reads afterwards to decide whether a new connect
// may follow.
QCoro::Task<> retryFailedAttemptEnd(SeatSession *seat)
{
    QPointer<QObject> alive(seat);
    CurrentSessionState &state = seat->currentSession();
    // Without a tracked session there is nothing to send an end for, so the member only gets the
    // toast.
    if (!state.session) {
        seat->showToast(failedEndUnconfirmedText(), timings().unsettledEndToast);
        co_return;
    }
    state.connecting = true;
    const bool confirmed =
        co_await seat->end(u"이전 접속 실패 세션 종료 확인 재시도"_qs, u"failed_attempt_retry"_qs);
    if (!alive || !seat->isMounted()) {
        co_return;
    }
    // Must be off again before runConnectFlow checks the guards a second time, because they refuse
    // while connecting is set.
    seat->currentSession().connecting = false;
    if (!confirmed) {
        showConnectFailure(*seat, 4102, failedEndUnconfirmedText());
        seat->reportSessionEndFailure(u"이전 접속 실패 세션 종료 재확인 실패"_qs,
                                      failedEndUnconfirmedText());
    }
}

// Takes a snapshot of the seat's state, so the guards work on plain values. It is taken anew after
// a failed end was retried, since that retry changes the state.
ConnectGuardInputs guardInputs(SeatSession &seat)
{
    ConnectGuardInputs inputs;
    inputs.blockers = seat.connectBlockers();
    inputs.memberId = seat.member().memberId;
    inputs.gameMode = seat.member().gameMode;
    inputs.allowedGameModes = seat.member().profile.allowedGameModes;
    inputs.remainingMinutes = seat.member().remainingMinutes;
    inputs.liveSession = seat.currentSession().session != nullptr;
    inputs.failedAttemptEndUnconfirmed = seat.currentSession().failedAttemptEndUnconfirmed;
    inputs.connecting = seat.currentSession().connecting;
    inputs.connectorRunning = seat.supervisor().process() != nullptr;
    return inputs;
}

// Shows a refusal; true when the run may go on.
bool passGuard(SeatSession &seat, const Guard &guard)
{
    switch (guard.kind) {
    case Guard::Kind::proceed:
    // This kind passes without a message. The caller must look at guard.kind itself and run the
    // retry before it goes on.
    case Guard::Kind::retryFailedEnd:
        return true;
    case Guard::Kind::toast:
        seat.showToast(guard.text, guard.duration);
        return false;
    case Guard::Kind::timedMessage:
        seat.showTimedMessage(guard.text, guard.duration, u"Message"_qs);
        return false;
    }
    return false;
}

// Clears what the last attempt left, so that its notices, errors and launch options do not leak
// into the new one. The attempt number is the exception: it counts up and is handed to the connect
// watchdog.
void resetAttempt(SeatSession &seat)
{
    CurrentSessionState &state = seat.currentSession();
    ConnectionScreenState &screen = seat.connectionScreen();
    state.failureLatch = false;
    state.serverEnded = false;
    // Milliseconds become whole seconds with the rest cut off: 45,500 gives 45.
    screen.progressLimitSeconds = int(timings().watchdogConnectLimit.count() / 1000);
    screen.remoteClosedNotice = false;
    screen.remoteClosedTime = {};
    screen.remoteClosedCode = 0;
    screen.remoteClosedText.clear();
    screen.remoteClosedCount = 0;
    screen.serverEndedNotice = false;
    screen.serverEndedTime = {};
    screen.serverEndedCode = 0;
    screen.serverEndedText.clear();
    state.launchOptions.reset();
    screen.attempt += 1;
    state.connectStartTime = wallClockNow();
    state.engineLaunchTime.reset();
    state.processReadySeen = false;
    state.firstFrameSeen = false;
    screen.elapsedSeconds = 0;
    screen.connected = false;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.errorDetail.clear();
    setProgress(seat, 0, u"접속 가능한 PC방 좌석을 찾고 있습니다."_qs);
}

// The password of the current login comes first, and the saved one is read only when that is
// empty. The result can still be empty, which runConnectFlow reports as 4104.
QString memberPassword(SeatSession &seat)
{
    QString password = seat.member().sessionPassword;
    if (password.isEmpty()) {
        password = unscrambleLocalValue(readLauncherSetting(u"lastLoginPw"_qs));
    }
    return password;
}

// Turns a refused start into a place in the wait queue or a failure on the screen, and ends a
// session the service made in spite of the refusal.
QCoro::Task<> showSeatRefusal(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                              SeatStartAnswer answer)
{
    QPointer<QObject> alive(seat);
    const QString code = session->lastStartCode;
    if (code == u"NO_FREE_SEAT" && answer.queueReply) {
        // A full house is no error when the member can be queued: the run's session is dropped and
        // a toast takes the place of the failure screen. If enterWaitQueue gives no text, the
        // ordinary refusal below applies.
        if (const std::optional<QString> joined = seat->enterWaitQueue(*answer.queueReply)) {
            dropRunSession(*seat, session);
            seat->showToast(*joined, timings().heldBackToast);
            co_return;
        }
    }
    const int legacy = seatStartFailureCode(code);
    logSessionEvent(u"ALLOCATE"_qs, u"좌석 배정 요청 실패"_qs, u"서버 응답 코드 "_qs + code,
                    seat->supportCodeForLegacyCode(legacy, code), SessionEventLevel::error,
                    session->startDiagnostics);
    QString text = seatStartErrorText(*session, answer.message);
    // The text uses '|' as a separator, so "A|B" is shown on two lines.
    text.replace(u'|', u'\n');
    QString shown = showsServiceTextAsIs(code) ? text : seat->connectFailureMessage(legacy, text);
    co_await seat->reportConnectionError(session, code + u" · "_qs + text, u"ALLOCATE"_qs, legacy);
    if (!alive) {
        co_return;
    }
    bool forget = true;
    // A key means that a session exists on the service although the start was refused. If its end
    // is not confirmed, the session must stay on the seat, because retryFailedAttemptEnd needs it.
    if (session->sessionKey) {
        const bool confirmed =
            co_await endFailedConnectSession(seat, session, u"좌석 배정 응답 검증 실패: "_qs + code,
                                             u"launch_failed"_qs, legacy, std::nullopt);
        if (!alive) {
            co_return;
        }
        if (!confirmed) {
            shown += u"\n\n"_qs + failedEndUnconfirmedText();
            forget = false;
        }
    }
    showConnectFailure(*seat, legacy, shown);
    if (forget) {
        dropRunSession(*seat, session);
    }
}

// Brings an assigned seat to a running connector. The control socket and the watchdog are started
// before the launch, and the outcome is judged only after checking that the member has not
// cancelled meanwhile.
QCoro::Task<> launchAssignedSeat(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                 ConnectorLaunchOptions options)
{
    QPointer<QObject> alive(seat);
    RunGuard guard{alive, seat, session};
    CurrentSessionState &state = seat->currentSession();
    ConnectionScreenState &screen = seat->connectionScreen();
    const int attempt = screen.attempt;
    const QString reassigned = session->reassigned ? u" · 다른 PC방 좌석으로 재배정"_qs : QString();
    const QString shop = session->shopName.isEmpty() ? session->shopCode : session->shopName;
    logSessionEvent(u"ALLOCATE"_qs, u"원격 좌석 배정 완료"_qs,
                    u"원격 좌석이 배정되었습니다."_qs + reassigned, std::nullopt,
                    SessionEventLevel::success,
                    shop + u" · PC "_qs + session->seatNumber + u" · "_qs + session->seatAddress +
                        (session->reassigned ? u" · 다른 PC방으로 재배정"_qs : QString()));
    setProgress(*seat, 1, u"접속할 좌석이 배정되어 PC방 컴퓨터를 확인하고 있습니다."_qs);
    if (session->reassigned && !session->shopName.isEmpty()) {
        seat->showToast(u"자리가 있는 ["_qs + session->shopName + u"] PC방으로 배정되었습니다."_qs,
                        timings().answerToast);
    }
    // Stored before the launch, so that a later failure, such as billing that does not start, can
    // pass the options on when it ends the seat.
    state.launchOptions = options;
    seat->startControlSocket(session);
    // Started ahead of the launch, so the time the launch itself takes counts towards the connect
    // limit.
    startConnectWatchdog(seat, session, attempt, timings().watchdogConnectLimit);
    state.engineLaunchTime = wallClockNow();
    logSessionEvent(u"ENGINE"_qs, u"원격 엔진 실행 요청"_qs,
                    u"배정된 원격 좌석에 실행 요청 · 시도 "_qs + QString::number(attempt),
                    std::nullopt, SessionEventLevel::info,
                    u"배정 IP "_qs + session->seatAddress + u" · 시도 "_qs +
                        QString::number(attempt));
    setProgress(*seat, 2, u"원격 접속 프로그램을 실행하고 있습니다."_qs);

    const EngineLaunchResult result = co_await seat->supervisor().launchConnector(
        engineListenerFor(seat, session), engineExitCallbackFor(seat, session), options);
    // Checked before the result: even a successful launch is of no use to a run that was
    // cancelled, and its seat has to be given back.
    if (guard.abandoned()) {
        co_await endAbandonedSeat(
            seat, session, u"원격 엔진 실행을 기다리는 동안 고객이 접속을 취소하거나 창을 닫음"_qs,
            options);
        if (alive) {
            seat->currentSession().connecting = false;
        }
        co_return;
    }
    if (result.ok) {
        logSessionEvent(u"ENGINE"_qs, u"원격 엔진 실행 성공"_qs,
                        u"실제 시작 표식과 첫 프레임 대기 중"_qs, std::nullopt,
                        SessionEventLevel::success);
        // The connector may have exited, or the session may have ended, before this resumes, so
        // heartbeats start only if both are still there. connecting then stays set until the
        // picture is confirmed.
        if (seat->supervisor().process() && isLiveSession(*seat, session)) {
            startHeartbeatTimer(seat);
        } else {
            state.connecting = false;
        }
        co_return;
    }
    QString message = result.message;
    message.replace(u'|', u' ');
    // Codes under 400 are replaced by 4004, so a result with code 0 is handled as 4004 while 4005
    // is kept.
    co_await seat->handleEngineFailure(session, EngineEvent{EngineRuntimeEventType::failure,
                                                            result.code < 400 ? 4004 : result.code,
                                                            message, u"process_start"_qs});
}

// The offer a claim names is still the queue's current offer, and nothing else runs on it.
bool claimIsStale(const ConnectRunOptions &options)
{
    const WaitQueue *queue = options.queue;
    // A claim whose queue is gone or whose entry is missing counts as stale, so the guards refuse
    // it before anything uses them.
    if (!queue || !options.claimEntry) {
        return true;
    }
    const WaitQueueEntry *current = queue->currentEntry();
    // Offers are compared by token, since the queue may have moved on. If offer A was clicked and
    // B is current by now, the claim is stale although an offer exists.
    return !current || current->token != options.claimEntry->token || !current->isOffered() ||
           queue->isOperationRunning();
}

ConnectGuardInputs runGuardInputs(SeatSession &seat, const ConnectRunOptions &options)
{
    ConnectGuardInputs inputs = guardInputs(seat);
    if (options.claimEntry) {
        inputs.claim = true;
        inputs.claimStale = claimIsStale(options);
    }
    return inputs;
}

bool isClaim(const ConnectRunOptions &options)
{
    return options.claimEntry && options.queue;
}

// Nothing was sent yet: a claim goes back to its offer in the lobby, an ordinary run
// shows the failure on the connection screen.
void failBeforeRequest(SeatSession &seat, const ConnectRunOptions &options, int code,
                       const QString &message)
{
    seat.currentSession().connecting = false;
    if (isClaim(options)) {
        // runConnectFlow has already called beginClaim at this point, so the attempt has to be
        // closed on the queue before the message is shown.
        finishQueueClaimAttempt(*options.queue, *options.claimEntry);
        seat.showToast(message, timings().failureToast);
        return;
    }
    showConnectFailure(seat, code, message);
}

// The run was abandoned while its start was out: whatever the service made for it is
// ended, since nobody else will.
QCoro::Task<> endAbandonedStart(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                SeatStartAnswer answer)
{
    QPointer<QObject> alive(seat);
    const QString detail = u"좌석 배정 응답 도착 전에 고객이 접속을 취소하거나 창을 닫음"_qs;
    if (answer.ok && answer.launchOptions) {
        // The launch options go along because an unconfirmed end puts the session back on the
        // seat, where the options are kept with it.
        co_await endAbandonedSeat(seat, session, detail, answer.launchOptions);
    } else if (session->sessionKey) {
        // The service created a session whose reply then failed its checks.
        co_await endAbandonedSeat(seat, session, detail, std::nullopt);
    }
    if (alive) {
        seat->currentSession().connecting = false;
    }
}

// A claim the service refused although it made a seat session: that session is ended,
// and only a confirmed end settles the claim.
QCoro::Task<> endCreatedClaimSession(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                     QPointer<WaitQueue> queue, QString serviceMessage)
{
    QPointer<QObject> alive(seat);
    const QString code = session->lastStartCode;
    const int legacy = seatStartFailureCode(code);
    const bool confirmed = co_await endFailedConnectSession(
        seat, session, u"대기 좌석 claim 응답 검증 실패: "_qs + code,
        u"queue_claim_payload_invalid"_qs, legacy, std::nullopt);
    if (!alive) {
        co_return;
    }
    if (confirmed) {
        // The queue can disappear during the wait independently of the seat, so it has a check of
        // its own.
        if (queue) {
            clearQueueClaimRecord(*queue, *session);
            queue->resetWaitQueue();
        }
        showConnectFailure(
            *seat, legacy,
            seat->connectFailureMessage(
                legacy, u"서버 좌석 응답을 검증하지 못해 생성된 세션을 안전하게 종료했습니다."_qs));
        co_return;
    }
    // The offer is spent on the session the service made; the panel lets go of it so
    // that the lobby's connect retries that session's end. The record stays until the
    // end is confirmed.
    if (queue) {
        queue->resetWaitQueue();
    }
    QString text = seatStartErrorText(*session, serviceMessage);
    text.replace(u'|', u'\n');
    showConnectFailure(*seat, legacy,
                       seat->connectFailureMessage(legacy, text) + u"\n\n"_qs +
                           failedEndUnconfirmedText());
}

// Sends the claim for an offered seat and sorts its outcome: a seat is launched, a session made in
// spite of a refusal is ended, and a plain refusal goes back to the queue's own handling.
QCoro::Task<> runClaimStart(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                            ConnectRunOptions options)
{
    QPointer<QObject> alive(seat);
    const WaitQueueEntry entry = *options.claimEntry;
    logSessionEvent(u"ALLOCATE"_qs, u"최적 좌석 배정 요청"_qs,
                    u"회원 "_qs + session->memberId + u" · 대기 좌석 접속"_qs);
    QCoro::Task<QueueClaimResult> claiming = sendQueueClaim(options.queue, session, entry);
    const QueueClaimResult result = co_await std::move(claiming);
    // Both parts are needed: an assigned outcome without launch options cannot start the connector
    // and takes the refusal path below.
    const bool assigned =
        result.outcome == QueueClaimOutcome::seatAssigned && result.answer.launchOptions;
    // The offer is used up once a seat is assigned, so the queue is reset even if the run turns
    // out to be abandoned. That is why this stands before the abandoned check.
    if (assigned && options.queue) {
        options.queue->resetWaitQueue();
    }

    const RunGuard runGuard{alive, seat, session};
    if (runGuard.abandoned()) {
        co_await endAbandonedStart(seat, session, result.answer);
        co_return;
    }
    if (assigned) {
        co_await launchAssignedSeat(seat, session, *result.answer.launchOptions);
        co_return;
    }
    seat->currentSession().connecting = false;
    cancelWatchdogTimers(*seat);
    if (result.outcome == QueueClaimOutcome::sessionCreated) {
        co_await endCreatedClaimSession(seat, session, options.queue, result.answer.message);
        co_return;
    }
    // The run's session is no longer tracked from here on, and what becomes of the offer depends
    // on the claim's result.
    dropRunSession(*seat, session);
    co_await settleRefusedQueueClaim(options.queue, result, entry);
}

} // namespace

// Returns the first refusal that applies, so the order decides which message the member sees when
// several things are unsettled. Unsettled records come before the end retry, which keeps that
// retry from starting while another recovery is still open. After the retry the first block is
// skipped, as it was passed before, and only the parked seat and the running connect are tested
// again.
ConnectGuardOutcome checkConnectGuards(const ConnectGuardInputs &inputs, bool afterFailedEndRetry)
{
    const ConnectBlockers &b = inputs.blockers;
    if (!afterFailedEndRetry) {
        if (b.exitRecordPendingOrChecking) {
            return toast(u"이전 프로그램 종료① 요청을 먼저 서버에서 확인해야 합니다."_qs,
                         timings().heldBackToast);
        }
        if (!inputs.allowedGameModes.contains(inputs.gameMode)) {
            return Guard{Guard::Kind::timedMessage,
                         u"이 게임 상품에서 허용되는 접속모드는 "_qs +
                             joinModes(inputs.allowedGameModes) +
                             u" 뿐입니다.\n그 중 하나를 선택해 주세요."_qs,
                         timings().heldBackToast};
        }
        if (b.handoverCheckRunning) {
            return toast(u"기존 세션과 다른 컴퓨터 이어하기 상태를 먼저 확인하고 있습니다."_qs,
                         timings().heldBackToast);
        }
        if (b.handoverRecordUnreadable) {
            return toast(
                u"이전 장치 이어하기 보안표를 읽지 못했습니다.\n새 좌석을 배정하지 말고 관리자에게 문의해 주세요."_qs,
                timings().unsettledEndToast);
        }
        if (b.handoverRecord) {
            return toast(ownedByMember(*b.handoverRecord, inputs.memberId)
                             ? u"이전 장치 이어하기 결과를 먼저 안전 복구해야 합니다."_qs
                             : u"다른 계정의 장치 이어하기 결과를 먼저 복구해야 합니다."_qs,
                         timings().recoveryFirstToast);
        }
        // Having no minutes does not stop a member with a live session here, because the session's
        // unconfirmed end must still be able to reach the retry below.
        if (inputs.remainingMinutes <= 0 && !inputs.liveSession) {
            return Guard{Guard::Kind::timedMessage,
                         u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs,
                         timings().noMinutesMessage};
        }
        if (b.otherComputerUnsettled) {
            return toast(
                u"다른 컴퓨터의 기존 세션 상태가 확정되지 않아 새 좌석 배정을 막았습니다.\n다시 로그인해 안전 확인해 주세요."_qs,
                timings().otherComputerUnsettledToast);
        }
        if (b.claimRecordUnreadable) {
            return toast(
                u"이전 접속 전환 보안표를 읽지 못했습니다.\n새 좌석을 배정하지 말고 관리자에게 문의해 주세요."_qs,
                timings().unsettledEndToast);
        }
        if (b.claimRecord && !ownedByMember(*b.claimRecord, inputs.memberId)) {
            return toast(u"다른 계정의 접속 전환 결과를 먼저 복구해야 합니다."_qs,
                         timings().recoveryFirstToast);
        }
        // The member's own claim record blocks an ordinary connect but not the claim itself. A
        // record that names the tracked session is let through too, since that session only needs
        // its end retried below.
        if (b.claimRecord && !inputs.claim && !b.claimRecordOfLiveSession) {
            return toast(u"이전 접속 전환 결과를 같은 요청으로 먼저 복구해야 합니다."_qs,
                         timings().recoveryFirstToast);
        }
        if (b.waitQueueEntryHeld && !inputs.claim) {
            return toast(u"접속 알림 예약 상태를 먼저 확인해 주세요."_qs, timings().answerToast);
        }
        if (inputs.claim && inputs.claimStale) {
            return toast(u"접속 가능 알림 상태를 다시 확인해 주세요."_qs, timings().answerToast);
        }
        if (inputs.failedAttemptEndUnconfirmed) {
            return Guard{Guard::Kind::retryFailedEnd, {}, {}};
        }
    }
    if (b.parkedTicketHeld || b.recoveryCleanUpOutstanding) {
        return toast(u"남아 있는 원격 PC 보존 정보를 먼저 확인·정리해 주세요."_qs,
                     timings().failureToast);
    }
    if (inputs.connecting || inputs.connectorRunning) {
        return toast(u"이미 원격 접속이 진행 중입니다."_qs, timings().toastDefault);
    }
    return {};
}

// The whole connect, for the lobby's button, an alternate seat and a queue claim alike. The local
// checks come first, so a missing connector or password is reported before the service is asked
// for a seat.
QCoro::Task<> runConnectFlow(SeatSession *seat, ConnectRunOptions options)
{
    QPointer<QObject> alive(seat);
    ConnectGuardOutcome guard = checkConnectGuards(runGuardInputs(*seat, options));
    if (!passGuard(*seat, guard)) {
        co_return;
    }
    if (guard.kind == Guard::Kind::retryFailedEnd) {
        co_await retryFailedAttemptEnd(seat);
        // A new seat is asked for only when the old session is really gone; a flag still set or a
        // session still tracked stops the run here.
        if (!alive || !seat->isMounted() || seat->currentSession().failedAttemptEndUnconfirmed ||
            seat->currentSession().session) {
            co_return;
        }
        if (!passGuard(*seat, checkConnectGuards(runGuardInputs(*seat, options), true))) {
            co_return;
        }
    }
    const bool claiming = isClaim(options);
    // From here on the queue regards the claim as running, so an early exit goes through
    // failBeforeRequest, which closes it again.
    if (claiming) {
        options.queue->beginClaim();
    }

    CurrentSessionState &state = seat->currentSession();
    const MemberState &member = seat->member();
    // Set with no co_await after the last guard check, so two runs cannot both pass the guards
    // before one of them is marked as connecting.
    state.connecting = true;
    logSessionEvent(u"CONNECT"_qs, u"원격 PC 접속 시작"_qs,
                    u"게임 "_qs + member.gameName + u" · 선택 스트리밍모드 "_qs +
                        QString::number(member.gameMode),
                    std::nullopt, SessionEventLevel::system);

    const std::optional<QString> connector = seat->supervisor().locateConnectorExecutable();
    if (!connector) {
        failBeforeRequest(*seat, options, 4005,
                          seat->connectFailureMessage(4005, u"원격agent 파일이 없습니다."_qs));
        co_return;
    }
    const EngineLaunchResult prepared = EngineSupervisor::prepareConnectorFolder(*connector);
    if (!prepared.ok) {
        failBeforeRequest(*seat, options, prepared.code < 400 ? 4004 : prepared.code,
                          seat->connectFailureMessage(prepared.code, prepared.message));
        co_return;
    }

    // Comes after the connector checks, so a missing file does not count as a new attempt or wipe
    // the state of the last one.
    resetAttempt(*seat);
    const QString password = memberPassword(*seat);
    if (password.isEmpty()) {
        failBeforeRequest(*seat, options, 4104,
                          seat->connectFailureMessage(4104, u"접속 정보 없음"_qs));
        co_return;
    }
    // A claim takes over the session the queue already holds, if there is one. A newly made
    // session is stored in the queue below, so that a repeated claim finds it again.
    std::shared_ptr<ServiceSession> session = claiming ? options.queue->claimSession() : nullptr;
    if (!session) {
        session = std::make_shared<ServiceSession>(
            initServiceSession(member.memberId, password, member.deviceId, 0, member.gameMode,
                               seat->member().streamingPreset));
    }
    if (claiming) {
        options.queue->setClaimSession(session);
    }
    // The session is put on the seat before the request goes out, so that a different session
    // there afterwards tells RunGuard that this run was replaced.
    setLiveSession(state, session);
    // A fresh flight, so that a heartbeat still out for the former session does not hold back
    // those of the new one.
    seat->heartbeat().flight = HeartbeatFlight();
    if (claiming) {
        co_await runClaimStart(seat, session, options);
        co_return;
    }

    // The key comes from retryWithAlternateSeat and names the session whose seat should not be
    // given again; an ordinary connect leaves it empty.
    const bool avoiding = !options.retryFailedSessionKey.isEmpty();
    logSessionEvent(u"ALLOCATE"_qs, u"최적 좌석 배정 요청"_qs,
                    u"회원 "_qs + member.memberId +
                        (avoiding ? u" · 문제 좌석 제외 재배정"_qs : QString()));
    const SeatStartAnswer answer =
        co_await sendSeatStart(session, std::nullopt, options.retryFailedSessionKey);

    const RunGuard runGuard{alive, seat, session};
    // Stands before the check of the answer, so a cancelled run gives its seat back and does not
    // show the refusal of a start nobody waits for.
    if (runGuard.abandoned()) {
        co_await endAbandonedStart(seat, session, answer);
        co_return;
    }

    // An accepted start without launch options is treated as a refusal, since there is nothing to
    // launch the connector with.
    if (!answer.ok || !answer.launchOptions) {
        state.connecting = false;
        cancelWatchdogTimers(*seat);
        co_await showSeatRefusal(seat, session, answer);
        co_return;
    }
    co_await launchAssignedSeat(seat, session, *answer.launchOptions);
}

// Chooses the text that the support code is derived from: the detail when it has content,
// otherwise the message. A detail of blanks alone counts as none.
QString failureClassificationText(const QString &message, const QString &detail)
{
    return detail.trimmed().isEmpty() ? message : detail;
}

void showConnectFailure(SeatSession &seat, int code, const QString &message, const QString &detail)
{
    if (!seat.isMounted()) {
        return;
    }
    // A stored error code of 0 stands for no error, so small codes are replaced: 0 becomes 4499,
    // while 4102 is kept.
    if (code < 400) {
        code = 4499;
    }
    const QString classified = failureClassificationText(message, detail);
    // The ledger gets the message on one line, while the screen keeps its line breaks.
    QString flat = message;
    flat.replace(u'\n', u' ');
    logSessionEvent(u"CONNECT_FAIL"_qs, seat.engineFailureShortLabel(code), flat,
                    seat.supportCodeForLegacyCode(code, classified), SessionEventLevel::error);
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.connected = false;
    screen.errorCode = code;
    screen.errorMessage = message;
    screen.errorDetail = detail;
    screen.statusText.clear();
    screen.inquiryReceived = false;
    seat.setViewIndex(LauncherView::Connection);
    seat.rebuild();
}

// Asks the service to end a session whose connect failed, and returns whether the end was
// confirmed. Confirmed, the engine is stopped and the session is taken off the seat. Unconfirmed,
// the session is put back on the seat and tracked on, so the next connect retries its end before
// asking for a new seat. Parameters are taken by value because the coroutine can outlive its
// caller's variables.
QCoro::Task<bool> endFailedConnectSession(SeatSession *seat,
                                          std::shared_ptr<ServiceSession> session, QString detail,
                                          QString endKind, int code,
                                          std::optional<ConnectorLaunchOptions> launchOptions)
{
    QPointer<QObject> alive(seat);
    // Timers and socket belong to the session the seat tracks, so ending some other session must
    // leave them running.
    if (isLiveSession(*seat, session)) {
        cancelWatchdogTimers(*seat);
        cancelHeartbeatTimer(*seat);
        seat->closeControlSocket();
    }
    const bool confirmed = co_await sendExitIntentEnd(session, detail, endKind, code);
    // The answer is still returned when the seat is gone, because the end on the service does not
    // depend on the screen.
    if (!alive) {
        co_return confirmed;
    }
    CurrentSessionState &state = seat->currentSession();
    // True when the seat is free or still holds this session. If another one has taken its place,
    // its engine, flags and options are not touched below.
    const bool noneOrThis = !state.session || state.session == session;
    if (confirmed) {
        state.failedAttemptEndUnconfirmed = false;
        if (noneOrThis && seat->supervisor().process()) {
            // Raised before the stop, so that a picture confirmed while the engine shuts down is
            // ignored by confirmVisualAndStartBilling.
            state.failureLatch = true;
            co_await seat->supervisor().stopEngineProcess();
            if (!alive) {
                co_return true;
            }
        } else if (noneOrThis) {
            state.failureLatch = true;
        }
        // Compared afresh, because the seat may have changed hands while the engine was being
        // stopped.
        if (seat->currentSession().session == session) {
            setLiveSession(seat->currentSession(), nullptr);
            seat->currentSession().launchOptions.reset();
        }
        seat->resetRemainingTimeClock(seat->member().remainingMinutes);
        co_return true;
    }
    if (noneOrThis) {
        // The service may still hold the seat, so the session goes back on it even if the run had
        // already let go of it.
        setLiveSession(state, session);
        // Options the seat already has are kept; those passed in only fill a gap.
        if (!state.launchOptions) {
            state.launchOptions = launchOptions;
        }
        state.serverEnded = false;
        state.connecting = false;
        state.failureLatch = false;
        // Makes checkConnectGuards answer retryFailedEnd on the next connect, which leads to
        // retryFailedAttemptEnd.
        state.failedAttemptEndUnconfirmed = true;
        if (seat->isMounted()) {
            // Heartbeats and the control socket were cancelled above for the live session, and
            // they start again because the session is still being tracked.
            startHeartbeatTimer(seat);
            seat->startControlSocket(session);
        }
    }
    logSessionEvent(u"SESSION_END"_qs, u"접속 실패 세션 종료 미확인 · 추적 유지"_qs,
                    endKind + u" · "_qs + detail,
                    seat->supportCodeForLegacyCode(code, endKind + u" "_qs + detail),
                    SessionEventLevel::error);
    if (seat->isMounted()) {
        seat->bringWindowToFront();
        seat->showToast(failedEndUnconfirmedText(), timings().unsettledEndToast);
    }
    seat->rebuild();
    co_return false;
}

} // namespace kavnir
