/*
 * Lets the program exit while the remote PC keeps running and being billed, and ends such a kept
 * seat later from the lobby. The public entry points start detached coroutines that hold a
 * QPointer to the binding and test it after waits, because the binding can go away meanwhile.
 * Parking saves a draft ticket, has the service prepare it, stops the local stream, commits, saves
 * the ticket as parked and then exits. The flows share the continuity state and the seat's current
 * session, whose flags keep them from overlapping and are put back when an exit is called off.
 */
#include "controller/parkingbinding.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/launchererror.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "continuity/continuitystate.h"
#include "continuity/parkedartifactcleanup.h"
#include "continuity/parkrequests.h"
#include "controller/launchercontroller.h"
#include "controller/mainwindowcloseaction.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "seat/seatsession.h"
#include "seat/sessionendrequest.h"
#include "seat/sessionengineevents.h"

namespace kavnir {

namespace {

using namespace std::chrono_literals;
using State = ParkedSessionTicketState;

const QString parkCategory = u"PARK"_qs;
const QString parkExitCategory = u"PARK_EXIT"_qs;
const QString parkEndCategory = u"PARK_END"_qs;
const QString streamNotClosed = u"원격 화면 스트림을 안전하게 종료하지 못했습니다."_qs;
const QString checkAgainText = u"원격 PC 상태를 다시 확인한 후 시도해 주세요."_qs;
const QString noTicketText = u"현재 계정의 보존 세션을 확인할 수 없습니다."_qs;

QString withoutBadState(QString message)
{
    // The prefix is 11 characters with its trailing space, so "Bad state: x" is shown as "x". Text
    // without it passes unchanged.
    if (message.startsWith(u"Bad state: "))
        message.remove(0, 11);
    return message;
}

QString failureText(const std::exception &failure)
{
    // A LauncherError carries its text as a QString; other exceptions give only what(), read here
    // as UTF-8.
    if (const auto *error = dynamic_cast<const LauncherError *>(&failure))
        return error->message();
    return QString::fromUtf8(failure.what());
}

bool isParkedOrResuming(const ParkedSessionTicket &ticket)
{
    return ticket.state == State::parked || ticket.state == State::resuming;
}

} // namespace

ParkingBinding::ParkingBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_seat(controller.m_seat)
    , m_state(controller.m_continuity)
{
    // The getters compute their answers from shared state when asked, so each state change of the
    // controller is passed on as a change of this binding.
    connect(&controller, &LauncherController::stateChanged, this, &ParkingBinding::changed);
}

ParkingBinding::~ParkingBinding() = default;

bool ParkingBinding::hasTicket() const
{
    return m_state.hasParkedTicket();
}

// An unreadable ticket file counts as parked too, since a seat may be held even though no ticket
// can be shown. isParkedConfirmed, in contrast, needs a ticket in hand.
bool ParkingBinding::isParkedState() const
{
    return hasTicket() || m_state.parkedArtifactUnreadable;
}

bool ParkingBinding::isParkedConfirmed() const
{
    return hasTicket() && m_state.parkedLobby;
}

bool ParkingBinding::isChecking() const
{
    return m_state.parkedCheckRunning;
}

bool ParkingBinding::isRecovering() const
{
    return hasTicket() && m_state.resumeRecovery;
}

bool ParkingBinding::isResumeRunning() const
{
    return m_state.resumeRunning;
}

// Differs from anyFlowRunning in two terms: a spectating page other than the workspace blocks
// here, while a close in progress counts only there. A new busy flag has to be considered for
// both.
bool ParkingBinding::isBlocking() const
{
    const LauncherController &c = m_controller;
    return c.m_views.spectatingPageIndex != LauncherView::Workspace || m_state.parkedCheckRunning ||
           m_state.resumeRunning || m_state.parkedLobbyEndRunning || c.m_busy.logoutInProgress ||
           m_state.parkPreparationRunning || m_seat.isConnecting() || c.m_exit.exiting;
}

QString ParkingBinding::ticketMemberId() const
{
    return m_state.parkedTicket ? m_state.parkedTicket->userId : QString();
}

QString ParkingBinding::statusMessage() const
{
    return m_state.parkedStatusText;
}

QDateTime ParkingBinding::retentionDeadline() const
{
    return m_state.parkedExpiry ? m_state.parkedExpiry->toLocalTime() : QDateTime();
}

bool ParkingBinding::isParkOffered() const
{
    return !m_controller.m_busy.lockHeld &&
           (canParkFromConnectedScreen() || canParkFromClosedScreen() ||
            canExitKeepingParkedSeat());
}

// Answers false while parkPreparationRunning is set, so a flow that wants this answer must lower
// its own flag first.
bool ParkingBinding::canParkFromConnectedScreen() const
{
    const CurrentSessionState &current = m_seat.currentSession();
    const std::shared_ptr<ServiceSession> &session = current.session;
    if (!session || session->programExit1Pending || current.serverEnded || m_seat.isConnecting() ||
        m_state.parkPreparationRunning || m_state.resumedSessionAwaitingConfirmation)
        return false;
    // A ticket left by an unfinished attempt does not stand in the way as long as it is a draft or
    // prepared and belongs to this member and session. A parked or resuming ticket does.
    if (const auto &ticket = m_state.parkedTicket) {
        if ((ticket->state != State::draft && ticket->state != State::prepared) ||
            !isParkTicketOfMember(*ticket) || ticket->sessionKey != session->sessionKey)
            return false;
    }
    return session->billing && session->paidParkSchema > 0 && session->seatHealth == u"alive";
}

// Asks for neither billing nor a healthy seat, unlike the connected check. parkAndExitFlow makes
// up for that by syncing the session and then applying the connected check.
bool ParkingBinding::canParkFromClosedScreen() const
{
    const CurrentSessionState &current = m_seat.currentSession();
    const std::shared_ptr<ServiceSession> &session = current.session;
    return session && session->sessionKey && !session->programExit1Pending &&
           !current.serverEnded && m_seat.connectionScreen().remoteClosedNotice &&
           current.launchOptions && !m_seat.isConnecting() && !m_state.parkPreparationRunning &&
           !m_state.resumedSessionAwaitingConfirmation && session->paidParkSchema > 0;
}

bool ParkingBinding::canExitKeepingParkedSeat() const
{
    ParkedSeatExitFacts facts;
    facts.serverEnded = m_seat.currentSession().serverEnded;
    facts.connecting = m_seat.isConnecting();
    facts.resumeRunning = m_state.resumeRunning;
    facts.remoteScreenClosedNoticeShown = m_seat.connectionScreen().remoteClosedNotice;
    facts.engineProcessRunning = m_seat.supervisor().process() != nullptr;
    facts.recoveryCleanUpOutstanding = m_state.recoveryCleanUpOutstanding;
    // Without a ticket this fact keeps its default, which leaves the shared rule to tell "no
    // ticket" from a ticket's state.
    if (m_state.parkedTicket)
        facts.ticket = m_state.parkedTicket->state;
    return kavnir::canExitKeepingParkedSeat(facts);
}

bool ParkingBinding::isParkTicketOfMember(const ParkedSessionTicket &ticket) const
{
    return ticket.userId == m_controller.m_member.memberId;
}

// The first test knows the current session by its object, the second knows any session by its key,
// even after another became current. A session without a key is not matched by key.
bool ParkingBinding::hasEnded(const ServiceSession &session) const
{
    const CurrentSessionState &current = m_seat.currentSession();
    return (current.session.get() == &session && current.serverEnded) ||
           (session.sessionKey && current.lastEndedSessionKey == session.sessionKey);
}

bool ParkingBinding::anyFlowRunning() const
{
    const LauncherController &c = m_controller;
    return c.m_watch.isCloseInProgress() || m_state.parkedLobbyEndRunning ||
           m_state.parkedCheckRunning || m_state.resumeRunning || c.m_busy.logoutInProgress ||
           m_state.parkPreparationRunning || m_seat.isConnecting() || c.m_exit.exiting;
}

void ParkingBinding::saveTicket(const ParkedSessionTicket &ticket)
{
    saveParkedTicket(recoveryStore(m_state), ticket);
}

bool ParkingBinding::deleteTicket()
{
    try {
        recoveryStore(m_state).deleteParkedArtifact();
        return true;
    } catch (const std::exception &failure) {
        // The failure is remembered rather than thrown: addConnectBlockers passes this flag on,
        // and the caller sees false.
        m_state.recoveryCleanUpOutstanding = true;
        logSessionEvent(u"PARK_CLEANUP"_qs, u"복구 정보 정리 실패"_qs, failureTypeName(failure),
                        std::nullopt, SessionEventLevel::error);
        return false;
    }
}

void ParkingBinding::refresh()
{
    if (m_controller.m_mounted)
        m_controller.rebuild();
}

void ParkingBinding::toast(const QString &text, std::chrono::milliseconds duration)
{
    if (m_controller.m_mounted)
        m_controller.m_notifier.showToast(text, duration);
}

void ParkingBinding::addConnectBlockers(ConnectBlockers &blockers) const
{
    blockers.parkedTicketHeld = m_state.hasParkedTicket();
    blockers.recoveryCleanUpOutstanding = m_state.recoveryCleanUpOutstanding;
}

// Compares the object, not the key, so a second session object with the same key does not count.
bool ParkingBinding::isResumedPark(const ServiceSession &session) const
{
    return m_state.resumedSessionAwaitingConfirmation && m_seat.currentSession().session &&
           m_seat.currentSession().session.get() == &session;
}

void ParkingBinding::dropResumeInFlight()
{
    // Nothing is cancelled here; only the count moves on. endParkedSessionFlow raises the same
    // count before it asks its question.
    ++m_state.resumeGeneration;
}

bool ParkingBinding::cleanUpParkedTicketAfterEnd(const std::optional<QString> &endedSessionKey)
{
    return cleanUpParkedArtifactAfterEnd(m_state, endedSessionKey, [this] { refresh(); });
}

// Blank parts get a default: code " X1 " with message "busy" gives "[X1] busy", and a blank code
// gives "[PARK_PREPARE_FAILED] busy".
QString ParkingBinding::prepareFailureText(const QString &code, const QString &message)
{
    const QString shownCode = code.trimmed().isEmpty() ? u"PARK_PREPARE_FAILED"_qs : code.trimmed();
    const QString shownMessage = message.trimmed().isEmpty()
                                     ? u"원격 PC 보존 준비 응답을 받지 못했습니다."_qs
                                     : message.trimmed();
    return u"["_qs + shownCode + u"] "_qs + shownMessage;
}

// --- Program exit 2 ------------------------------------------------------------------

void ParkingBinding::parkAndExit()
{
    runDetached(parkAndExitFlow(QPointer<ParkingBinding>(this)), lcContinuity, "park and exit");
}

// Picks one of three routes, asks the member, and checks the chosen route again before acting. The
// references taken below are usable only while self is set, so each wait has to be followed by a
// test of self before they are touched.
QCoro::Task<> ParkingBinding::parkAndExitFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    ContinuityState &state = b.m_state;
    const CurrentSessionState &current = b.m_seat.currentSession();
    if (b.m_controller.m_watch.isCloseInProgress() || state.parkPreparationRunning)
        co_return;
    // A resumed session that still awaits confirmation cannot be parked again while its screen is
    // up and the service has not ended it.
    if (state.resumedSessionAwaitingConfirmation && state.parkedTicket && !current.serverEnded &&
        !b.m_seat.connectionScreen().remoteClosedNotice)
        co_return;
    // The order makes the routes exclusive: a seat already kept wins over a connected one, and
    // that over a closed screen.
    const bool keptSeat = b.canExitKeepingParkedSeat();
    const bool connected = !keptSeat && b.canParkFromConnectedScreen();
    const bool closed = !keptSeat && !connected && b.canParkFromClosedScreen();
    if (!keptSeat && !connected && !closed)
        co_return;
    QCoro::Task<bool> question = b.m_controller.exitConfirmation()->confirmParkExit();
    const bool yes = co_await std::move(question);
    // The answer may come after the seat changed under the open question.
    if (!self || !yes || b.m_controller.m_exit.exiting)
        co_return;
    // Only the route chosen before the question is tested. If a connected screen closed while the
    // question was open, the flow stops instead of switching to the closed route.
    if (keptSeat ? !b.canExitKeepingParkedSeat()
                 : !(connected ? b.canParkFromConnectedScreen() : b.canParkFromClosedScreen()))
        co_return;

