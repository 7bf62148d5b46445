/*
 * Changes the continuity state as parking, checking, resuming and cleaning up go on. Results of
 * reading the ticket file come in through the two take functions, which turn absent, valid or
 * unreadable into flags, the ticket in hand and a status text. Several operations work in pairs: a
 * begin function raises a running flag and its finishing counterpart lowers it. File trouble is
 * kept as state, so the outstanding clean-up flag outlives the operation that failed.
 */
#include "continuity/continuity.h"

#include "common/launchererror.h"
#include "continuity/parkedartifactcleanup.h"
#include "ledger/logsessionevent.h"

namespace kavnir {

namespace {
const QString unreadableText =
    u"이 PC에 원격 사용 복구 정보 파일이 있지만 읽을 수 없습니다.\n원격 PC와 과금 상태를 확인할 수 "
    u"있어야 새 접속을 시작할 수 있습니다.\n복구 정보 확인을 다시 시도해 주세요."_qs;
} // namespace

ParkedTicketArtifactRead Continuity::readTicket()
{
    // Opening the store can throw as well as reading it, so both sit inside the try and end in the
    // same unreadable result. The state's flags are left to whoever takes the read.
    try {
        return readParkedArtifact(store());
    } catch (const std::exception &) {
        return {ParkedSessionArtifactStatus::unreadable, std::nullopt};
    }
}

bool Continuity::deleteTicketFile()
{
    try {
        store().deleteParkedArtifact();
        // Success leaves the ticket in memory and the outstanding flag as they are; the caller
        // follows with the operation that fits, such as forgetGoneTicket or resumeConfirmed.
        return true;
    } catch (const std::exception &failure) {
        m_state.recoveryCleanUpOutstanding = true;
        logSessionEvent(u"PARK_CLEANUP"_qs, u"복구 정보 정리 실패"_qs, failureTypeName(failure),
                        std::nullopt, SessionEventLevel::error);
        return false;
    }
}

bool Continuity::cleanUpAfterEnd(const std::optional<QString> &endedSessionKey,
                                 const std::function<void()> &refresh)
{
    return cleanUpParkedArtifactAfterEnd(m_state, endedSessionKey, refresh);
}

void Continuity::takeStartupRead(const ParkedTicketArtifactRead &read, bool loggedIn)
{
    // The read is applied only while nobody is logged in and no ticket is in hand, so a slow read
    // cannot overwrite newer state. The running flag below is lowered either way, or the start-up
    // check would seem to go on for good.
    if (!loggedIn && !m_state.parkedTicket) {
        switch (read.status) {
        case ParkedSessionArtifactStatus::unreadable:
            m_state.parkedArtifactUnreadable = true;
            m_state.recoveryCleanUpOutstanding = true;
            m_state.parkedStatusText = unreadableText;
            break;
        case ParkedSessionArtifactStatus::valid:
            m_state.parkedTicket = read.record;
            m_state.parkedArtifactUnreadable = false;
            break;
        case ParkedSessionArtifactStatus::absent:
            m_state.parkedArtifactUnreadable = false;
            m_state.recoveryCleanUpOutstanding = false;
            break;
        }
    }
    m_state.startupRecoveryCheckRunning = false;
}

bool Continuity::beginParkedCheck(const QString &statusText)
{
    // Refuses a second check while one runs. After a true result finishParkedCheck has to follow,
    // or later checks are turned away until the lobby state is reset.
    if (m_state.parkedCheckRunning)
        return false;
    m_state.parkedCheckRunning = true;
    m_state.parkedLobby = false;
    m_state.resumeRecovery = false;
    m_state.parkedStatusText = statusText;
    return true;
}

void Continuity::takeCheckRead(const ParkedTicketArtifactRead &read)
{
    switch (read.status) {
    case ParkedSessionArtifactStatus::unreadable:
        m_state.parkedArtifactUnreadable = true;
        m_state.recoveryCleanUpOutstanding = true;
        m_state.resumeRecovery = false;
        m_state.parkedStatusText = unreadableText;
        break;
    case ParkedSessionArtifactStatus::absent:
        m_state.parkedTicket.reset();
        m_state.parkedArtifactUnreadable = false;
        m_state.recoveryCleanUpOutstanding = false;
        m_state.resumeRecovery = false;
        m_state.parkedStatusText.clear();
        break;
    case ParkedSessionArtifactStatus::valid:
        m_state.parkedArtifactUnreadable = false;
        // This has to be asked before the ticket is taken from the read. With a ticket already in
        // hand the clean-up may concern that very ticket, so the flag stays.
        if (m_state.recoveryCleanUpOutstanding && !m_state.parkedTicket)
            m_state.recoveryCleanUpOutstanding = false;
        m_state.parkedTicket = read.record;
        break;
    }
}

void Continuity::finishParkedCheck(bool foundSession)
{
    m_state.parkedCheckRunning = false;
    m_state.parkedCheckFoundSession = foundSession;
}

void Continuity::holdParkedSeat(const ParkedSessionTicket &ticket, const QString &statusText)
{
    // The qualified name is needed: the member function hides the free function of the same name.
    kavnir::holdParkedSeat(m_state, ticket, statusText);
}

void Continuity::holdHandedOverSeat(const ParkedSessionTicket &ticket, const QString &statusText)
{
    kavnir::holdParkedSeat(m_state, ticket, statusText);
    m_state.parkedArtifactUnreadable = false;
    m_state.recoveryCleanUpOutstanding = false;
}

void Continuity::parkCommitted(const ParkedSessionTicket &ticket)
{
    m_state.parkedTicket = ticket;
    m_state.parkedLobby = true;
    m_state.parkedExpiry = ticket.expiresAt;
}

void Continuity::awaitResumeRecovery(const ParkedSessionTicket &ticket, const QString &statusText)
{
    m_state.resumeRecovery = true;
    m_state.parkedLobby = false;
    m_state.parkedExpiry = ticket.expiresAt;
    m_state.parkedStatusText = statusText;
}

void Continuity::forgetGoneTicket()
{
    m_state.parkedTicket.reset();
    m_state.recoveryCleanUpOutstanding = false;
    m_state.parkedArtifactUnreadable = false;
    m_state.parkedLobby = false;
    m_state.resumeRecovery = false;
}

void Continuity::dropEndedTicket()
{
    m_state.parkedTicket.reset();
    m_state.recoveryCleanUpOutstanding = false;
}

quint64 Continuity::beginResume()
{
    m_state.resumeRunning = true;
    // The returned number identifies the attempt. If attempt 1 is followed by attempt 2,
    // finishResume(1) finds generation 2 and leaves the running flag to the newer attempt.
    return ++m_state.resumeGeneration;
}

void Continuity::finishResume(quint64 attempt)
{
    if (m_state.resumeGeneration == attempt)
        m_state.resumeRunning = false;
}

void Continuity::leaveParkedLobby(const ParkedSessionTicket &ticket)
{
    m_state.parkedTicket = ticket;
    m_state.parkedLobby = false;
}

void Continuity::resumeOpened(const ParkedSessionTicket &ticket)
{
    m_state.parkedTicket = ticket;
    m_state.resumeRecovery = false;
    m_state.parkedExpiry = ticket.expiresAt;
}

void Continuity::lateResumeEnded(const QString &statusText)
{
    // The ticket in memory is kept on purpose of the outstanding flag: its file still has to be
    // checked before a new seat is requested.
    m_state.recoveryCleanUpOutstanding = true;
    m_state.resumedSessionAwaitingConfirmation = false;
    m_state.parkedLobby = false;
    m_state.resumeRecovery = false;
    m_state.parkedExpiry.reset();
    m_state.parkedStatusText = statusText;
}

bool Continuity::beginResumeConfirmation()
{
    if (m_state.ticketCleanUpRunning || !m_state.resumedSessionAwaitingConfirmation)
        return false;
    // Taken here and lowered by resetParkedLobbyState, which both resumeConfirmed and
    // resumeConfirmedTicketKept call, so each confirmation must end in one of them.
    m_state.ticketCleanUpRunning = true;
    return true;
}

void Continuity::resumeConfirmed()
{
    m_state.recoveryCleanUpOutstanding = false;
    m_state.parkedArtifactUnreadable = false;
    m_state.parkedTicket.reset();
    resetParkedLobbyState(m_state);
}

void Continuity::resumeConfirmedTicketKept(const QString &statusText)
{
    // The ticket stays in memory as well, matching the file that could not be removed, and the
    // flag holds back new seats.
    m_state.recoveryCleanUpOutstanding = true;
    m_state.parkedArtifactUnreadable = false;
    resetParkedLobbyState(m_state, statusText);
}

void Continuity::beginPostLoginRouting()
{
    m_state.postLoginRoutingRunning = true;
    m_state.otherComputerStateUnsettled = false;
}

} // namespace kavnir
