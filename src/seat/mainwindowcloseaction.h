#pragma once

#include "continuity/parkedsessionticket.h"

#include <optional>

namespace kavnir {

// What the window's close button means in the launcher's current state.
enum class MainWindowCloseAction
{
    disabled,
    confirmProgramExit,
    confirmSessionEnd,
    confirmParkedProgramExit
};

// The controller's state as the close decision reads it.
struct MainWindowCloseFacts
{
    bool remoteScreenClosedNoticeShown = false;
    bool loginInFlight = false;
    bool spectatingPageOpen = false;
    bool startupRecoveryCheckRunning = false;
    bool parkedCheckRunning = false;
    bool connecting = false;
    // A logout's, a close's or an exit's end of the session is on its way.
    bool sessionEndRunning = false;
    bool parkedLobbyEndRunning = false;
    bool parkPreparationRunning = false;
    bool resumeRunning = false;
    bool loggedIn = false;
    bool lobbyShown = false;
    bool hasServiceSession = false;
    std::optional<ParkedSessionTicketState> ticket;
    bool resumedSessionAwaitingConfirmation = false;
    bool serverEnded = false;
    // The current session bills and no program exit 1 is pending for it.
    bool billingWithoutPendingExit = false;
    bool recoveryCleanUpOutstanding = false;
};

// The first rule that applies wins: every screen with exit buttons of its own and every
// running flow holds the close button; a billed session asks to end it, a kept seat asks
// to leave it running, anything else asks plainly.
MainWindowCloseAction decideMainWindowCloseAction(const MainWindowCloseFacts &facts);

// The state that decides whether program exit 2 may close only the launcher while an
// already parked seat goes on running.
struct ParkedSeatExitFacts
{
    bool serverEnded = false;
    bool connecting = false;
    bool resumeRunning = false;
    bool remoteScreenClosedNoticeShown = false;
    bool engineProcessRunning = false;
    bool recoveryCleanUpOutstanding = false;
    std::optional<ParkedSessionTicketState> ticket;
};

bool canExitKeepingParkedSeat(const ParkedSeatExitFacts &facts);

} // namespace kavnir