    if (keptSeat) {
        if (!b.canExitKeepingParkedSeat()) {
            b.toast(u"원격 PC 보존 상태를 다시 확인해 주세요."_qs, 3s);
            co_return;
        }
        // This route sends no prepare or commit and writes no ticket of its own; it only shuts the
        // local side down.
        co_await closeConnectorKeepingPark(
            self, current.session, u"이미 보존된 원격 PC·과금·복구표를 유지하고 접속기만 종료"_qs);
        co_return;
    }
    // A copy, not a reference: it keeps the object alive over the waits below and lets
    // isLiveSession compare it with whatever is current by then.
    std::shared_ptr<ServiceSession> session = current.session;
    if (closed) {
        // Set before the first wait, so a second call returns at the top of the flow.
        state.parkPreparationRunning = true;
        b.refresh();
        co_await awaitPendingParkOp(self);
        // The wait may have outlasted the session, so the sync is sent only for one that is still
        // live and not ended.
        if (self && b.m_controller.m_mounted && isLiveSession(b.m_seat, session) &&
            !b.hasEnded(*session)) {
            QCoro::Task<bool> sync = syncDetachedStateOnce(&b.m_seat, session);
            co_await std::move(sync);
        }
        if (!self)
            co_return;
        // Must be lowered before canParkFromConnectedScreen is asked below, which would otherwise
        // refuse because of this very flag. parkSeat raises it again.
        state.parkPreparationRunning = false;
        b.refresh();
        if (!isLiveSession(b.m_seat, session) || b.hasEnded(*session))
            co_return;
        if (!b.canParkFromConnectedScreen()) {
            b.toast(u"원격 PC 보존 상태를 확인하지 못했습니다. 잠시 후 다시 시도해 주세요."_qs,
                    timings().parkStateUnknownToast);
            co_return;
        }
    }
    // The connected route has not checked for a session key until now, and parkSeat dereferences
    // it when it writes a draft.
    if (!session || !session->sessionKey || !b.canParkFromConnectedScreen()) {
        b.toast(checkAgainText, 3s);
        co_return;
    }
    co_await parkSeat(self, session);
}

