/*
 * Carries out the single steps of handling one engine failure on a seat session: it reports the
 * state of the attempt, stops the engine, changes the screen, and either forgets or keeps the
 * session. The seat is held by reference and has to outlive the port, while the failed session and
 * its event are held by the port itself. State lives in the seat, so each step acts on what the
 * seat holds at that moment.
 */
#include "seat/seatenginefailureport.h"

#include "common/clock.h"
#include "seat/alternateseatretry.h"
#include "seat/connectflow.h"
#include "seat/enginefailureflow.h"
#include "seat/seatsession.h"
#include "seat/sessionengineevents.h"

namespace kavnir {

SeatEngineFailurePort::SeatEngineFailurePort(SeatSession &seat,
                                             std::shared_ptr<ServiceSession> session,
                                             EngineEvent event)
    : m_seat(seat)
    , m_session(std::move(session))
    , m_event(std::move(event))
{}

QObject *SeatEngineFailurePort::lifetimeObject()
{
    return &m_seat;
}

bool SeatEngineFailurePort::isMounted() const
{
    return m_seat.isMounted();
}

bool SeatEngineFailurePort::isExiting() const
{
    return m_seat.isExiting();
}

// A snapshot, to be taken again after a wait. With a null session, isCurrentSession and
// resumedPark are false and nothing is dereferenced. When a newer session has replaced the failed
// one, liveSessionExists is true while isCurrentSession is false.
EngineFailureAttempt
SeatEngineFailurePort::attempt(const std::shared_ptr<ServiceSession> &session) const
{
    const CurrentSessionState &state = m_seat.currentSession();
    EngineFailureAttempt attempt;
    attempt.isCurrentSession = session && state.session == session;
    attempt.liveSessionExists = state.session != nullptr;
    attempt.serverEnded = state.serverEnded;
    attempt.failureLatch = state.failureLatch;
    attempt.gameMode = m_seat.member().gameMode;
    attempt.watchdogLimitSeconds = m_seat.connectionScreen().progressLimitSeconds;
    attempt.firstFrameSeen = state.firstFrameSeen;
    attempt.hasLaunchOptions = state.launchOptions.has_value();
    attempt.resumedPark = session && m_seat.isResumedPark(*session);
    return attempt;
}

// Latch, connecting flag and watchdog change together, so that a running watchdog does not report
// the same attempt while its failure is being handled. The latch stays up until clearFailureLatch
// or keepWatchingUnconfirmedEnd lowers it.
void SeatEngineFailurePort::beginFailureHandling()
{
    CurrentSessionState &state = m_seat.currentSession();
    state.failureLatch = true;
    state.connecting = false;
    m_seat.cancelWatchdogTimers();
}

void SeatEngineFailurePort::clearFailureLatch()
{
    m_seat.currentSession().failureLatch = false;
}

void SeatEngineFailurePort::setEngineStopInProgress(bool inProgress)
{
    m_seat.currentSession().engineStopInProgress = inProgress;
}

QCoro::Task<bool> SeatEngineFailurePort::stopEngine()
{
    return m_seat.supervisor().stopEngineProcess();
}

void SeatEngineFailurePort::bringWindowToFront()
{
    m_seat.bringWindowToFront();
}

void SeatEngineFailurePort::showToast(const QString &text, std::chrono::milliseconds duration)
{
    m_seat.showToast(text, duration);
}

void SeatEngineFailurePort::startDetachedRefresh(const std::shared_ptr<ServiceSession> &session)
{
    if (!m_seat.currentSession().detachedSync) {
        syncDetachedStateOnce(&m_seat, session);
    }
}

// The count is raised and returned, so two notices have different numbers even when code and text
// are equal. RemoteScreenBinding::exitFromNotice later reads the code stored here as the exit's
// code.
int SeatEngineFailurePort::raiseRemoteClosedNotice(int legacyCode, const QString &text)
{
    ConnectionScreenState &screen = m_seat.connectionScreen();
    screen.remoteClosedNotice = true;
    screen.remoteClosedTime = wallClockNow();
    screen.remoteClosedCount += 1;
    screen.remoteClosedCode = legacyCode;
    screen.remoteClosedText = text;
    m_seat.rebuild();
    return screen.remoteClosedCount;
}

void SeatEngineFailurePort::showKeptSessionView(const QString &statusText)
{
    ConnectionScreenState &screen = m_seat.connectionScreen();
    screen.connected = false;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.statusText = statusText;
    m_seat.setViewIndex(LauncherView::Connection);
    m_seat.rebuild();
}

// The live session itself stays in place; forgetEndedSession is what drops it.
void SeatEngineFailurePort::stopWatchingSession(const std::shared_ptr<ServiceSession> &)
{
    m_seat.cancelHeartbeatTimer();
    m_seat.closeControlSocket();
}

void SeatEngineFailurePort::forgetEndedSession(const std::shared_ptr<ServiceSession> &session)
{
    CurrentSessionState &state = m_seat.currentSession();
    state.failedAttemptEndUnconfirmed = false;
    // A newer live session and its launch options survive the end of an older one. When they do
    // go, a later reopen finds no session and answers noSession.
    if (state.session == session) {
        setLiveSession(state, nullptr);
        state.launchOptions.reset();
    }
    m_seat.rebuild();
}

void SeatEngineFailurePort::keepWatchingUnconfirmedEnd(
    const std::shared_ptr<ServiceSession> &session)
{
    // The service may still bill this seat: it stays the live session, watched by the
    // heartbeat and the control socket, until an end is confirmed.
    CurrentSessionState &state = m_seat.currentSession();
    // Makes the session live again even if it had been dropped. With serverEnded, connecting and
    // the latch lowered, those flags no longer stand in the way of a reopen or of handling the
    // next failure.
    setLiveSession(state, session);
    state.serverEnded = false;
    state.connecting = false;
    state.failureLatch = false;
    state.failedAttemptEndUnconfirmed = true;
    if (m_seat.isMounted()) {
        m_seat.startHeartbeatTimer();
        m_seat.startControlSocket(session);
    }
    m_seat.rebuild();
}

void SeatEngineFailurePort::showConnectFailure(int legacyCode, const QString &message,
                                               const QString &detail)
{
    kavnir::showConnectFailure(m_seat, legacyCode, message, detail);
}

void SeatEngineFailurePort::startAlternateSeatCountdown(const QString &failedSessionKey)
{
    // False means that no countdown started, so the member gets the plain failure screen instead.
    if (!kavnir::startAlternateSeatCountdown(m_seat, failedSessionKey))
        showOwnerConflictWithoutSeatSwitch();
}

void SeatEngineFailurePort::showOwnerConflictWithoutSeatSwitch()
{
    // The failure is planned anew from the stored event and the seat's present state. The screen's
    // code and message come from the plan, and the engine's own message becomes the detail. Unlike
    // attempt, this step needs a session that is not null.
    const EngineFailurePlan plan = planEngineFailure(m_event, *m_session, attempt(m_session));
    kavnir::showConnectFailure(m_seat, plan.legacyCode, plan.message, m_event.message);
}

} // namespace kavnir
