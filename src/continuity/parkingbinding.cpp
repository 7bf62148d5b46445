/*
 * Lets the member close the launcher while the remote seat keeps running, or end such a parked
 * seat from the lobby, and answers the state questions that screens ask about it. It keeps little
 * itself: the ticket and the running-flow flags live in Continuity, the session in the seat, and
 * the window and exit in the shell. Each flow is a coroutine that checks the state, asks the
 * member, checks again because things may have moved, and then raises a flag that holds off the
 * other flows. Parking runs in a strict order: draft ticket on disk, server prepare, stream stop,
 * server commit, parked ticket on disk, exit. After every wait the QPointer must be tested before
 * the object is touched, since the binding may be gone.
 */
#include "continuity/parkingbinding.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/exitquestionport.h"
#include "common/launchererror.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "common/shellport.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "continuity/continuity.h"
#include "continuity/exitintentresender.h"
#include "continuity/parkrequests.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "seat/mainwindowcloseaction.h"
#include "seat/seatsession.h"
#include "seat/sessionchecks.h"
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
    // The prefix is 11 characters long, its trailing space included; it is cut so that the member
    // sees only the message.
    if (message.startsWith(u"Bad state: "))
        message.remove(0, 11);
    return message;
}

QString failureText(const std::exception &failure)
{
    // LauncherError carries its text as a QString; other exceptions offer only what(), read as
    // UTF-8.
    if (const auto *error = dynamic_cast<const LauncherError *>(&failure))
        return error->message();
    return QString::fromUtf8(failure.what());
}

bool isParkedOrResuming(const ParkedSessionTicket &ticket)
{
    // A ticket in resuming still holds the seat: its resume has not been settled, so the lobby
    // treats it like a parked one.
    return ticket.state == State::parked || ticket.state == State::resuming;
}

} // namespace

// The end retry port is a callable; endParkedSessionFlow calls it to obtain the port for its
// request.
ParkingBinding::ParkingBinding(Ports ports, QObject *parent)
    : QObject(parent)
    , m_seat(ports.seat)
    , m_continuity(ports.continuity)
    , m_shell(ports.shell)
    , m_questions(ports.questions)
    , m_exitIntents(ports.exitIntents)
    , m_endRetryPort(std::move(ports.endRetryPort))
{}

ParkingBinding::~ParkingBinding() = default;

bool ParkingBinding::hasTicket() const
{
    return m_continuity.state().hasParkedTicket();
}

bool ParkingBinding::isParkedState() const
{
    // An unreadable ticket file counts as parked although no ticket is in memory, because it may
    // hold the only key to a running seat.
    return hasTicket() || m_continuity.state().parkedArtifactUnreadable;
}

bool ParkingBinding::isParkedConfirmed() const
{
    return hasTicket() && m_continuity.state().parkedLobby;
}

bool ParkingBinding::isChecking() const
{
    return m_continuity.state().parkedCheckRunning;
}

bool ParkingBinding::isRecovering() const
{
    return hasTicket() && m_continuity.state().resumeRecovery;
}

bool ParkingBinding::isResumeRunning() const
{
    return m_continuity.state().resumeRunning;
}

bool ParkingBinding::isBlocking() const
{
    const ContinuityState &state = m_continuity.state();
    // Nearly the set of anyFlowRunning: this one counts spectating, that one counts a watch being
    // closed. A new flow flag in Continuity belongs in both.
    return m_shell.isSpectating() || state.parkedCheckRunning || state.resumeRunning ||
           state.parkedLobbyEndRunning || m_shell.isLogoutRunning() ||
           state.parkPreparationRunning || m_seat.isConnecting() || m_shell.isExiting();
}

QString ParkingBinding::ticketMemberId() const
{
    return m_continuity.state().parkedTicket ? m_continuity.state().parkedTicket->userId
                                             : QString();
}

QString ParkingBinding::statusMessage() const
{
    return m_continuity.state().parkedStatusText;
}

QDateTime ParkingBinding::retentionDeadline() const
{
    // Without a known end the result is an invalid QDateTime, which callers can test with isValid.
    return m_continuity.state().parkedExpiry ? m_continuity.state().parkedExpiry->toLocalTime()
                                             : QDateTime();
}

