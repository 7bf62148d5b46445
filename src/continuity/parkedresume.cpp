// The parked-session side of ParkingBinding: the start-up status, the check after
// login, the resume with its late answers, and the clean-up once a resumed seat is
// confirmed.
#include "continuity/parkingbinding.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/launchererror.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/shellport.h"
#include "common/timings.h"
#include "continuity/continuity.h"
#include "continuity/exitintentresender.h"
#include "continuity/parkrequests.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "seat/connectflow.h"
#include "seat/connectwatchdog.h"
#include "seat/seatsession.h"
#include "seat/sessionendrequest.h"
#include "seat/sessionengineevents.h"

namespace kavnir {

namespace {

using namespace std::chrono_literals;
using State = ParkedSessionTicketState;

const QString cleanUpFailureText =
    u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n새 접속을 시작하지 "
    u"않았으니 잠시 후 다시 시도해 주세요."_qs;
const QString endUnconfirmedText =
    u"접속 실패 뒤 서버의 세션 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 있어 기존 "
    u"세션 추적을 유지합니다.\n새 접속을 시작하지 말고 종료 확인을 다시 시도해 주세요."_qs;
const QString resumeCategory = u"PARK_RESUME"_qs;

} // namespace

// Reads the ticket file only and asks the service nothing; the check after login does that.
void ParkingBinding::loadParkedArtifactStatus()
{
    m_continuity.takeStartupRead(m_continuity.readTicket(), m_seat.isLoggedIn());
    refresh();
}

// Not a coroutine itself: it hands a QPointer to checkFlow, which can then test after each wait
// whether this object still exists.
QCoro::Task<bool> ParkingBinding::checkParkedSessionAfterLogin()
{
    return checkFlow(QPointer<ParkingBinding>(this));
}

QCoro::Task<bool> ParkingBinding::checkFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    Continuity &continuity = b.m_continuity;
    // A second call during a running check, or one without login or session password, starts
    // nothing. It returns the parkedLobby flag as it stands, so true here does not mean the
    // service was just asked.
    if (continuity.state().parkedCheckRunning || !b.m_seat.isLoggedIn() ||
        b.m_seat.member().sessionPassword.isEmpty())
        co_return continuity.state().parkedLobby;
    continuity.beginParkedCheck(u"사용하던 원격 PC가 있는지 서버에서 확인하고 있습니다."_qs);
    b.refresh();

    bool shown = false;
    const ParkedTicketArtifactRead read = continuity.readTicket();
    // Each outcome of the read is passed on, also an unreadable or absent file; a valid ticket
    // alone goes on to the service.
    continuity.takeCheckRead(read);
    if (read.status == ParkedSessionArtifactStatus::valid) {
        // An exception out of checkTicket stops here, so that beginParkedCheck is still followed
        // by finishParkedCheck and the result is false.
        try {
            shown = co_await checkTicket(self, *read.record);
        } catch (const std::exception &failure) {
            if (self) {
                logSessionEvent(u"PARK"_qs, u"보존 세션 확인 지연"_qs, failureTypeName(failure),
                                std::nullopt, SessionEventLevel::warning);
                self->m_continuity.showStatus(
                    u"보존 정보를 확인하지 못했습니다. 잠시 후 다시 확인해 주세요."_qs);
            }
            shown = false;
        }
    }
    if (self) {
        self->m_continuity.finishParkedCheck(shown);
        self->refresh();
    }
    co_return shown;
}

