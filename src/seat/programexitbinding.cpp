/*
 * Carries a window close from the click to the exit. The launcher's state is gathered into facts,
 * the resulting action picks the question, and a yes leads either to closing beside a kept seat or
 * to ending the session first. The flows are static coroutines that reach the binding through a
 * QPointer, because it can be destroyed while a dialog or the service is awaited. `m_dialogOpen`
 * and the shell's exiting flag keep a second close event from starting another flow, and a failed
 * end clears the exiting flag so that the close works again.
 */
#include "seat/programexitbinding.h"

#include "common/detachedtask.h"
#include "common/exitquestionport.h"
#include "common/logcategories.h"
#include "common/shellport.h"
#include "continuity/continuity.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "seat/exitfailuretexts.h"
#include "seat/seatsession.h"
#include "seat/sessionendbinding.h"

namespace kavnir {

namespace {

std::optional<ParkedSessionTicketState> ticketStateOf(const ContinuityState &continuity)
{
    if (!continuity.parkedTicket)
        return std::nullopt;
    return continuity.parkedTicket->state;
}

QString closeLedgerDetail(MainWindowCloseAction action, bool cleanUp)
{
    // Ending a billed session has one text whatever `cleanUp` says; only the plain exit tells the
    // two cases apart.
    if (action == MainWindowCloseAction::confirmSessionEnd)
        return u"서버 과금 중 확인 후 창 최소화·세션 정리"_qs;
    return cleanUp ? u"일반 종료 확인 후 남은 세션·엔진 정리"_qs
                   : u"일반 종료 확인 후 프로그램 종료"_qs;
}

} // namespace

ProgramExitBinding::ProgramExitBinding(Ports ports, QObject *parent)
    : QObject(parent)
    , m_seat(ports.seat)
    , m_continuity(ports.continuity)
    , m_shell(ports.shell)
    , m_questions(ports.questions)
    , m_sessionEnd(ports.sessionEnd)
    , m_closeKeepingPark(std::move(ports.closeKeepingPark))
    , m_remoteClosedNoticeShown(std::move(ports.remoteClosedNoticeShown))
{}

MainWindowCloseAction ProgramExitBinding::closeAction() const
{
    const ContinuityState &continuity = m_continuity.state();
    const CurrentSessionState &current = m_seat.currentSession();
    const ServiceSession *session = current.session.get();
    MainWindowCloseFacts facts;
    facts.remoteScreenClosedNoticeShown = m_remoteClosedNoticeShown();
    facts.loginInFlight = m_shell.isLoginInFlight();
    facts.spectatingPageOpen = m_shell.isSpectating();
    facts.startupRecoveryCheckRunning = continuity.startupRecoveryCheckRunning;
    facts.parkedCheckRunning = continuity.parkedCheckRunning;
    facts.connecting = m_seat.isConnecting();
    // A second end beside the running one would only report the first as unconfirmed.
    facts.sessionEndRunning = m_sessionEnd.isEndRunning() || m_shell.isLogoutRunning();
    facts.parkedLobbyEndRunning = continuity.parkedLobbyEndRunning;
    facts.parkPreparationRunning = continuity.parkPreparationRunning;
    facts.resumeRunning = continuity.resumeRunning;
    facts.loggedIn = m_seat.isLoggedIn();
    facts.lobbyShown = m_shell.currentPage() == LauncherView::Lobby;
    facts.hasServiceSession = m_seat.hasSession();
    facts.ticket = ticketStateOf(continuity);
    facts.resumedSessionAwaitingConfirmation = continuity.resumedSessionAwaitingConfirmation;
    facts.serverEnded = current.serverEnded;
    // The null test comes first: without a session nothing bills, and the other two are not read.
    facts.billingWithoutPendingExit = session && !session->programExit1Pending && session->billing;
    facts.recoveryCleanUpOutstanding = continuity.recoveryCleanUpOutstanding;
    return decideMainWindowCloseAction(facts);
}

bool ProgramExitBinding::isConnectedFullExitEnabled() const
{
    return !m_continuity.state().parkPreparationRunning;
}

void ProgramExitBinding::onWindowClose()
{
    if (m_shell.isExiting() || m_dialogOpen)
        return;
    // Decided once and handed through the flow, so the question asked and the exit taken match
    // even if the state changes meanwhile.
    const MainWindowCloseAction action = closeAction();
    if (action == MainWindowCloseAction::disabled)
        return;
    runDetached(closeFlow(QPointer<ProgramExitBinding>(this), action), lcController,
                "window close");
}

QCoro::Task<bool> ProgramExitBinding::askFor(MainWindowCloseAction action)
{
    ExitQuestionPort &dialog = m_questions;
    switch (action) {
    case MainWindowCloseAction::confirmSessionEnd:
        return dialog.confirmFullExit();
    case MainWindowCloseAction::confirmParkedProgramExit:
        return dialog.confirmParkedExit();
    case MainWindowCloseAction::confirmProgramExit:
    // `onWindowClose` returns on this action before asking, so it only shares the plain question
    // here to complete the switch.
    case MainWindowCloseAction::disabled:
        break;
    }
    return dialog.confirmPlainExit();
}

QCoro::Task<> ProgramExitBinding::closeFlow(QPointer<ProgramExitBinding> self,
                                            MainWindowCloseAction action)
{
    // Set before the first suspension, so it already holds when the close event returns.
    self->m_dialogOpen = true;
    self->m_shell.refresh();
    bool yes = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> asking = self->askFor(action);
        yes = co_await std::move(asking);
    } catch (...) {
        // Kept and rethrown later, so the flag is reset first; otherwise one failed dialog would
        // make every later close be ignored.
        failure = std::current_exception();
    }
    if (self) {
        self->m_dialogOpen = false;
        self->m_shell.refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Another exit may have begun while the question was open, so a yes alone is not enough.
    if (!self || !yes || self->m_shell.isExiting())
        co_return;

    // The kept seat is not ended here; the callback closes only the launcher, and its result is
    // not used.
    if (action == MainWindowCloseAction::confirmParkedProgramExit) {
        QCoro::Task<bool> closing = self->m_closeKeepingPark(
            u"창 X에서 보존된 원격 PC·과금·복구표를 유지하고 접속기만 종료"_qs);
        co_await std::move(closing);
        co_return;
    }
    co_await endAndClose(self, action);
}

QCoro::Task<> ProgramExitBinding::endAndClose(QPointer<ProgramExitBinding> self,
                                              MainWindowCloseAction action)
{
    SeatSession &seat = self->m_seat;
    ShellPort &shell = self->m_shell;
    // Read before `connecting` is cleared below, so a connect still under way counts as something
    // to clean up. An engine process without a session does too.
    const bool cleanUp =
        seat.hasSession() || seat.isConnecting() || seat.supervisor().process() != nullptr;
    shell.setExiting(true);
    seat.currentSession().connecting = false;
    logSessionEvent(u"APP_EXIT"_qs, u"창 닫기 버튼으로 프로그램 종료"_qs,
                    closeLedgerDetail(action, cleanUp), std::nullopt, SessionEventLevel::system);
    shell.refresh();
    shell.minimiseWindow();
    // With no session, connect or engine process there is nothing for the service to confirm, so
    // the exit follows at once.
    if (!cleanUp) {
        self->m_sessionEnd.hideFlushAndExit();
        co_return;
    }

    const ServiceSession *session = seat.currentSession().session.get();
    // Copied before the await, since the current session may be replaced or gone by the time the
    // end is confirmed. It stays empty when no session exists.
    const std::optional<QString> endedKey = session ? session->sessionKey : std::nullopt;
    // The member chose to leave: like every exit of the program, the end is an intent
    // that outlives a crash and is re-sent until the service confirms it.
    QCoro::Task<bool> ending = self->m_sessionEnd.endWithRetry(
        u"창 X 종료"_qs, u"고객이 접속기 창 X 버튼을 누름"_qs, u"window_close"_qs, 0, true);
    const bool confirmed = co_await std::move(ending);
    // `seat` and `shell` were taken from the binding before the await; from here on everything is
    // reached through `self` again.
    if (!self)
        co_return;
    // An unconfirmed end keeps the program open; the key is not recorded as ended and the recovery
    // data is left alone.
    if (!confirmed) {
        self->reportEndFailure(u"창 X 종료 중 서버 응답 미확인"_qs, unconfirmedExitMessage());
        co_return;
    }
    self->m_seat.currentSession().lastEndedSessionKey = endedKey;
    ShellPort *after = &self->m_shell;
    // Runs only after a confirmed end. If it fails the exit stops as well, though the session
    // itself is over and its key already recorded.
    if (!self->m_continuity.cleanUpAfterEnd(endedKey, [after] { after->refresh(); })) {
        self->reportEndFailure(u"창 X 종료 후 복구 정보 정리 필요"_qs,
                               parkedCleanUpFailedMessage());
        co_return;
    }
    self->m_sessionEnd.hideFlushAndExit();
}

// Takes back the exiting flag that `endAndClose` set, before the failure is shown; with it still
// set, `onWindowClose` would ignore the button.
void ProgramExitBinding::reportEndFailure(const QString &title, const QString &message)
{
    m_shell.setExiting(false);
    m_seat.reportSessionEndFailure(title, message);
    m_shell.refresh();
}

} // namespace kavnir