bool ParkingBinding::isParkOffered() const
{
    // The same three ways that parkAndExitFlow accepts, so an offer shown here is one the flow can
    // take up.
    return !m_shell.isBusy() && (canParkFromConnectedScreen() || canParkFromClosedScreen() ||
                                 canExitKeepingParkedSeat());
}

// The full test for starting a park. It is false while a preparation runs, so a flow must lower
// that flag before it asks here.
bool ParkingBinding::canParkFromConnectedScreen() const
{
    const CurrentSessionState &current = m_seat.currentSession();
    const std::shared_ptr<ServiceSession> &session = current.session;
    if (!session || session->programExit1Pending || current.serverEnded || m_seat.isConnecting() ||
        m_continuity.state().parkPreparationRunning ||
        m_continuity.state().resumedSessionAwaitingConfirmation)
        return false;
    // A draft or prepared ticket of this member and this session is a park that was broken off,
    // and parkSeat can carry it on. A parked or resuming ticket, or one for another seat, blocks a
    // new park.
    if (const auto &ticket = m_continuity.state().parkedTicket) {
        if ((ticket->state != State::draft && ticket->state != State::prepared) ||
            !isParkTicketOfMember(*ticket) || ticket->sessionKey != session->sessionKey)
            return false;
    }
    return session->billing && session->paidParkSchema > 0 && session->seatHealth == u"alive";
}

// Asks for neither billing nor seat health, which may be out of date once the screen has closed.
// parkAndExitFlow syncs the session first and then applies the connected screen's full test.
bool ParkingBinding::canParkFromClosedScreen() const
{
    const CurrentSessionState &current = m_seat.currentSession();
    const std::shared_ptr<ServiceSession> &session = current.session;
    return session && session->sessionKey && !session->programExit1Pending &&
           !current.serverEnded && m_seat.connectionScreen().remoteClosedNotice &&
           current.launchOptions && !m_seat.isConnecting() &&
           !m_continuity.state().parkPreparationRunning &&
           !m_continuity.state().resumedSessionAwaitingConfirmation && session->paidParkSchema > 0;
}

bool ParkingBinding::canExitKeepingParkedSeat() const
{
    ParkedSeatExitFacts facts;
    facts.serverEnded = m_seat.currentSession().serverEnded;
    facts.connecting = m_seat.isConnecting();
    facts.resumeRunning = m_continuity.state().resumeRunning;
    facts.remoteScreenClosedNoticeShown = m_seat.connectionScreen().remoteClosedNotice;
    facts.engineProcessRunning = m_seat.supervisor().process() != nullptr;
    facts.recoveryCleanUpOutstanding = m_continuity.state().recoveryCleanUpOutstanding;
    // Left unset when no ticket is held, so the rule can tell "no ticket" from any state.
    if (m_continuity.state().parkedTicket)
        facts.ticket = m_continuity.state().parkedTicket->state;
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function that holds the rule.
    return kavnir::canExitKeepingParkedSeat(facts);
}

const QString &ParkingBinding::memberId() const
{
    return m_seat.member().memberId;
}

bool ParkingBinding::isParkTicketOfMember(const ParkedSessionTicket &ticket) const
{
    return ticket.userId == memberId();
}

bool ParkingBinding::isResumeAttemptCurrent(quint64 attempt, const QString &memberId) const
{
    const ContinuityState &state = m_continuity.state();
    ResumeAttemptFacts facts;
    facts.mounted = m_shell.isMounted();
    facts.loggedIn = m_seat.isLoggedIn();
    facts.exiting = m_shell.isExiting();
    facts.resumeRunning = state.resumeRunning;
    facts.connecting = m_seat.isConnecting();
    facts.resumeGeneration = state.resumeGeneration;
    // The parameter hides the method of the same name, hence the explicit this.
    facts.loggedInMemberId = this->memberId();
    facts.logoutInProgress = m_shell.isLogoutRunning();
    facts.parkedLobbyEndRunning = state.parkedLobbyEndRunning;
    return kavnir::isResumeAttemptCurrent(facts, attempt, memberId);
}