// Moves the ticket on as far as the service allows: a draft is prepared, a prepared one committed,
// and the seat is then probed. True means the lobby has something to offer, either a living seat
// or an unanswered resume to recover. The ticket is taken by value, as it changes on the way and
// must outlast the waits.
QCoro::Task<bool> ParkingBinding::checkTicket(QPointer<ParkingBinding> self,
                                              ParkedSessionTicket ticket)
{
    ParkingBinding &b = *self;
    Continuity &continuity = b.m_continuity;
    const QString memberId = b.memberId();
    // A ticket of another account is neither sent to the service nor deleted; its owner may still
    // need it.
    if (ticket.userId != memberId) {
        continuity.showStatus(
            u"이 PC에 다른 계정의 보존 정보가 있어 현재 계정으로는 재연결할 수 없습니다."_qs);
        co_return false;
    }
    if (b.m_completedHandoffCleanUp)
        b.m_completedHandoffCleanUp(ticket);
    // Expiry changes the text only. The local clock does not decide over the seat, so the steps
    // below still run.
    if (isParkedTicketExpired(ticket))
        continuity.showStatus(u"표시된 보존 기한이 지났습니다. 실제 서버 상태를 확인 중입니다."_qs);
    auto session = std::make_shared<ServiceSession>(restoreServiceSession(
        memberId, b.m_seat.member().sessionPassword, ticket.sessionKey, b.m_seat.member().deviceId,
        ticket.ownerGeneration, ticket.ownerToken));
    // Deliberately no else between this step and the next: a draft that comes back as prepared is
    // committed in the same pass.
    if (ticket.state == State::draft) {
        const std::optional<ParkedSessionTicket> prepared =
            co_await preparePark(self, session, ticket);
        if (!self)
            co_return false;
        if (!prepared) {
            self->m_continuity.showStatus(u"원격 PC 보존 준비 상태를 아직 확인하지 못했습니다."_qs);
            co_return false;
        }
        ticket = *prepared;
    }
    if (ticket.state == State::prepared) {
        const ParkCommitResult commit = co_await sendParkCommit(
            session, ticket.commitEventKey, ticket.intentId, ticket.resumeToken);
        if (!self)
            co_return false;
        // A refused commit is not the end: the ticket stays prepared and the probe below still
        // asks with its resume token. On success the file is written before the ticket in memory
        // changes, so a failed save leaves the old one in both places.
        if (commit.ok) {
            ticket = copyParkedTicket(ticket, State::parked, {.expiresAt = commit.expiresAt});
            self->m_continuity.saveTicket(ticket);
            self->m_continuity.keepTicket(ticket);
        }
    }
    // A resume whose answer never arrived is not probed. The user is asked to start its recovery,
    // and the true result lets resumeFlow go straight on with it.
    if (isResumePending(self->m_continuity.state().recoveryCleanUpOutstanding, ticket)) {
        self->m_continuity.awaitResumeRecovery(ticket, u"이전 재연결 응답을 안전하게 복구해야 "
                                                       u"합니다. 재연결 응답 안전 복구 버튼을 "
                                                       u"눌러 주세요."_qs);
        co_return true;
    }
    // The probe uses a session of its own, built from the owner proof without the ticket's session
    // key, unlike the restored one above.
    auto probeSession = std::make_shared<ServiceSession>(initServiceSession(
        memberId, self->m_seat.member().sessionPassword, self->m_seat.member().deviceId,
        ticket.ownerGeneration, 11, 7, ticket.ownerToken));
    const ResumeProbeResult probe =
        co_await sendResumeProbe(probeSession, ticket.deviceId, ticket.resumeToken);
    // The user may have logged out or changed account during the probe; its answer must not alter
    // another member's screens or ticket.
    if (!self || !self->m_seat.isLoggedIn() || self->memberId() != ticket.userId)
        co_return false;
    Continuity &now = self->m_continuity;
    // Both the availability and the seat health must speak for the seat. Available with an
    // unconfirmed health keeps the ticket but returns false, so no resume is offered yet.
    if (isSeatAlive(probe.available, probe.seatHealth)) {
        ticket = copyParkedTicket(ticket, State::parked, {.expiresAt = probe.expiresAt});
        now.saveTicket(ticket);
        now.holdParkedSeat(
            ticket, u"사용하던 원격 PC가 계속 가동 중입니다.\n이용시간도 계속 차감됩니다."_qs);
        if (probe.remainingMinutes) {
            self->m_seat.shell().setRemainingMinutes(*probe.remainingMinutes);
            // The card shows the kept seat's minutes, not the login's.
            self->m_seat.resetRemainingTimeClock(self->m_seat.member().remainingMinutes);
        }
        co_return true;
    }
    if (probe.available)
        now.showStatus(u"원격 PC 생존 상태가 확인되지 않아 재연결을 잠시 막았습니다."_qs);
    else
        now.showStatus(probe.message.trimmed().isEmpty()
                           ? u"보존 중인 원격 PC를 지금 확인하지 못했습니다."_qs
                           : probe.message.trimmed());
    // Only a code that says the seat is gone removes the ticket; any other failure leaves it for a
    // later check. The mark is set before the delete, so that a failed delete does not pass for a
    // finished clean-up.
    if (isParkGoneCode(probe.code)) {
        now.markCleanUpOutstanding();
        if (now.deleteTicketFile())
            now.forgetGoneTicket();
    }
    co_return false;
}