// Takes the ticket from draft to prepared to parked and ends in the program's exit. The stream is
// stopped between prepare and commit, so a refused prepare leaves the screen running. Failures are
// thrown as exceptions and meet in one recovery path below; a vanished binding just returns.
QCoro::Task<> ParkingBinding::parkSeat(QPointer<ParkingBinding> self,
                                       std::shared_ptr<ServiceSession> session)
{
    ParkingBinding &b = *self;
    ContinuityState &state = b.m_state;
    LauncherController &c = b.m_controller;
    state.parkPreparationRunning = true;
    b.refresh();
    bool engineStopped = false;
    std::optional<QString> failure;
    try {
        const QString deviceId = recoveryStore(state).loadOrCreateDeviceId();
        const ParkedTicketArtifactRead stored = readParkedArtifact(recoveryStore(state));
        // A ticket file we cannot read may be another seat's only key; it is never
        // overwritten by a new draft.
        if (stored.status == ParkedSessionArtifactStatus::unreadable)
            throw StateError(u"이 PC의 원격 사용 복구 정보 파일을 읽을 수 없어 보존할 수 없습니다. "
                             u"복구 정보 확인을 먼저 해 주세요."_qs);
        std::optional<ParkedSessionTicket> ticket = stored.record;
        // A stored draft or prepared ticket of the same member and session is taken up again with
        // its old keys and token. A ticket in another state, or of another member or session,
        // stops the flow before anything is overwritten.
        if (ticket &&
            (!(ticket->state == State::draft || ticket->state == State::prepared) ||
             ticket->userId != c.m_member.memberId || ticket->sessionKey != session->sessionKey))
            throw StateError(u"이미 보존된 원격 PC 정보가 있습니다. 상태를 다시 확인해 주세요."_qs);
        if (!ticket) {
            ParkedSessionTicket draft;
            draft.userId = c.m_member.memberId;
            draft.sessionKey = *session->sessionKey;
            draft.resumeToken = newOwnerToken();
            draft.deviceId = deviceId;
            draft.prepareEventKey = newEventKey();
            draft.commitEventKey = newEventKey();
            // A provisional term: a draft made at 12:00:00 UTC expires at 12:10:00. The expiry
            // from the prepare answer, and then from the commit answer, is put in its place.
            draft.expiresAt = wallClockNow().toUTC().addSecs(600);
            draft.ownerToken = session->ownerToken;
            draft.ownerGeneration = session->ownerGeneration;
            const auto &options = b.m_seat.currentSession().launchOptions;
            draft.gameMode = options ? options->gameMode : 0;
            // Saved before the service is asked, so the resume token is already on disk when the
            // prepare request carries it out.
            b.saveTicket(draft);
            ticket = draft;
        }
        state.parkedTicket = ticket;
        // A ticket that was prepared in an earlier attempt skips this step and goes to the commit
        // with its stored intent id.
        if (ticket->state == State::draft) {
            ticket = co_await preparePark(self, session, *ticket);
            if (!self)
                co_return;
            // An empty result with the binding still alive means a refusal; preparePark has left
            // the reason in these two fields.
            if (!ticket)
                throw StateError(prepareFailureText(b.m_parkFailureCode, b.m_parkFailureMessage));
        }
        logSessionEvent(parkCategory, u"원격 PC 보존 준비 완료"_qs,
                        u"복구 보안표 저장 완료 · 로컬 스트림 종료 시작"_qs, std::nullopt,
                        SessionEventLevel::system);

        // Raised before the stop and lowered again when the stop or the commit fails. Recovery
        // below reads it together with engineStopped to see whether the closed-screen notice is
        // still to be shown.
        b.m_seat.currentSession().failureLatch = true;
        const bool stopped = co_await b.m_seat.supervisor().stopEngineProcess();
        if (!self)
            co_return;
        if (!stopped) {
            b.m_seat.currentSession().failureLatch = false;
            throw StateError(streamNotClosed);
        }
        engineStopped = true;

        const ParkCommitResult commit = co_await sendParkCommit(
            session, ticket->commitEventKey, ticket->intentId, ticket->resumeToken);
        if (!self)
            co_return;
        // The stream is already gone here, so the closed-screen notice is shown at once. The latch
        // is lowered first, which keeps recovery from showing a second one. This flow leaves the
        // ticket prepared, so a later attempt can start at the commit.
        if (!commit.ok) {
            b.m_seat.currentSession().failureLatch = false;
            const QString text = commit.message.trimmed().isEmpty()
                                     ? u"원격 PC 보존 확정 응답을 받지 못했습니다."_qs
                                     : commit.message.trimmed();
            QCoro::Task<> notice = handleRemoteScreenClosed(&b.m_seat, session, text, 4400);
            co_await std::move(notice);
            if (!self)
                co_return;
            throw StateError(
                u"보존 확정 응답을 받지 못했습니다. 프로그램은 종료하지 않았습니다."_qs);
        }
        const ParkedSessionTicket parked =
            copyParkedTicket(*ticket, State::parked, {.expiresAt = commit.expiresAt});
        // Written to disk before memory follows: if saving throws, the state in memory does not
        // claim a parked seat that the file does not show.
        b.saveTicket(parked);
        state.parkedTicket = parked;
        state.parkedLobby = true;
        state.parkedExpiry = parked.expiresAt;
        logSessionEvent(parkCategory, u"원격 PC 계속 가동 확정"_qs,
                        u"스트림 종료 · 원격 좌석과 과금 세션 보존 · 접속기 종료"_qs, std::nullopt,
                        SessionEventLevel::success);

        // Local upkeep stops only after the commit and the saved ticket. Recovery starts the
        // heartbeat and the control socket again if the exit itself throws.
        b.m_seat.cancelWatchdogTimers();
        b.m_seat.cancelHeartbeatTimer();
        b.m_seat.closeControlSocket();
        c.m_exit.exiting = true;
        b.refresh();
        c.m_sessionEnd.hideFlushAndExit();
        co_return;
    } catch (const std::exception &error) {
        // A coroutine cannot wait inside a catch handler, so only the text is kept here and the
        // recovery, which has waits of its own, runs after it.
        failure = failureText(error);
    }
    if (!self)
        co_return;
    // True when the exception came after the exit had begun; the session is then brought back to
    // life and the window shown again.
    if (c.m_exit.exiting) {
        c.m_exit.exiting = false;
        b.m_seat.startHeartbeatTimer();
        b.m_seat.startControlSocket(session);
        c.bringWindowToFront();
    }
    // Reached with the latch still up when something threw after the stop succeeded other than a
    // refused commit, such as the saving of the parked ticket.
    if (engineStopped && b.m_seat.currentSession().failureLatch) {
        b.m_seat.currentSession().failureLatch = false;
        QCoro::Task<> notice = handleRemoteScreenClosed(
            &b.m_seat, session,
            u"원격 화면 스트림은 닫혔지만 접속기 종료가 완료되지 않았습니다."_qs, 4400);
        co_await std::move(notice);
        if (!self)
            co_return;
    }
    // failure holds a text on every path to this point, since the try block otherwise returns.
    logSessionEvent(parkCategory, u"원격 PC 보존 종료 중단"_qs, *failure, std::nullopt,
                    SessionEventLevel::warning);
    b.toast(withoutBadState(*failure) + u"\n다시 확인한 후 시도해 주세요."_qs,
            timings().failureToast);
    // Lowered last, so no other park attempt can start while the notice above is being waited for.
    state.parkPreparationRunning = false;
    b.refresh();
}