bool ParkingBinding::hasEnded(const ServiceSession &session) const
{
    const CurrentSessionState &current = m_seat.currentSession();
    // Two signs count: the server ended this very object, or its key is the last one known to have
    // ended, which also covers a session the seat no longer holds. The key is tested first so that
    // a session without one cannot match an empty record.
    return (current.session.get() == &session && current.serverEnded) ||
           (session.sessionKey && current.lastEndedSessionKey == session.sessionKey);
}

bool ParkingBinding::anyFlowRunning() const
{
    const ContinuityState &state = m_continuity.state();
    return m_shell.isWatchClosing() || state.parkedLobbyEndRunning || state.parkedCheckRunning ||
           state.resumeRunning || m_shell.isLogoutRunning() || state.parkPreparationRunning ||
           m_seat.isConnecting() || m_shell.isExiting();
}

void ParkingBinding::refresh()
{
    // Flows may finish after the window content is gone; a refresh or toast is then dropped.
    if (m_shell.isMounted())
        m_shell.refresh();
}

void ParkingBinding::toast(const QString &text, std::chrono::milliseconds duration)
{
    if (m_shell.isMounted())
        m_shell.showToast(text, duration);
}

void ParkingBinding::addConnectBlockers(ConnectBlockers &blockers) const
{
    blockers.parkedTicketHeld = m_continuity.state().hasParkedTicket();
    blockers.recoveryCleanUpOutstanding = m_continuity.state().recoveryCleanUpOutstanding;
}

bool ParkingBinding::isResumedPark(const ServiceSession &session) const
{
    // Compares the object, not the key: another session object with the same key is not the
    // resumed one.
    return m_continuity.state().resumedSessionAwaitingConfirmation &&
           m_seat.currentSession().session && m_seat.currentSession().session.get() == &session;
}

void ParkingBinding::dropResumeInFlight()
{
    m_continuity.dropResumeInFlight();
}

bool ParkingBinding::cleanUpParkedTicketAfterEnd(const std::optional<QString> &endedSessionKey)
{
    return m_continuity.cleanUpAfterEnd(endedSessionKey, [this] { refresh(); });
}

// Blank parts get defaults, so the member sees a code and a sentence in either case: a blank code
// with message "x" gives "[PARK_PREPARE_FAILED] x".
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
    // The flow outlives this call, so it gets a QPointer and can notice that the binding was
    // destroyed.
    runDetached(parkAndExitFlow(QPointer<ParkingBinding>(this)), lcContinuity, "park and exit");
}

