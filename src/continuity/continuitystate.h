#pragma once

#include "continuity/parkedsessionticket.h"
#include "continuity/recoverystore.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// The controller's continuity fields that the recovery records drive.
struct ContinuityState
{
    std::optional<RecoveryStore> recoveryStore; // made on first use
    std::optional<ParkedSessionTicket> parkedTicket;
    bool parkedArtifactUnreadable = false;
    // While set, no new seat may be requested: a parked ticket still has to be
    // removed or checked again.
    bool recoveryCleanUpOutstanding = false;
    bool parkedLobby = false;
    bool resumeRecovery = false;
    bool parkedCheckRunning = false;
    bool resumeRunning = false;
    bool resumedSessionAwaitingConfirmation = false;
    bool ticketCleanUpRunning = false;
    std::optional<QDateTime> parkedExpiry;
    QString parkedStatusText;
};

// The state's store, opened on first use and kept; a failure to open passes to the
// caller and leaves no store held.
RecoveryStore &recoveryStore(ContinuityState &state);

// Leaves the parked lobby and its progress flags; the status text becomes `message`.
void resetParkedLobbyState(ContinuityState &state, const QString &message = {});

} // namespace kavnir