// Gives the prepared ticket, or nothing with the reason left in the failure fields. Nothing is
// also what a vanished binding gives, without a reason, so the caller has to test self before it
// reads those fields.
QCoro::Task<std::optional<ParkedSessionTicket>>
ParkingBinding::preparePark(QPointer<ParkingBinding> self, std::shared_ptr<ServiceSession> session,
                            ParkedSessionTicket ticket)
{
    co_await awaitPendingParkOp(self);
    // Ended means another session took its place or the service ended this one. Having no current
    // session at all does not count. Both lambdas dereference self, so they may be called only
    // after it was tested.
    const auto ended = [&self, &session] {
        const CurrentSessionState &current = self->m_seat.currentSession();
        return (current.session && current.session != session) ||
               (current.session == session && current.serverEnded);
    };
    const auto refuseEnded = [&self] {
        self->m_parkFailureCode = u"SESSION_ENDED"_qs;
        self->m_parkFailureMessage = u"현재 사용 세션이 이미 종료되어 보존할 수 없습니다."_qs;
    };
    if (!self)
        co_return std::nullopt;
    if (ended()) {
        refuseEnded();
        co_return std::nullopt;
    }
    ParkPrepareResult result;
    // At most three requests go out, all with the same event key and resume token. With a retry
    // code on the first two and success on the third there are two pauses; the test for attempt 3
    // avoids a pause after the last one.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        result = co_await sendParkPrepare(session, self->m_seat.heartbeat().flight, ticket.deviceId,
                                          ticket.prepareEventKey, ticket.resumeToken);
        if (!self)
            co_return std::nullopt;
        if (result.ok || !isParkPrepareRetryCode(result.code) || attempt == 3)
            break;
        co_await sleepAtLeast(timings().parkPrepareRetryPause);
        if (!self)
            co_return std::nullopt;
        // The session can end during the pause, and a further request for it would be pointless.
        if (ended()) {
            refuseEnded();
            co_return std::nullopt;
        }
    }
    // An approval without an expiry is not accepted, because the ticket could not say how long the
    // seat is kept. It falls through to the failure below.
    if (result.ok && result.expiresAt) {
        self->m_parkFailureCode.clear();
        self->m_parkFailureMessage.clear();
        const ParkedSessionTicket prepared = copyParkedTicket(
            ticket, State::prepared, {.intentId = result.intentId, .expiresAt = result.expiresAt});
        self->saveTicket(prepared);
        self->m_state.parkedTicket = prepared;
        co_return prepared;
    }
    QString code = result.code.trimmed();
    // A code from the service is kept as it is. With a blank one, a missing expiry gives
    // PARK_PREPARE_EXPIRES_INVALID and a present one PARK_PREPARE_FAILED.
    if (code.isEmpty())
        code = result.expiresAt ? u"PARK_PREPARE_FAILED"_qs : u"PARK_PREPARE_EXPIRES_INVALID"_qs;
    self->m_parkFailureCode = code;
    self->m_parkFailureMessage = result.message.trimmed().isEmpty()
                                     ? u"서버가 원격 PC 보존 준비를 승인하지 않았습니다."_qs
                                     : result.message.trimmed();
    co_return std::nullopt;
}

