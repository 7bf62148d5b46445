#pragma once

#include "continuity/parkedsessionticket.h"
#include "continuity/recoverystore.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavnir {

// Recovery, parking, resume and hand-over as the controller keeps them: the recovery
// store, the parked ticket and the flags of the flows that act on them.
struct ContinuityState
{
    std::optional<RecoveryStore> recoveryStore; // made on first use
    std::optional<ParkedSessionTicket> parkedTicket;
    bool startupRecoveryCheckRunning = true;
    bool parkedArtifactUnreadable = false;
    bool handoffArtifactUnreadable = false;
    // While set, no new seat may be requested: a parked ticket still has to be
    // removed or checked again.
    bool recoveryCleanUpOutstanding = false;
    bool parkedLobby = false;
    bool resumeRecovery = false;
    // The parked-session check on the service.
    bool parkedCheckRunning = false;
    bool parkedCheckFoundSession = false;
    bool resumeRunning = false;
    quint64 resumeGeneration = 0;
    bool resumedSessionAwaitingConfirmation = false;
    bool ticketCleanUpRunning = false;
    bool postLoginRoutingRunning = false;
    bool otherComputerStateUnsettled = false;
    bool parkedLobbyEndRunning = false;
    bool parkPreparationRunning = false;
    std::optional<QDateTime> parkedExpiry;
    QString parkedStatusText;

    bool hasParkedTicket() const { return parkedTicket.has_value(); }
};

// The state's store, opened on first use and kept; a failure to open passes to the
// caller and leaves no store held.
RecoveryStore &recoveryStore(ContinuityState &state);

// Leaves the parked lobby and its progress flags; the status text becomes `message`.
void resetParkedLobbyState(ContinuityState &state, const QString &message = {});

// Holds `ticket` as the seat still running elsewhere and shows the parked lobby with
// `message`; the ticket's expiry is the lobby's.
void holdParkedSeat(ContinuityState &state, const ParkedSessionTicket &ticket,
                    const QString &message);

} // namespace kavnir
