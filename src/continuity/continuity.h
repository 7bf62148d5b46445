#pragma once

#include "continuity/continuitystate.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/recoverystore.h"

#include <QString>

#include <functional>
#include <optional>

namespace kavnir {

// The one owner of this computer's continuity state: the recovery store, the parked
// ticket with its lobby, and the flags of the flows that park, check, resume, hand over
// and clean up. Everyone reads it; it changes only through the operations below, each
// named after what happened. Nothing here redraws: the flow that changed it refreshes.
class Continuity
{
public:
    Continuity() = default;

    const ContinuityState &state() const { return m_state; }
    const std::optional<ParkedSessionTicket> &parkedTicket() const { return m_state.parkedTicket; }
    bool hasParkedTicket() const { return m_state.hasParkedTicket(); }

    // Made on first use and kept; throws when this computer offers no place for it.
    RecoveryStore &store() { return recoveryStore(m_state); }
    // A store of the caller's choosing (tests give a folder of their own).
    void useStore(RecoveryStore store) { m_state.recoveryStore.emplace(std::move(store)); }

    // --- The ticket file ----------------------------------------------------------------
    void saveTicket(const ParkedSessionTicket &ticket) { saveParkedTicket(store(), ticket); }
    // The file's ticket as read, or unreadable when the store cannot be opened.
    ParkedTicketArtifactRead readTicket();
    // Removes the ticket file; false (with the clean-up left outstanding) when it stays.
    bool deleteTicketFile();
    // After the service confirmed the end of `endedSessionKey`: true when no parked
    // recovery information of it is left.
    bool cleanUpAfterEnd(const std::optional<QString> &endedSessionKey,
                         const std::function<void()> &refresh);

    // --- The start-up check and the check after login -------------------------------
    // What the ticket file said at start; a member logged in meanwhile keeps theirs.
    void takeStartupRead(const ParkedTicketArtifactRead &read, bool loggedIn);
    bool beginParkedCheck(const QString &statusText);
    // What the ticket file said to the check after login.
    void takeCheckRead(const ParkedTicketArtifactRead &read);
    void finishParkedCheck(bool foundSession);
    // The routing after login found (or did not find) a kept seat on its own.
    void setParkedCheckFound(bool foundSession) { m_state.parkedCheckFoundSession = foundSession; }

    // --- The parked seat ----------------------------------------------------------------
    void showStatus(const QString &text) { m_state.parkedStatusText = text; }
    // The ticket in hand changed (a draft, a prepared, a rotated or a resuming one).
    void keepTicket(const ParkedSessionTicket &ticket) { m_state.parkedTicket = ticket; }
    void holdParkedSeat(const ParkedSessionTicket &ticket, const QString &statusText);
    // A completed take-over: the handed-over seat is held and nothing stands in its way.
    void holdHandedOverSeat(const ParkedSessionTicket &ticket, const QString &statusText);
    // The park was committed: the lobby shows the kept seat until its expiry.
    void parkCommitted(const ParkedSessionTicket &ticket);
    // A resume whose answer was lost must be recovered before anything else.
    void awaitResumeRecovery(const ParkedSessionTicket &ticket, const QString &statusText);
    void markCleanUpOutstanding() { m_state.recoveryCleanUpOutstanding = true; }
    // The service no longer keeps the seat and its ticket file is gone.
    void forgetGoneTicket();
    // A late-opened seat was ended at once and its ticket file is gone.
    void dropEndedTicket();
    void beginParkPreparation() { m_state.parkPreparationRunning = true; }
    void endParkPreparation() { m_state.parkPreparationRunning = false; }
    void beginParkedLobbyEnd() { m_state.parkedLobbyEndRunning = true; }
    void endParkedLobbyEnd() { m_state.parkedLobbyEndRunning = false; }

    // --- The resume ---------------------------------------------------------------------
    // A new attempt; an older one still running is no longer current.
    quint64 beginResume();
    void finishResume(quint64 attempt);
    // A late completion of the resume in flight is dropped.
    void dropResumeInFlight() { ++m_state.resumeGeneration; }
    // The resume's ticket went out: the lobby no longer shows the kept seat.
    void leaveParkedLobby(const ParkedSessionTicket &ticket);
    // The service opened the kept seat again with `ticket`.
    void resumeOpened(const ParkedSessionTicket &ticket);
    void awaitResumedConfirmation() { m_state.resumedSessionAwaitingConfirmation = true; }
    void requireResumeRecovery(bool required) { m_state.resumeRecovery = required; }
    // A late answer's seat was ended again; the ticket file must be checked again.
    void lateResumeEnded(const QString &statusText);
    // The resumed seat's picture was confirmed; false when its clean-up already runs or
    // nothing waits for it.
    bool beginResumeConfirmation();
    // Its ticket file is gone (or stays, with `statusText` saying so).
    void resumeConfirmed();
    void resumeConfirmedTicketKept(const QString &statusText);

    // --- The routing after login and the other computer ----------------------------
    void beginPostLoginRouting();
    void endPostLoginRouting() { m_state.postLoginRoutingRunning = false; }
    void setOtherComputerUnsettled(bool unsettled)
    {
        m_state.otherComputerStateUnsettled = unsettled;
    }
    void setHandoffRecordUnreadable(bool unreadable)
    {
        m_state.handoffArtifactUnreadable = unreadable;
    }

private:
    ContinuityState m_state;
};

} // namespace kavnir