QCoro::Task<> ParkingBinding::parkAndExitFlow(QPointer<ParkingBinding> self)
{
    // These references are good only while self is; after each co_await self is tested before any
    // of them is used.
    ParkingBinding &b = *self;
    const ContinuityState &state = b.m_continuity.state();
    const CurrentSessionState &current = b.m_seat.currentSession();
    if (b.m_shell.isWatchClosing() || state.parkPreparationRunning)
        co_return;
    // A resumed seat still waiting for its confirmation cannot be parked again while its screen is
    // up.
    if (state.resumedSessionAwaitingConfirmation && state.parkedTicket && !current.serverEnded &&
        !b.m_seat.connectionScreen().remoteClosedNotice)
        co_return;
    // Remembered across the question, because a seat that is already parked needs only the
    // launcher closed, with no request to the server.
    const bool keptSeat = b.canExitKeepingParkedSeat();
    if (!keptSeat && !b.canParkFromConnectedScreen() && !b.canParkFromClosedScreen())
        co_return;
    QCoro::Task<bool> question = b.m_questions.confirmParkExit();
    const bool yes = co_await std::move(question);
    if (!self || !yes || b.m_shell.isExiting())
        co_return;

    if (keptSeat) {
        // The ticket or the engine may have changed while the question was open, so the permission
        // to just close is tested again.
        if (!b.canExitKeepingParkedSeat()) {
            b.toast(u"원격 PC 보존 상태를 다시 확인해 주세요."_qs, 3s);
            co_return;
        }
        co_await closeConnectorKeepingPark(
            self, current.session, u"이미 보존된 원격 PC·과금·복구표를 유지하고 접속기만 종료"_qs);
        co_return;
    }
    // The seat may have changed under the open question: a refresh of the closed screen
    // that went out meanwhile holds back the connected screen's facts until it answers.
    // The member's yes takes the way the seat offers now, and is never dropped unsaid.
    const bool connected = b.canParkFromConnectedScreen();
    const bool closed = !connected && b.canParkFromClosedScreen();
    if (!connected && !closed) {
        b.toast(checkAgainText, 3s);
        co_return;
    }
    // Holds this session across the waits below. The seat may replace its own, and the later
    // checks compare against this one.
    std::shared_ptr<ServiceSession> session = current.session;
    if (closed) {
        // Raised before the first wait, so that no second park can start while the closed screen's
        // state is fetched.
        b.m_continuity.beginParkPreparation();
        b.refresh();
        // A sync already under way is waited out first; the one below then starts after it has
        // finished.
        co_await awaitPendingParkOp(self);
        if (self && b.m_shell.isMounted() && isLiveSession(b.m_seat, session) &&
            !b.hasEnded(*session)) {
            QCoro::Task<bool> sync = syncDetachedStateOnce(&b.m_seat, session);
            co_await std::move(sync);
        }
        if (!self)
            co_return;
        // Lowered before the test below, which refuses while a preparation runs. parkSeat raises
        // it again for its own work.
        b.m_continuity.endParkPreparation();
        b.refresh();
        if (!isLiveSession(b.m_seat, session) || b.hasEnded(*session))
            co_return;
        // The sync has brought the seat's facts up to date; if they still do not allow a park,
        // nothing has been stopped or saved yet.
        if (!b.canParkFromConnectedScreen()) {
            b.toast(u"원격 PC 보존 상태를 확인하지 못했습니다. 잠시 후 다시 시도해 주세요."_qs,
                    timings().parkStateUnknownToast);
            co_return;
        }
    }
    // parkSeat reads the session key without testing it, so a session without one must stop here.
    if (!session || !session->sessionKey || !b.canParkFromConnectedScreen()) {
        b.toast(checkAgainText, 3s);
        co_return;
    }
    co_await parkSeat(self, session);
}

