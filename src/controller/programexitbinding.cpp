/*
 * Turns a click on the window's close button into one close action, asks the matching question and
 * runs the exit that follows. The action is decided from a snapshot of controller state and
 * carried through a detached flow, which either leaves a parked seat as it is or ends the session
 * before the program goes. The flows are static coroutines that hold a QPointer and test it after
 * a wait before they touch the controller again. The controller's exitDialogOpen and exiting flags
 * keep a second click from starting a second flow.
 */
#include "controller/programexitbinding.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "continuity/parkedartifactcleanup.h"
#include "controller/exitfailuretexts.h"
#include "controller/launchercontroller.h"
#include "controller/sessionpagebinding.h"
#include "ledger/logsessionevent.h"

namespace kavnir {

namespace {

// An empty result means that there is no parked ticket at all, which stays distinct from any state
// a ticket can have.
std::optional<ParkedSessionTicketState> ticketStateOf(const ContinuityState &continuity)
{
    if (!continuity.parkedTicket)
        return std::nullopt;
    return continuity.parkedTicket->state;
}

// The cleanUp flag only picks between the last two texts; a confirmed session end gets its own
// text whatever the flag says.
QString closeLedgerDetail(MainWindowCloseAction action, bool cleanUp)
{
    if (action == MainWindowCloseAction::confirmSessionEnd)
        return u"서버 과금 중 확인 후 창 최소화·세션 정리"_qs;
    return cleanUp ? u"일반 종료 확인 후 남은 세션·엔진 정리"_qs
                   : u"일반 종료 확인 후 프로그램 종료"_qs;
}

} // namespace

ProgramExitBinding::ProgramExitBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
{
    // The exit button's flag is computed on read, so QML is told to read it again at each
    // controller state change.
    connect(&controller, &LauncherController::stateChanged, this, &ProgramExitBinding::changed);
}

// Only reads state: the facts are collected here and decideMainWindowCloseAction makes the choice,
// so a new condition needs both a fact here and a rule there.
MainWindowCloseAction ProgramExitBinding::closeAction() const
{
    const LauncherController &c = m_controller;
    const ContinuityState &continuity = c.m_continuity;
    const CurrentSessionState &current = c.m_seat.currentSession();
    const ServiceSession *session = current.session.get();
    MainWindowCloseFacts facts;
    facts.remoteScreenClosedNoticeShown = isRemoteClosedNoticeShown(c.m_seat.connectionScreen());
    facts.loginInFlight = c.loginForm().loginInFlight;
    facts.spectatingPageOpen = c.m_views.spectatingPageIndex != LauncherView::Workspace;
    facts.startupRecoveryCheckRunning = continuity.startupRecoveryCheckRunning;
    facts.parkedCheckRunning = continuity.parkedCheckRunning;
    facts.connecting = c.m_seat.isConnecting();
    // A second end beside the running one would only report the first as unconfirmed.
    facts.sessionEndRunning = c.m_programExit.sessionEndInProgress || c.m_busy.logoutInProgress;
    facts.parkedLobbyEndRunning = continuity.parkedLobbyEndRunning;
    facts.parkPreparationRunning = continuity.parkPreparationRunning;
    facts.resumeRunning = continuity.resumeRunning;
    facts.loggedIn = c.isLoggedIn();
    facts.lobbyShown = c.m_views.viewIndex == LauncherView::Lobby;
    facts.hasServiceSession = c.m_seat.hasSession();
    facts.ticket = ticketStateOf(continuity);
    facts.resumedSessionAwaitingConfirmation = continuity.resumedSessionAwaitingConfirmation;
    facts.serverEnded = current.serverEnded;
    // False without a session. A billing session whose programExit1Pending is set also gives
    // false, so billing alone does not raise this fact.
    facts.billingWithoutPendingExit = session && !session->programExit1Pending && session->billing;
    facts.recoveryCleanUpOutstanding = continuity.recoveryCleanUpOutstanding;
    return decideMainWindowCloseAction(facts);
}

bool ProgramExitBinding::isConnectedFullExitEnabled() const
{
    return !m_controller.m_continuity.parkPreparationRunning;
}

void ProgramExitBinding::onWindowClose()
{
    const ExitState &exit = m_controller.m_exit;
    if (exit.exiting || exit.exitDialogOpen)
        return;
    const MainWindowCloseAction action = closeAction();
    if (action == MainWindowCloseAction::disabled)
        return;
    // The action is fixed at the click and not worked out again after the answer, so the question
    // asked and the exit that follows belong together.
    runDetached(closeFlow(QPointer<ProgramExitBinding>(this), action), lcController,
                "window close");
}

QCoro::Task<bool> ProgramExitBinding::askFor(MainWindowCloseAction action)
{
    ExitConfirmationBinding &dialog = m_controller.m_exitConfirmation;
    switch (action) {
    case MainWindowCloseAction::confirmSessionEnd:
        return dialog.confirmFullExit();
    case MainWindowCloseAction::confirmParkedProgramExit:
        return dialog.confirmParkedExit();
    case MainWindowCloseAction::confirmProgramExit:
    // onWindowClose has already returned for disabled; it is listed so that the switch names the
    // value, and it would get the plain question.
    case MainWindowCloseAction::disabled:
        break;
    }
    return dialog.confirmPlainExit();
}

QCoro::Task<> ProgramExitBinding::closeFlow(QPointer<ProgramExitBinding> self,
                                            MainWindowCloseAction action)
{
    // A QCoro task runs at once up to its first wait, so this still happens inside onWindowClose
    // and self needs no test yet.
    self->m_controller.m_exit.exitDialogOpen = true;
    self->m_controller.rebuild();
    bool yes = false;
    // The exception is held back until exitDialogOpen is cleared. If the flag stayed set,
    // onWindowClose would ignore every later click.
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> asking = self->askFor(action);
        yes = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_controller.m_exit.exitDialogOpen = false;
        self->m_controller.rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Another exit may have begun while the question was open, so exiting is tested again after
    // the wait.
    if (!self || !yes || self->m_controller.m_exit.exiting)
        co_return;

    if (action == MainWindowCloseAction::confirmParkedProgramExit) {
        QCoro::Task<bool> closing = self->m_controller.m_parking.closeKeepingPark(
            u"창 X에서 보존된 원격 PC·과금·복구표를 유지하고 접속기만 종료"_qs);
        co_await std::move(closing);
        co_return;
    }
    co_await endAndClose(self, action);
}

QCoro::Task<> ProgramExitBinding::endAndClose(QPointer<ProgramExitBinding> self,
                                              MainWindowCloseAction action)
{
    LauncherController &c = self->m_controller;
    SeatSession &seat = c.m_seat;
    // Taken before connecting is cleared below, so an attempt in progress still counts. A
    // supervised process alone is enough: with no session and no attempt, cleanUp is still true
    // and the end request runs.
    const bool cleanUp =
        seat.hasSession() || seat.isConnecting() || seat.supervisor().process() != nullptr;
    // From here on further close clicks and SessionEndBinding's exit flow are turned away, until
    // reportEndFailure clears the flag.
    c.m_exit.exiting = true;
    seat.currentSession().connecting = false;
    logSessionEvent(u"APP_EXIT"_qs, u"창 닫기 버튼으로 프로그램 종료"_qs,
                    closeLedgerDetail(action, cleanUp), std::nullopt, SessionEventLevel::system);
    c.rebuild();
    if (c.m_window)
        c.m_window->showMinimized();
    if (!cleanUp) {
        c.m_sessionEnd.hideFlushAndExit();
        co_return;
    }

    const ServiceSession *session = seat.currentSession().session.get();
    // Copied before the wait, so that the key does not depend on the session object surviving its
    // own end.
    const std::optional<QString> endedKey = session ? session->sessionKey : std::nullopt;
    // The member chose to leave: like every exit of the program, the end is an intent
    // that outlives a crash and is re-sent until the service confirms it.
    QCoro::Task<bool> ending = c.m_sessionEnd.endWithRetry(
        u"창 X 종료"_qs, u"고객이 접속기 창 X 버튼을 누름"_qs, u"window_close"_qs, 0, true);
    const bool confirmed = co_await std::move(ending);
    // The references c and seat were taken before the wait and must not be used once self is null.
    if (!self)
        co_return;
    if (!confirmed) {
        self->reportEndFailure(u"창 X 종료 중 서버 응답 미확인"_qs, unconfirmedExitMessage());
        co_return;
    }
    LauncherController &after = self->m_controller;
    after.m_seat.currentSession().lastEndedSessionKey = endedKey;
    // The session is over by now, but a failed clean-up of the parked ticket still keeps the
    // program open and shows its own message.
    if (!cleanUpParkedArtifactAfterEnd(after.m_continuity, endedKey,
                                       [&after] { after.rebuild(); })) {
        self->reportEndFailure(u"창 X 종료 후 복구 정보 정리 필요"_qs,
                               parkedCleanUpFailedMessage());
        co_return;
    }
    after.m_sessionEnd.hideFlushAndExit();
}

// Takes back the exit so that the close button answers again. The rebuild comes last, when the
// cleared flag and the reported failure are both in place.
void ProgramExitBinding::reportEndFailure(const QString &title, const QString &message)
{
    m_controller.m_exit.exiting = false;
    m_controller.m_seat.reportSessionEndFailure(title, message);
    m_controller.rebuild();
}

} // namespace kavnir