// One button with three meanings. Outside the parked state it is an ordinary connect; with a
// parked lobby or a pending recovery it resumes; in the parked state with neither, as after a
// failed probe, it asks the service again.
void ParkingBinding::runLobbyAction()
{
    if (isParkedState() &&
        (m_continuity.state().parkedLobby || m_continuity.state().resumeRecovery)) {
        resumeParkedSession();
        return;
    }
    if (!isParkedState()) {
        m_shell.requestConnect();
        return;
    }
    runDetached(checkFlow(QPointer<ParkingBinding>(this)), lcContinuity, "parked-session check");
}

void ParkingBinding::resumeParkedSession()
{
    runDetached(resumeFlow(QPointer<ParkingBinding>(this)), lcContinuity, "parked resume");
}

// Guards one resume from start to finish. It refuses while an exit record is pending or another
// flow runs, checks the seat first if the lobby does not show it, then runs resumeAttempt under an
// attempt number and tidies up after it.
QCoro::Task<> ParkingBinding::resumeFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    const ContinuityState &state = b.m_continuity.state();
    if (b.m_exitIntents.state().recordPending) {
        b.toast(u"이전 프로그램 종료① 요청의 서버 확인이 필요합니다."_qs, timings().heldBackToast);
        co_return;
    }
    if (b.anyFlowRunning() || b.m_shell.isBusy() || !b.m_seat.isLoggedIn() || b.m_seat.hasSession())
        co_return;
    // With neither flag set, the resume depends on a fresh check. Its true result is needed, so a
    // press cannot send a resume for a seat that was not confirmed.
    if (!state.parkedLobby && !state.resumeRecovery) {
        const bool shown = co_await checkFlow(self);
        if (!self || !shown)
            co_return;
    }
    // The check above may have waited, so login, exit, logout and ticket ownership are tested
    // anew. This is a reference into Continuity and is not used past the next wait; resumeAttempt
    // takes its own copy.
    const auto &ticket = self->m_continuity.parkedTicket();
    if (!self->m_seat.isLoggedIn() || self->m_shell.isExiting() ||
        self->m_shell.isLogoutRunning() || !ticket || !self->isParkTicketOfMember(*ticket))
        co_return;
    // The number marks this attempt as the current one. If attempt 4 is still waiting when
    // resumeGeneration becomes 5, the comparison below fails and attempt 4 leaves the newer one's
    // state alone. The member id is kept as it was at the start, for the same kind of comparison.
    const quint64 attempt = self->m_continuity.beginResume();
    const QString memberId = self->memberId();
    self->m_seat.currentSession().connecting = true;
    self->refresh();
    co_await resumeAttempt(self, attempt, memberId);
    if (self && self->m_continuity.state().resumeGeneration == attempt) {
        self->m_continuity.finishResume(attempt);
        self->refresh();
    }
}