// Carries the park through to the exit. Each failure inside the try is thrown and ends in the one
// recovery path below, which undoes as much as had been done. The caller must have checked that
// the session has a key.
QCoro::Task<> ParkingBinding::parkSeat(QPointer<ParkingBinding> self,
                                       std::shared_ptr<ServiceSession> session)
{
    ParkingBinding &b = *self;
    Continuity &continuity = b.m_continuity;
    ShellPort &shell = b.m_shell;
    continuity.beginParkPreparation();
    b.refresh();
    // Tells the recovery path whether the remote screen is already gone and the member needs the
    // closed-screen notice.
    bool engineStopped = false;
    std::optional<QString> failure;
    try {
        const QString deviceId = continuity.store().loadOrCreateDeviceId();
        // Read from disk rather than from memory, since the file is what a new draft would
        // overwrite.
        const ParkedTicketArtifactRead stored = readParkedArtifact(continuity.store());
        // A ticket file we cannot read may be another seat's only key; it is never
        // overwritten by a new draft.
        if (stored.status == ParkedSessionArtifactStatus::unreadable)
            throw StateError(u"이 PC의 원격 사용 복구 정보 파일을 읽을 수 없어 보존할 수 없습니다. "
                             u"복구 정보 확인을 먼저 해 주세요."_qs);
        std::optional<ParkedSessionTicket> ticket = stored.record;
        // A draft or prepared ticket of this very seat is taken up again with its old keys;
        // anything else belongs to a park that must not be replaced.
        if (ticket && (!(ticket->state == State::draft || ticket->state == State::prepared) ||
                       ticket->userId != b.memberId() || ticket->sessionKey != session->sessionKey))
            throw StateError(u"이미 보존된 원격 PC 정보가 있습니다. 상태를 다시 확인해 주세요."_qs);
        if (!ticket) {
            ParkedSessionTicket draft;
            draft.userId = b.memberId();
            draft.sessionKey = *session->sessionKey;
            draft.resumeToken = newOwnerToken();
            draft.deviceId = deviceId;
            draft.prepareEventKey = newEventKey();
            draft.commitEventKey = newEventKey();
            // A provisional end, 600 seconds or ten minutes from now; the end in the prepare
            // answer replaces it.
            draft.expiresAt = wallClockNow().toUTC().addSecs(600);
            draft.ownerToken = session->ownerToken;
            draft.ownerGeneration = session->ownerGeneration;
            const auto &options = b.m_seat.currentSession().launchOptions;
            draft.gameMode = options ? options->gameMode : 0;
            // On disk before the prepare request goes out, so the token and event keys sent to the
            // server are already kept here if the program stops midway.
            continuity.saveTicket(draft);
            ticket = draft;
        }
        continuity.keepTicket(*ticket);
        // A ticket already prepared by an earlier try skips the request and goes on to the stream
        // stop with its stored intent id and commit key.
        if (ticket->state == State::draft) {
            ticket = co_await preparePark(self, session, *ticket);
            if (!self)
                co_return;
            if (!ticket)
                throw StateError(prepareFailureText(b.m_parkFailureCode, b.m_parkFailureMessage));
        }
        logSessionEvent(parkCategory, u"원격 PC 보존 준비 완료"_qs,
                        u"복구 보안표 저장 완료 · 로컬 스트림 종료 시작"_qs, std::nullopt,
                        SessionEventLevel::system);

        // Raised before the stop and lowered again on each failure that deals with the screen
        // itself. If it is still up in the recovery path after a stop, the closed-screen notice is
        // still owed.
        b.m_seat.currentSession().failureLatch = true;
        const bool stopped = co_await b.m_seat.supervisor().stopEngineProcess();
        if (!self)
            co_return;
        if (!stopped) {
            b.m_seat.currentSession().failureLatch = false;
            throw StateError(streamNotClosed);
        }
        engineStopped = true;

        // Sent only once the stream is known to be closed; a failed stop has thrown by now, and
        // the seat has not been committed.
        const ParkCommitResult commit = co_await sendParkCommit(
            session, ticket->commitEventKey, ticket->intentId, ticket->resumeToken);
        if (!self)
            co_return;
        if (!commit.ok) {
            // Lowered because this branch shows the closed-screen notice itself; left up, the
            // recovery path would show it a second time.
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
        // Saved before the state in memory changes and before the exit, because after the exit the
        // file is all that is left to take the seat back. If the save throws, the launcher stays
        // open.
        continuity.saveTicket(parked);
        continuity.parkCommitted(parked);
        logSessionEvent(parkCategory, u"원격 PC 계속 가동 확정"_qs,
                        u"스트림 종료 · 원격 좌석과 과금 세션 보존 · 접속기 종료"_qs, std::nullopt,
                        SessionEventLevel::success);

        // Seat traffic stops only after commit and save have both succeeded, so an earlier failure
        // leaves the heartbeat and control socket as they were.
        b.m_seat.cancelWatchdogTimers();
        b.m_seat.cancelHeartbeatTimer();
        b.m_seat.closeControlSocket();
        shell.setExiting(true);
        b.refresh();
        shell.exitProgram();
        co_return;
    } catch (const std::exception &error) {
        // Only kept here: co_await is not allowed inside a catch handler, and the recovery below
        // has to wait.
        failure = failureText(error);
    }
    if (!self)
        co_return;
    // The exit flag is raised after the timers and socket are closed, so finding it set means that
    // the exit itself failed and they must be started again.
    if (shell.isExiting()) {
        shell.setExiting(false);
        b.m_seat.startHeartbeatTimer();
        b.m_seat.startControlSocket(session);
        shell.bringWindowToFront();
    }
    // True when the failure came after the stream stop and no notice has been shown, for example
    // when saving the parked ticket threw.
    if (engineStopped && b.m_seat.currentSession().failureLatch) {
        b.m_seat.currentSession().failureLatch = false;
        QCoro::Task<> notice = handleRemoteScreenClosed(
            &b.m_seat, session,
            u"원격 화면 스트림은 닫혔지만 접속기 종료가 완료되지 않았습니다."_qs, 4400);
        co_await std::move(notice);
        if (!self)
            co_return;
    }
    logSessionEvent(parkCategory, u"원격 PC 보존 종료 중단"_qs, *failure, std::nullopt,
                    SessionEventLevel::warning);
    b.toast(withoutBadState(*failure) + u"\n다시 확인한 후 시도해 주세요."_qs,
            timings().failureToast);
    // Lowered last, after the notice has been waited for, so that no new park starts in the middle
    // of the recovery.
    continuity.endParkPreparation();
    b.refresh();
}

// Returns the prepared ticket, saved and kept, or none with the reason left in m_parkFailureCode
// and m_parkFailureMessage for the caller to show. None also comes back when the binding is gone,
// so the caller tests self first.
QCoro::Task<std::optional<ParkedSessionTicket>>
ParkingBinding::preparePark(QPointer<ParkingBinding> self, std::shared_ptr<ServiceSession> session,
                            ParkedSessionTicket ticket)
{
    co_await awaitPendingParkOp(self);
    const auto ended = [&self, &session] {
        const CurrentSessionState &current = self->m_seat.currentSession();
        // No current session does not count as ended; another session in its place does, as does a
        // server end of this one.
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
    // At most three requests with two pauses between them. Each repeats the same event key and
    // resume token, so the tries stand for one prepare and not for three.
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
        // The session may have ended during the pause; asking again to keep it would be pointless.
        if (ended()) {
            refuseEnded();
            co_return std::nullopt;
        }
    }
    // An approval without an end time is not enough: the ticket could not say how long the seat is
    // kept, so it falls through to the failure below.
    if (result.ok && result.expiresAt) {
        self->m_parkFailureCode.clear();
        self->m_parkFailureMessage.clear();
        const ParkedSessionTicket prepared = copyParkedTicket(
            ticket, State::prepared, {.intentId = result.intentId, .expiresAt = result.expiresAt});
        // Disk first, then memory: if the save throws, Continuity still holds the draft.
        self->m_continuity.saveTicket(prepared);
        self->m_continuity.keepTicket(prepared);
        co_return prepared;
    }
    QString code = result.code.trimmed();
    // With a blank code the end time decides: present gives PARK_PREPARE_FAILED, absent gives
    // PARK_PREPARE_EXPIRES_INVALID.
    if (code.isEmpty())
        code = result.expiresAt ? u"PARK_PREPARE_FAILED"_qs : u"PARK_PREPARE_EXPIRES_INVALID"_qs;
    self->m_parkFailureCode = code;
    self->m_parkFailureMessage = result.message.trimmed().isEmpty()
                                     ? u"서버가 원격 PC 보존 준비를 승인하지 않았습니다."_qs
                                     : result.message.trimmed();
    co_return std::nullopt;
}

QCoro::Task<> ParkingBinding::awaitPendingParkOp(QPointer<ParkingBinding> self)
{
    // Re-read after each wait: a new sync may have started meanwhile.
    while (self) {
        // Held as a copy, so the awaited result stays alive even if the session state drops or
        // replaces its own.
        const std::optional<SharedResult<bool>> sync = self->m_seat.currentSession().detachedSync;
        if (!sync || sync->isFinished())
            co_return;
        // Only the end of the sync matters here; its outcome is for whoever started it. The loop
        // also stops when the binding goes, so callers must test self afterwards.
        try {
            co_await sync->result();
        } catch (const std::exception &) {
        }
    }
}

// Closes the launcher around a seat that is already parked: it sends no park request and leaves
// the ticket alone. True means the exit was asked for; false means the program stays open. The
// session may be null, as it is from the lobby.
QCoro::Task<bool> ParkingBinding::closeConnectorKeepingPark(QPointer<ParkingBinding> self,
                                                            std::shared_ptr<ServiceSession> session,
                                                            QString detail)
{
    ParkingBinding &b = *self;
    ShellPort &shell = b.m_shell;
    if (shell.isExiting() || b.m_continuity.state().parkPreparationRunning)
        co_return false;
    b.m_continuity.beginParkPreparation();
    b.m_seat.currentSession().failureLatch = true;
    b.refresh();
    bool engineStopped = false;
    QString failure;
    QString failureType;
    try {
        const bool stopped = co_await b.m_seat.supervisor().stopEngineProcess();
        if (!self)
            co_return false;
        if (!stopped)
            throw StateError(streamNotClosed);
        // From here on a failure must also tell the member that the remote screen has closed.
        engineStopped = true;
        b.m_seat.cancelWatchdogTimers();
        b.m_seat.cancelHeartbeatTimer();
        b.m_seat.closeControlSocket();
        shell.setExiting(true);
        logSessionEvent(parkExitCategory, u"보존 세션 유지 후 접속기 종료"_qs, detail, std::nullopt,
                        SessionEventLevel::success);
        b.refresh();
        shell.exitProgram();
        co_return true;
    } catch (const std::exception &error) {
        failure = failureText(error);
        // The log gets only the type of the failure; its text goes to the toast.
        failureType = failureTypeName(error);
    }
    if (!self)
        co_return false;
    shell.setExiting(false);
    b.m_seat.currentSession().failureLatch = false;
    // Heartbeat and socket come back only for a session that still lives; from the lobby there is
    // none to restart.
    if (session && !b.hasEnded(*session)) {
        b.m_seat.startHeartbeatTimer();
        b.m_seat.startControlSocket(session);
    }
    shell.bringWindowToFront();
    if (engineStopped && session) {
        QCoro::Task<> notice = handleRemoteScreenClosed(
            &b.m_seat, session, u"원격 화면은 닫혔지만 접속기 종료가 완료되지 않았습니다."_qs,
            4400);
        co_await std::move(notice);
        if (!self)
            co_return false;
    }
    logSessionEvent(parkExitCategory, u"보존 접속기 종료 중단"_qs, failureType, std::nullopt,
                    SessionEventLevel::warning);
    b.toast(withoutBadState(failure) + u"\n프로그램은 종료되지 않았습니다."_qs,
            timings().failureToast);
    b.m_continuity.endParkPreparation();
    b.refresh();
    co_return false;
}

void ParkingBinding::parkExitFromLobby()
{
    runDetached(parkExitFromLobbyFlow(QPointer<ParkingBinding>(this)), lcContinuity,
                "park exit from the lobby");
}

QCoro::Task<> ParkingBinding::parkExitFromLobbyFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    if (b.anyFlowRunning())
        co_return;
    const auto &ticket = b.m_continuity.parkedTicket();
    if (!ticket || !b.isParkTicketOfMember(*ticket) || !isParkedOrResuming(*ticket)) {
        b.toast(noTicketText, timings().changedStateToast);
        co_return;
    }
    // Copied, because ticket refers to Continuity's own record, which may change or empty while
    // the question is open.
    const QString sessionKey = ticket->sessionKey;
    QCoro::Task<bool> question = b.m_questions.confirmParkExit();
    const bool yes = co_await std::move(question);
    if (!self || !yes || b.m_shell.isExiting())
        co_return;
    // The yes was given for one seat. Another member, another session key or a state that is no
    // longer parked makes it void.
    const auto &now = b.m_continuity.parkedTicket();
    if (!now || !b.isParkTicketOfMember(*now) || now->sessionKey != sessionKey ||
        !isParkedOrResuming(*now)) {
        b.toast(u"보존 세션 상태가 바뀌었습니다. 다시 확인해 주세요."_qs,
                timings().changedStateToast);
        co_return;
    }
    co_await closeConnectorKeepingPark(
        self, nullptr, u"로그인 대기실에서 원격 PC와 과금을 유지하고 접속기만 종료"_qs);
}

