#pragma once

#include <QString>

namespace kavnir {

// Recovery, parking, resume and hand-over. The ticket, the hand-over record and the
// recovery store join this group with the continuity work; until then the routing
// reads whether a ticket exists from `hasParkedTicket`.
struct ContinuityState
{
    bool startupRecoveryCheckRunning = true;
    bool parkedCheckOnServerRunning = false;
    bool parkedCheckFoundSession = false;
    bool resumeRunning = false;
    quint64 resumeGeneration = 0;
    bool resumedSessionAwaitingConfirmation = false;
    bool ticketCleanupRunning = false;
    bool recoveryCleanupOutstanding = false;
    bool parkedArtifactUnreadable = false;
    bool handoffArtifactUnreadable = false;
    bool postLoginRoutingRunning = false;
    bool otherComputerStateUnsettled = false;
    bool parkedLobbyEndRunning = false;
    bool parkPreparationRunning = false;
    QString parkedStatusText;
    bool hasParkedTicket = false;
};

} // namespace kavnir
