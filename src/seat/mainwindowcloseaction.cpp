/*
 * Maps a snapshot of launcher state to the meaning of the close button, and tells whether the
 * launcher may exit while a parked seat runs on. Both decisions read only the facts passed in, so
 * the caller must gather them afresh for each call.
 */
#include "seat/mainwindowcloseaction.h"

namespace kavnir {

namespace {

// An empty ticket equals neither state, so having no ticket means having no kept seat.
bool isKeptSeat(const std::optional<ParkedSessionTicketState> &ticket)
{
    return ticket == ParkedSessionTicketState::parked ||
           ticket == ParkedSessionTicketState::resuming;
}

bool isParkUnderWay(const std::optional<ParkedSessionTicketState> &ticket)
{
    return ticket == ParkedSessionTicketState::draft ||
           ticket == ParkedSessionTicketState::prepared;
}

bool anyFlowRunning(const MainWindowCloseFacts &facts)
{
    return facts.spectatingPageOpen || facts.startupRecoveryCheckRunning ||
           facts.parkedCheckRunning || facts.connecting || facts.sessionEndRunning ||
           facts.parkedLobbyEndRunning || facts.parkPreparationRunning || facts.resumeRunning;
}

bool parkedLobbyShown(const MainWindowCloseFacts &facts)
{
    return facts.loggedIn && facts.lobbyShown && !facts.hasServiceSession &&
           isKeptSeat(facts.ticket);
}

} // namespace

MainWindowCloseAction decideMainWindowCloseAction(const MainWindowCloseFacts &facts)
{
    if (facts.remoteScreenClosedNoticeShown || facts.loginInFlight || anyFlowRunning(facts) ||
        parkedLobbyShown(facts) || isParkUnderWay(facts.ticket))
        return MainWindowCloseAction::disabled;
    // Holds the button only while the ticket exists and the server has not ended the session;
    // otherwise the rules below decide.
    if (facts.resumedSessionAwaitingConfirmation && !facts.serverEnded && facts.ticket)
        return MainWindowCloseAction::disabled;
    if (facts.billingWithoutPendingExit)
        return MainWindowCloseAction::confirmSessionEnd;
    // Outstanding clean-up outranks the kept seat: a parked ticket then gets the plain question.
    if (!facts.recoveryCleanUpOutstanding && isKeptSeat(facts.ticket))
        return MainWindowCloseAction::confirmParkedProgramExit;
    return MainWindowCloseAction::confirmProgramExit;
}

bool canExitKeepingParkedSeat(const ParkedSeatExitFacts &facts)
{
    return !facts.serverEnded && !facts.connecting && !facts.resumeRunning &&
           facts.remoteScreenClosedNoticeShown && !facts.engineProcessRunning &&
           !facts.recoveryCleanUpOutstanding && isKeptSeat(facts.ticket);
}

} // namespace kavnir