QCoro::Task<bool> ParkingBinding::closeKeepingPark(QString detail)
{
    // Passes on the seat's current session, which the close then uses to restart the connection if
    // the exit fails.
    return closeConnectorKeepingPark(QPointer<ParkingBinding>(this),
                                     m_seat.currentSession().session, std::move(detail));
}

void ParkingBinding::endParkedSessionFromLobby()
{
    runDetached(endParkedSessionFlow(QPointer<ParkingBinding>(this)), lcContinuity,
                "end of the parked session from the lobby");
}

// Ends the parked seat for good. The member's confirmed wish is recorded, the end request is
// retried, and only a confirmed end clears the ticket and exits the program. Otherwise the
// launcher stays open and reports what is left to do.
QCoro::Task<> ParkingBinding::endParkedSessionFlow(QPointer<ParkingBinding> self)
{
    ParkingBinding &b = *self;
    ShellPort &shell = b.m_shell;
    if (b.anyFlowRunning())
        co_return;
    // A resume still in flight is dropped before the member is asked, so that it does not work on
    // a seat about to be ended.
    b.m_continuity.dropResumeInFlight();
    const auto &held = b.m_continuity.parkedTicket();
    if (!held || !b.isParkTicketOfMember(*held)) {
        b.toast(noTicketText, timings().changedStateToast);
        co_return;
    }
    // A full copy, since the end request needs the key and owner proof even if Continuity's record
    // changes during the waits.
    const ParkedSessionTicket ticket = *held;
    QCoro::Task<bool> question = b.m_questions.confirmFullExit();
    const bool yes = co_await std::move(question);
    if (!self || !yes || shell.isExiting())
        co_return;
    const auto &still = b.m_continuity.parkedTicket();
    // The flows are tested again because one may have started under the open question. This has to
    // come before the flags below, which themselves count as a running flow.
    if (!still || still->sessionKey != ticket.sessionKey || b.anyFlowRunning()) {
        b.toast(u"보존 세션 상태가 바뀌었습니다. 다시 확인해 주세요."_qs,
                timings().changedStateToast);
        co_return;
    }
    b.m_continuity.beginParkedLobbyEnd();
    shell.setExiting(true);
    logSessionEvent(parkEndCategory, u"보존 중인 원격 사용 완전 종료 요청"_qs,
                    u"로그인 대기실의 접속 종료(로그아웃) 버튼"_qs, std::nullopt,
                    SessionEventLevel::system);
    shell.minimiseWindow();
    b.refresh();

    const MemberState &member = b.m_seat.member();
    // The lobby has no live session, so one is rebuilt for the end request: session key and owner
    // proof from the ticket, sign-in data and device id from the member.
    auto session = std::make_shared<ServiceSession>(
        restoreServiceSession(member.memberId, member.sessionPassword, ticket.sessionKey,
                              member.deviceId, ticket.ownerGeneration, ticket.ownerToken));
    ExitIntentResender &resender = b.m_exitIntents;
    // Recorded before the first request goes out, so the confirmed wish is already kept if the
    // answer fails to come. The resend loop works on the same session object.
    resender.saveExitIntentRecord(session, u"고객이 보존 대기실에서 프로그램 종료①을 확인함"_qs,
                                  u"parked_lobby_end"_qs, 0);
    resender.startExitIntentRetryLoop(session);
    QCoro::Task<bool> ending = runEndRequestWithRetry(
        b.m_endRetryPort(),
        [session]() {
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
        // Noted before the clean-up, so hasEnded recognises this session key even if the local
        // files cannot be removed.
        b.m_seat.currentSession().lastEndedSessionKey = ticket.sessionKey;
        const bool cleaned =
            b.m_continuity.cleanUpAfterEnd(ticket.sessionKey, [self] { self->refresh(); });
        // The program exits only when the local ticket is gone too; a ticket left behind would
        // still show a parked seat that no longer exists.
        if (cleaned) {
            logSessionEvent(parkEndCategory, u"보존 세션·과금·복구 정보 종료 완료"_qs, QString(),
                            std::nullopt, SessionEventLevel::success);
            b.m_continuity.endParkedLobbyEnd();
            shell.exitProgram();
            co_return;
        }
        b.m_seat.reportSessionEndFailure(
            u"보존 세션 종료 후 복구 정보 정리 필요"_qs,
            u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n새 접속을 "
            u"시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs);
    } else {
        // Without a confirmed end the ticket is kept, because the seat and its billing may still
        // be running and the ticket is needed to try again.
        b.m_seat.reportSessionEndFailure(
            u"보존 세션 종료 미확인"_qs,
            u"서버에서 접속 종료를 확인하지 못했습니다.\n원격 PC와 과금이 계속될 수 "
            u"있습니다.\n잠시 후 다시 종료를 시도해 주세요."_qs);
    }
    // Both flags must come down, or isBlocking and anyFlowRunning would hold off every later
    // attempt. The successful path leaves the exit flag up, since the program is closing.
    shell.setExiting(false);
    b.m_continuity.endParkedLobbyEnd();
    b.refresh();
}

} // namespace kavnir