// Returns once no sync of the current session is running or the binding is gone.
QCoro::Task<> ParkingBinding::awaitPendingParkOp(QPointer<ParkingBinding> self)
{
    // Re-read after each wait: a new sync may have started meanwhile.
    while (self) {
        const std::optional<SharedResult<bool>> sync = self->m_seat.currentSession().detachedSync;
        if (!sync || sync->isFinished())
            co_return;
        // Only the end of the sync matters here, not its outcome, so its failure does not stop the
        // flow that waits.
        try {
            co_await sync->result();
        } catch (const std::exception &) {
        }
    }
}

// Stops the stream and exits without touching the ticket. True means the exit was started; false
// means it was refused, failed or lost its binding. The session may be null, as it is from the
// lobby, and then nothing is restarted and no notice shown on failure.
QCoro::Task<bool> ParkingBinding::closeConnectorKeepingPark(QPointer<ParkingBinding> self,
                                                            std::shared_ptr<ServiceSession> session,
                                                            QString detail)
{
    ParkingBinding &b = *self;
    LauncherController &c = b.m_controller;
    if (c.m_exit.exiting || b.m_state.parkPreparationRunning)
        co_return false;
    b.m_state.parkPreparationRunning = true;
    b.m_seat.currentSession().failureLatch = true;
    b.refresh();
    bool engineStopped = false;
    QString failure;
    QString failureType;
    try {
        const bool stopped = co_await b.m_seat.supervisor().stopEngineProcess();
        if (!self)
            co_return false;
        // Thrown so that a stream that would not stop takes the same recovery path as an
        // exception.
        if (!stopped)
            throw StateError(streamNotClosed);
        engineStopped = true;
        b.m_seat.cancelWatchdogTimers();
        b.m_seat.cancelHeartbeatTimer();
        b.m_seat.closeControlSocket();
        c.m_exit.exiting = true;
        logSessionEvent(parkExitCategory, u"보존 세션 유지 후 접속기 종료"_qs, detail, std::nullopt,
                        SessionEventLevel::success);
        b.refresh();
        c.m_sessionEnd.hideFlushAndExit();
        co_return true;
    } catch (const std::exception &error) {
        failure = failureText(error);
        failureType = failureTypeName(error);
    }
    if (!self)
        co_return false;
    c.m_exit.exiting = false;
    b.m_seat.currentSession().failureLatch = false;
    // The heartbeat and control socket come back only for a session that still exists on the
    // service; a null or ended one is left without them.
    if (session && !b.hasEnded(*session)) {
        b.m_seat.startHeartbeatTimer();
        b.m_seat.startControlSocket(session);
    }
    c.bringWindowToFront();
    // If the engine never stopped, the screen is still there and a notice that it closed would be
    // wrong.
    if (engineStopped && session) {
        QCoro::Task<> notice = handleRemoteScreenClosed(
            &b.m_seat, session, u"원격 화면은 닫혔지만 접속기 종료가 완료되지 않았습니다."_qs,
            4400);
        co_await std::move(notice);
        if (!self)
            co_return false;
    }
    // The log gets only the kind of exception, while the toast shows its text.
    logSessionEvent(parkExitCategory, u"보존 접속기 종료 중단"_qs, failureType, std::nullopt,
                    SessionEventLevel::warning);
    b.toast(withoutBadState(failure) + u"\n프로그램은 종료되지 않았습니다."_qs,
            timings().failureToast);
    b.m_state.parkPreparationRunning = false;
    b.refresh();
    co_return false;
}

