/*
 * Opens the recovery store on demand and sets the lobby fields that must change together. Both
 * lobby helpers write the expiry and status text along with the flags.
 */
#include "continuity/continuitystate.h"

namespace kavnir {

RecoveryStore &recoveryStore(ContinuityState &state)
{
    if (!state.recoveryStore)
        state.recoveryStore.emplace(openRecoveryStore());
    return *state.recoveryStore;
}

// The parked ticket, the clean-up flag and the resume generation are left alone; callers settle
// those themselves.
void resetParkedLobbyState(ContinuityState &state, const QString &message)
{
    state.parkedLobby = false;
    state.resumeRecovery = false;
    state.parkedCheckRunning = false;
    state.resumeRunning = false;
    state.resumedSessionAwaitingConfirmation = false;
    state.ticketCleanUpRunning = false;
    state.parkedExpiry.reset();
    state.parkedStatusText = message;
}

void holdParkedSeat(ContinuityState &state, const ParkedSessionTicket &ticket,
                    const QString &message)
{
    state.parkedTicket = ticket;
    state.resumeRecovery = false;
    state.parkedLobby = true;
    state.parkedExpiry = ticket.expiresAt;
    state.parkedStatusText = message;
}

} // namespace kavnir