// The order is the point: save the ticket as resuming, ask the service, save the rotated token,
// make the session live, launch the engine. After each wait current() decides whether the answer
// still counts. One that comes too late goes to handleLateResumeAnswer, which ends the reopened
// seat so it does not go on billing. Exceptions are collected and dealt with after the try block.
QCoro::Task<> ParkingBinding::resumeAttempt(QPointer<ParkingBinding> self, quint64 attempt,
                                            QString memberId)
{
    const auto current = [&self, attempt, &memberId] {
        return self && self->isResumeAttemptCurrent(attempt, memberId);
    };
    std::shared_ptr<ServiceSession> session;
    std::optional<ResumeResult> answer;
    ParkedSessionTicket ticket = *self->m_continuity.parkedTicket();
    QString failure;
    try {
        // A key already in the ticket belongs to a resume that was begun before. Using it again
        // repeats that request under the same key instead of making a second one.
        const QString eventKey =
            ticket.resumeEventKey.isEmpty() ? newEventKey() : ticket.resumeEventKey;
        ticket = copyParkedTicket(ticket, State::resuming, {.resumeEventKey = eventKey});
        // Written before the request goes out: if the program stops while waiting, the file still
        // tells that a resume is under way and under which key.
        self->m_continuity.saveTicket(ticket);
        if (!current())
            co_return;
        self->m_continuity.leaveParkedLobby(ticket);
        const MemberState &member = self->m_seat.member();
        session = std::make_shared<ServiceSession>(initServiceSession(
            memberId, member.sessionPassword, member.deviceId, ticket.ownerGeneration, 11,
            member.streamingPreset, ticket.ownerToken));
        answer = co_await sendResume(session, ticket.deviceId, eventKey, ticket.resumeToken);
        // The service may have reopened the seat although nobody here waits for it any more, so
        // the answer cannot simply be dropped.
        if (!current()) {
            if (self)
                co_await handleLateResumeAnswer(
                    self, session, u"재연결 응답 도착 전에 로그인·창 또는 작업 상태가 변경됨"_qs,
                    *answer, ticket);
            co_return;
        }
        // An ok answer is not enough. Without launch options or a session key there is nothing to
        // start, and it is treated as a failure.
        if (!answer->ok || !answer->launchOptions || !session->sessionKey) {
            if (!answer->rotatedResumeToken.isEmpty()) {
                // The service opened the seat again although nothing here can use it:
                // its new token is the only key to it, and it must not go on billing.
                if (session->sessionKey) {
                    co_await handleLateResumeAnswer(
                        self, session, u"재연결 응답의 좌석 정보 검증 실패: "_qs + answer->code,
                        *answer, ticket);
                    if (!self)
                        co_return;
                } else {
                    // Without a session key no end can be sent. The new token is kept in file and
                    // memory, as the next attempt will need it in place of the one already used.
                    ticket = copyParkedTicket(ticket, State::resuming,
                                              {.resumeToken = answer->rotatedResumeToken,
                                               .expiresAt = answer->expiresAt});
                    self->m_continuity.saveTicket(ticket);
                    self->m_continuity.keepTicket(ticket);
                }
            }
            if (isParkGoneCode(answer->code)) {
                self->m_continuity.markCleanUpOutstanding();
                if (self->m_continuity.deleteTicketFile())
                    self->m_continuity.forgetGoneTicket();
                else
                    self->m_continuity.showStatus(cleanUpFailureText);
            }
            const QString message = answer->message.trimmed();
            // Cleared before the throw, so that the code after the catch does not handle the same
            // answer a second time.
            answer.reset();
            throw StateError(message.isEmpty()
                                 ? u"사용하던 원격 PC 재연결 요청을 완료하지 못했습니다."_qs
                                 : message);
        }
        // From here the old token is replaced. The new proof must be on disk before anything is
        // started; if the save throws, the answer is still ok and the seat is ended below.
        ticket = copyParkedTicket(ticket, State::resuming,
                                  {.sessionKey = *session->sessionKey,
                                   .resumeToken = answer->rotatedResumeToken,
                                   .ownerToken = session->ownerToken,
                                   .ownerGeneration = session->ownerGeneration,
                                   .expiresAt = answer->expiresAt});
        self->m_continuity.saveTicket(ticket);
        if (!current()) {
            if (self)
                co_await handleLateResumeAnswer(
                    self, session, u"회전 복구표 저장 중 로그인·창 또는 작업 상태가 변경됨"_qs,
                    *answer, ticket);
            co_return;
        }
        SeatSession &seat = self->m_seat;
        CurrentSessionState &state = seat.currentSession();
        ConnectionScreenState &screen = seat.connectionScreen();
        self->m_continuity.resumeOpened(ticket);
        if (answer->remainingMinutes)
            seat.shell().setRemainingMinutes(*answer->remainingMinutes);
        // The session becomes live only after its ticket was saved and the attempt was found
        // current. The flags and notices of the last connection are then cleared before the engine
        // can report anything.
        setLiveSession(state, session);
        state.launchOptions = withGameMode(*answer->launchOptions, ticket.gameMode);
        state.serverEnded = false;
        state.failureLatch = false;
        state.processReadySeen = false;
        state.firstFrameSeen = false;
        state.engineLaunchTime.reset();
        screen.remoteClosedNotice = false;
        screen.remoteClosedText.clear();
        screen.remoteClosedCode = 0;
        screen.failureNotice = false;
        screen.connected = false;
        screen.errorCode = 0;
        screen.errorMessage.clear();
        screen.elapsedSeconds = 0;
        // The ticket file stays for now. It is deleted in finishFlow, once the resumed seat is
        // confirmed, so a crash before that can still be recovered.
        self->m_continuity.awaitResumedConfirmation();
        // Milliseconds to whole seconds, the rest dropped: 45500 would show as 45. The watchdog
        // below gets the undivided limit.
        screen.progressLimitSeconds = int(timings().watchdogResumeLimit.count() / 1000);
        // Raised before the watchdog starts, which is handed the new number and so watches this
        // attempt and not the one before.
        screen.attempt += 1;
        state.connectStartTime = wallClockNow();
        screen.progressStep = 2;
        screen.statusText = u"사용하던 동일 원격 PC와 게임 화면을 다시 연결하고 있습니다."_qs;
        seat.setViewIndex(LauncherView::Connection);
        seat.rebuild();

        seat.startControlSocket(session);
        startConnectWatchdog(&seat, session, screen.attempt, timings().watchdogResumeLimit);
        state.engineLaunchTime = wallClockNow();
        const EngineLaunchResult launched = co_await seat.supervisor().launchConnector(
            engineListenerFor(&seat, session), engineExitCallbackFor(&seat, session),
            *state.launchOptions);
        // Being the current attempt is not enough after the launch: the live session may have been
        // ended or replaced meanwhile, so that is asked too.
        if (!current() || !self || !isLiveSession(self->m_seat, session)) {
            if (self)
                co_await handleLateResumeAnswer(
                    self, session, u"원격 엔진 실행 중 로그인·창 또는 작업 상태가 변경됨"_qs,
                    *answer, ticket);
            co_return;
        }
        // A started engine is not yet a finished resume. The attempt ends here, while the first
        // picture and the confirmation are still awaited.
        if (launched.ok) {
            self->m_seat.startHeartbeatTimer();
            logSessionEvent(resumeCategory, u"사용하던 원격 PC 재연결 시작"_qs,
                            u"기존 좌석 · 기존 실행 앱 유지 · 첫 영상 확인 대기"_qs, std::nullopt,
                            SessionEventLevel::success);
            co_return;
        }
        // A failed launch is not thrown but reported as an engine failure of this session. Codes
        // below 400 are replaced: 0 becomes 4004, while 503 stays 503.
        QString message = launched.message;
        message.replace(u'|', u' ');
        QCoro::Task<> failing = self->m_seat.handleEngineFailure(
            session,
            EngineEvent{EngineRuntimeEventType::failure, launched.code < 400 ? 4004 : launched.code,
                        message, u"parked_resume"_qs});
        co_await std::move(failing);
        co_return;
    } catch (const std::exception &error) {
        // Only the text is taken here, since C++ allows no co_await inside a catch block; the
        // waiting part follows after it.
        failure = dynamic_cast<const LauncherError *>(&error)
                      ? static_cast<const LauncherError &>(error).message()
                      : QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // An ok answer means the seat was reopened before the local step failed, so it has to be ended
    // before the failure is shown.
    if (session && answer && answer->ok)
        co_await handleLateResumeAnswer(
            self, session, u"서버 재연결 성공 뒤 로컬 상태 저장 또는 실행 준비 실패"_qs, *answer,
            ticket);
    if (self)
        self->failTheResume(attempt, failure);
}

void ParkingBinding::failTheResume(quint64 attempt, const QString &message)
{
    // A newer attempt owns the connecting flag and the texts by now; the old failure must not
    // overwrite them.
    if (m_continuity.state().resumeGeneration != attempt)
        return;
    m_seat.currentSession().connecting = false;
    QString text = message;
    // The gravest state wins over the attempt's own message: first a seat that may still be
    // billing, then a ticket file left behind. Otherwise the 11 characters of the prefix are cut,
    // so "Bad state: x" is shown as "x".
    if (m_seat.currentSession().failedAttemptEndUnconfirmed)
        text = endUnconfirmedText;
    else if (m_continuity.state().recoveryCleanUpOutstanding)
        text = cleanUpFailureText;
    else if (text.startsWith(u"Bad state: "))
        text.remove(0, 11);
    m_continuity.showStatus(text);
    toast(text + u"\n프로그램은 종료되지 않았습니다."_qs, timings().failureToast);
    refresh();
}

// Ends a seat that was reopened for a resume nobody can use now. It first stores the rotated
// token, then asks the service for the end. A confirmed end clears the local session; an
// unconfirmed one makes the session live again, so it stays in view and its end can be retried.
// The caller must have checked `self`, which is used before the first wait.
QCoro::Task<> ParkingBinding::handleLateResumeAnswer(QPointer<ParkingBinding> self,
                                                     std::shared_ptr<ServiceSession> session,
                                                     QString reason, ResumeResult result,
                                                     ParkedSessionTicket ticket)
{
    // A rotated token says the service opened the seat again, whether or not its
    // data could be used here.
    if (result.rotatedResumeToken.isEmpty() || !session->sessionKey || self->hasEnded(*session))
        co_return;
    bool saved = false;
    try {
        // Saved before the end is requested: should that request go unanswered, this token is what
        // a later recovery needs.
        ticket = copyParkedTicket(ticket, State::resuming,
                                  {.sessionKey = *session->sessionKey,
                                   .resumeToken = result.rotatedResumeToken,
                                   .expiresAt = result.expiresAt});
        self->m_continuity.saveTicket(ticket);
        self->m_continuity.keepTicket(ticket);
        saved = true;
        // Asked again after the save: if the session has ended meanwhile, the file just written
        // would offer a seat that no longer exists.
        if (self->hasEnded(*session)) {
            if (self->m_continuity.deleteTicketFile())
                self->m_continuity.dropEndedTicket();
            co_return;
        }
    } catch (const std::exception &failure) {
        // With the session already ended no request is needed; what is left is the local file,
        // noted for a later clean-up. In the other case the failed save is logged and the end is
        // still sent.
        if (self->hasEnded(*session)) {
            self->m_continuity.markCleanUpOutstanding();
            logSessionEvent(u"PARK_CLEANUP"_qs, u"서버 종료와 겹친 복구표 정리 재시도 필요"_qs,
                            failureTypeName(failure), std::nullopt, SessionEventLevel::error);
            co_return;
        }
        logSessionEvent(resumeCategory, u"늦은 재연결 응답 보안표 저장 실패"_qs,
                        failureTypeName(failure), std::nullopt, SessionEventLevel::error);
    }
    const bool confirmed = co_await sendExitIntentEnd(session, reason, u"resume_cancel"_qs);
    if (!self)
        co_return;
    Continuity &continuity = self->m_continuity;
    SeatSession &seat = self->m_seat;
    CurrentSessionState &current = seat.currentSession();
    // The screens may be changed only for the account the ticket belongs to; someone else may have
    // logged in during the wait.
    const bool stillMember = seat.isLoggedIn() && self->memberId() == ticket.userId;
    if (confirmed) {
        // The engine is stopped only when no other session is live, so a newer connection keeps
        // its own. The latch is up for the length of this intended stop and lowered afterwards.
        if (!current.session || current.session == session) {
            current.failureLatch = true;
            co_await seat.supervisor().stopEngineProcess();
            if (!self)
                co_return;
            // Compared again because the stop waited: the live session is cleared only if it is
            // still this one.
            if (current.session == session) {
                setLiveSession(current, nullptr);
                current.launchOptions.reset();
            }
            current.failureLatch = false;
        }
        continuity.lateResumeEnded(
            u"취소된 재연결 세션은 종료됐습니다. 복구 정보를 다시 확인해 주세요."_qs);
        current.connecting = false;
        if (stillMember)
            seat.setViewIndex(LauncherView::Lobby);
        logSessionEvent(resumeCategory, u"늦은 재연결 세션 종료 확인"_qs,
                        u"새로 열린 기존 좌석을 서버에서 종료 · 복구표 재확인 필요"_qs,
                        std::nullopt, SessionEventLevel::warning);
        self->refresh();
        co_return;
    }
    // Set before the member test, so the unconfirmed end is remembered even if the user has left.
    // failTheResume reads the first flag to choose its text; the second call also learns whether
    // the new token failed to reach the disk.
    current.failedAttemptEndUnconfirmed = true;
    continuity.requireResumeRecovery(!saved);
    if (!stillMember)
        co_return;
    // The seat may still be running and billing, so it is tracked like any live session, with
    // heartbeat and control socket, although its resume was given up.
    setLiveSession(current, session);
    current.launchOptions =
        result.launchOptions ? std::optional(withGameMode(*result.launchOptions, ticket.gameMode))
                             : std::nullopt;
    current.serverEnded = false;
    current.failureLatch = false;
    continuity.awaitResumedConfirmation();
    // Without an engine process there is no picture to return to, so the connection screen shows
    // the closed notice instead.
    if (!seat.supervisor().process())
        seat.connectionScreen().remoteClosedNotice = true;
    current.connecting = false;
    seat.startHeartbeatTimer();
    seat.startControlSocket(session);
    seat.setViewIndex(LauncherView::Connection);
    seat.reportSessionEndFailure(u"늦은 재연결 세션 종료 미확인"_qs, endUnconfirmedText);
    self->refresh();
}

QCoro::Task<> ParkingBinding::finishParkedResume(std::shared_ptr<ServiceSession> session)
{
    return finishFlow(QPointer<ParkingBinding>(this), std::move(session));
}

// Retires the ticket of a resumed seat. It does nothing until the session has parkCleared set and
// Continuity accepts the confirmation; until then the file remains the way back to the seat.
// Nothing is awaited here, so `self` needs no second test.
QCoro::Task<> ParkingBinding::finishFlow(QPointer<ParkingBinding> self,
                                         std::shared_ptr<ServiceSession> session)
{
    Continuity &continuity = self->m_continuity;
    if (!session->parkCleared || !continuity.beginResumeConfirmation())
        co_return;
    if (continuity.deleteTicketFile()) {
        clearResumeMarkers(*session);
        continuity.resumeConfirmed();
        logSessionEvent(resumeCategory, u"기존 원격 PC 재연결 완료"_qs,
                        u"VISUAL_OK와 서버 ready 확인 뒤 복구 보안표 폐기"_qs, std::nullopt,
                        SessionEventLevel::success);
    } else {
        // A failed delete does not undo the resume. The markers are cleared as in the good case,
        // and only the leftover file is recorded and reported.
        clearResumeMarkers(*session);
        continuity.resumeConfirmedTicketKept(cleanUpFailureText);
        logSessionEvent(resumeCategory, u"사용 완료 보안표 정리 지연"_qs, u"FileSystemError"_qs,
                        std::nullopt, SessionEventLevel::warning);
        self->toast(cleanUpFailureText, timings().unsettledEndToast);
    }
    self->refresh();
    co_return;
}

// Lets a new connect through only when no parked ticket and no owed clean-up remain, since a
// second seat could otherwise be requested beside one that is still billing.
void ParkingBinding::cleanUpBeforeNewConnect()
{
    CurrentSessionState &current = m_seat.currentSession();
    const ContinuityState &state = m_continuity.state();
    if (state.parkedTicket || state.recoveryCleanUpOutstanding) {
        const bool cleaned =
            m_continuity.cleanUpAfterEnd(current.lastEndedSessionKey, [this] { refresh(); });
        // `state` is a reference, so these are the values after the clean-up. With a ticket for
        // session A and B as the last ended key, the result is false, the ticket stays and the
        // connect is blocked.
        if (!cleaned || state.parkedTicket || state.recoveryCleanUpOutstanding) {
            logSessionEvent(u"PARK_CLEANUP"_qs, u"복구 정보 정리 전 새 접속 차단"_qs,
                            u"서버 종료 세션과 일치하는 로컬 복구표 정리 재시도 필요"_qs,
                            std::nullopt, SessionEventLevel::error);
            toast(cleanUpFailureText, timings().unsettledEndToast);
            return;
        }
    }
    logSessionEvent(u"SESSION"_qs, u"서버 종료 후 새 접속 요청"_qs,
                    u"새 좌석 배정 흐름으로 전환"_qs, std::nullopt, SessionEventLevel::system);
    ConnectionScreenState &screen = m_seat.connectionScreen();
    screen.serverEndedNotice = false;
    current.serverEnded = false;
    current.failureLatch = false;
    // Dropped only now, as the clean-up above needed it to match the ticket. A blocked connect
    // returns earlier and keeps it for the next try.
    current.lastEndedSessionKey.reset();
    m_shell.setViewIndex(LauncherView::Lobby);
    m_shell.requestConnect();
}

} // namespace kavnir