void ParkingBinding::parkExitFromLobby()
{
    runDetached(parkExitFromLobbyFlow(QPointer<ParkingBinding>(this)), lcContinuity,
                "park exit from the lobby");
}

// Needs a parked or resuming ticket of the signed-in member, both before and after the question.
QCoro::Task<> ParkingBinding::parkExitFromLobbyFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    if (b.anyFlowRunning())
        co_return;
    const auto &ticket = b.m_state.parkedTicket;
    if (!ticket || !b.isParkTicketOfMember(*ticket) || !isParkedOrResuming(*ticket)) {
        b.toast(noTicketText, timings().changedStateToast);
        co_return;
    }
    // Copied because ticket refers to the live state, which may change while the question is open.
    // The copy is what shows afterwards that the same seat is still meant.
    const QString sessionKey = ticket->sessionKey;
    QCoro::Task<bool> question = b.m_controller.exitConfirmation()->confirmParkExit();
    const bool yes = co_await std::move(question);
    if (!self || !yes || b.m_controller.m_exit.exiting)
        co_return;
    const auto &now = b.m_state.parkedTicket;
    if (!now || !b.isParkTicketOfMember(*now) || now->sessionKey != sessionKey ||
        !isParkedOrResuming(*now)) {
        b.toast(u"보존 세션 상태가 바뀌었습니다. 다시 확인해 주세요."_qs,
                timings().changedStateToast);
        co_return;
    }
    // The lobby has no connected session, hence the null.
    co_await closeConnectorKeepingPark(
        self, nullptr, u"로그인 대기실에서 원격 PC와 과금을 유지하고 접속기만 종료"_qs);
}

// Asks the member nothing; a caller that needs an answer must get it first. The session is taken
// when this is called, not when the close proceeds.
QCoro::Task<bool> ParkingBinding::closeKeepingPark(QString detail)
{
    return closeConnectorKeepingPark(QPointer<ParkingBinding>(this),
                                     m_seat.currentSession().session, std::move(detail));
}

void ParkingBinding::endParkedSessionFromLobby()
{
    runDetached(endParkedSessionFlow(QPointer<ParkingBinding>(this)), lcContinuity,
                "end of the parked session from the lobby");
}

// Ends the kept seat on the service and then removes its local ticket, with the program exiting
// only when both succeeded. The request to end is recorded before it is sent, and the lobby comes
// back when either step fails.
QCoro::Task<> ParkingBinding::endParkedSessionFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    LauncherController &c = b.m_controller;
    if (b.anyFlowRunning())
        co_return;
    // Raised before the ticket is looked at, so it counts even when the flow stops or the member
    // answers no.
    ++b.m_state.resumeGeneration;
    const auto &held = b.m_state.parkedTicket;
    if (!held || !b.isParkTicketOfMember(*held)) {
        b.toast(noTicketText, timings().changedStateToast);
        co_return;
    }
    // A full copy, since the steps after the question need the key and owner data even if the
    // state's own ticket changes.
    const ParkedSessionTicket ticket = *held;
    QCoro::Task<bool> question = c.exitConfirmation()->confirmFullExit();
    const bool yes = co_await std::move(question);
    if (!self || !yes || c.m_exit.exiting)
        co_return;
    const auto &still = b.m_state.parkedTicket;
    // No flag marks this flow while its question is open, so another one may have started
    // meanwhile and has to be looked for again.
    if (!still || still->sessionKey != ticket.sessionKey || b.anyFlowRunning()) {
        b.toast(u"보존 세션 상태가 바뀌었습니다. 다시 확인해 주세요."_qs,
                timings().changedStateToast);
        co_return;
    }
    // Set only after the check above, which would otherwise find this flow itself running.
    b.m_state.parkedLobbyEndRunning = true;
    c.m_exit.exiting = true;
    logSessionEvent(parkEndCategory, u"보존 중인 원격 사용 완전 종료 요청"_qs,
                    u"로그인 대기실의 접속 종료(로그아웃) 버튼"_qs, std::nullopt,
                    SessionEventLevel::system);
    if (c.m_window)
        c.m_window->showMinimized();
    b.refresh();

    // The end request needs a session object, so one is rebuilt: key and owner data come from the
    // ticket, the password and device id from the signed-in member.
    auto session = std::make_shared<ServiceSession>(
        restoreServiceSession(c.m_member.memberId, c.m_member.sessionPassword, ticket.sessionKey,
                              c.m_member.deviceId, ticket.ownerGeneration, ticket.ownerToken));
    ExitIntentResender &resender = c.m_sessionEnd.exitIntents();
    // The record is saved and its resend loop started before the first direct request, so the wish
    // to end does not depend on that request getting through.
    resender.saveExitIntentRecord(session, u"고객이 보존 대기실에서 프로그램 종료①을 확인함"_qs,
                                  u"parked_lobby_end"_qs, 0);
    resender.startExitIntentRetryLoop(session);
    QCoro::Task<bool> ending = runEndRequestWithRetry(
        c.m_sessionEnd.endRetryPort(),
        [session]() {
            // The lambda holds its own share of the session, which keeps the object alive through
            // the retries.
            return sendExitIntentEnd(session,
                                     u"고객이 보존 대기실에서 원격 사용 세션 완전 종료를 확인함"_qs,
                                     u"parked_lobby_end"_qs);
        },
        u"보존 대기실 완전 종료"_qs);
    const bool confirmed = co_await std::move(ending);
    if (!self)
        co_return;
    if (confirmed) {
        try {
            resender.clearExitIntentRecord(session);
        } catch (const std::exception &) {
            // The resend loop keeps the record until it can be removed.
        }
        // Noted before the clean-up, so hasEnded knows this key even if the local ticket cannot be
        // removed.
        b.m_seat.currentSession().lastEndedSessionKey = ticket.sessionKey;
        const bool cleaned = cleanUpParkedArtifactAfterEnd(b.m_state, ticket.sessionKey,
                                                           [self] { self->refresh(); });
        if (cleaned) {
            logSessionEvent(parkEndCategory, u"보존 세션·과금·복구 정보 종료 완료"_qs, QString(),
                            std::nullopt, SessionEventLevel::success);
            b.m_state.parkedLobbyEndRunning = false;
            // exiting stays set on this path, which keeps the other flows refused until the
            // program is gone.
            c.m_sessionEnd.hideFlushAndExit();
            co_return;
        }
        // The service has confirmed the end here and only the local ticket is left over. In the
        // branch below the end itself is unconfirmed, so its text warns that billing may go on.
        b.m_seat.reportSessionEndFailure(
            u"보존 세션 종료 후 복구 정보 정리 필요"_qs,
            u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n새 접속을 "
            u"시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs);
    } else {
        b.m_seat.reportSessionEndFailure(
            u"보존 세션 종료 미확인"_qs,
            u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 "
            u"있습니다.\n잠시 후 다시 종료를 시도해 주세요."_qs);
    }
    // Both failures return to the lobby with the flags lowered, so the member can try again. When
    // the end was not confirmed, this flow leaves the saved exit record in place.
    c.m_exit.exiting = false;
    b.m_state.parkedLobbyEndRunning = false;
    b.refresh();
}

} // namespace kavnir
