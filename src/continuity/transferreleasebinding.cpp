/*
 * Carries the steps of a stream release over to the live seat session, its engine supervisor and
 * its window. The constructor hands the owned TransferRelease to the control socket; that object
 * then calls back through the host methods here, which read or change the seat's state at the
 * moment of the call and keep no copy of it. Seat and socket are held by reference, so both must
 * outlive this object.
 */
#include "continuity/transferreleasebinding.h"

#include "engine/enginesupervisor.h"
#include "seat/controlsocketbinding.h"
#include "seat/seatsession.h"

#include <QProcess>

namespace kavnir {

TransferReleaseBinding::TransferReleaseBinding(SeatSession &seat, ControlSocketBinding &socket,
                                               QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_socket(socket)
    , m_release(*this, this)
{
    m_socket.setTransferRelease(&m_release);
}

TransferReleaseBinding::~TransferReleaseBinding()
{
    // The body of a destructor runs before members are destroyed, so the socket drops its pointer
    // while m_release still exists.
    m_socket.setTransferRelease(nullptr);
}

bool TransferReleaseBinding::isCurrentSession(const ServiceSession &session) const
{
    // Compares addresses: another session object with the same key does not count as the current
    // one.
    return m_seat.currentSession().session.get() == &session;
}

bool TransferReleaseBinding::hasSessionEnded(const ServiceSession &session) const
{
    const CurrentSessionState &state = m_seat.currentSession();
    if (state.serverEnded)
        return true;
    // Both keys must be present, so two missing keys never count as a match. Case is ignored:
    // `AB-1` and `ab-1` are the same session.
    return session.sessionKey && state.lastEndedSessionKey &&
           session.sessionKey->compare(*state.lastEndedSessionKey, Qt::CaseInsensitive) == 0;
}

bool TransferReleaseBinding::engineStopExpected() const
{
    return m_seat.currentSession().failureLatch;
}

void TransferReleaseBinding::setEngineStopExpected(bool expected)
{
    m_seat.currentSession().failureLatch = expected;
}

bool TransferReleaseBinding::isEngineRunning() const
{
    const QProcess *process = m_seat.supervisor().process();
    // A process still in the Starting state counts as running, so a connector caught during launch
    // is treated as one to stop.
    return process && process->state() != QProcess::NotRunning;
}

bool TransferReleaseBinding::isMounted() const
{
    return m_seat.isMounted();
}

bool TransferReleaseBinding::isExiting() const
{
    return m_seat.isExiting();
}

void TransferReleaseBinding::cancelWatchdogAndHeartbeatTimers()
{
    m_seat.cancelWatchdogTimers();
    m_seat.cancelHeartbeatTimer();
}

QCoro::Task<bool> TransferReleaseBinding::stopEngineProcess()
{
    return m_seat.supervisor().stopEngineProcess();
}

void TransferReleaseBinding::startHeartbeatAndControlSocket(std::shared_ptr<ServiceSession> session)
{
    m_seat.startHeartbeatTimer();
    m_seat.startControlSocket(std::move(session));
}

void TransferReleaseBinding::closeControlSocket()
{
    m_seat.closeControlSocket();
}

void TransferReleaseBinding::dropCurrentSession()
{
    CurrentSessionState &state = m_seat.currentSession();
    setLiveSession(state, nullptr);
    // The launch options belong to the dropped session, so they go too, and before rebuild(),
    // which then sees neither.
    state.launchOptions.reset();
    m_seat.rebuild();
}

void TransferReleaseBinding::setRemoteScreenClosed(bool closed)
{
    m_seat.connectionScreen().remoteClosedNotice = closed;
    m_seat.rebuild();
}

void TransferReleaseBinding::resetRemainingTimeClock()
{
    // Restarts the clock from the minutes the member record holds now.
    m_seat.resetRemainingTimeClock(m_seat.member().remainingMinutes);
}

void TransferReleaseBinding::showLobbyInFront()
{
    m_seat.bringWindowToFront();
    m_seat.setViewIndex(LauncherView::Lobby);
}

void TransferReleaseBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    m_seat.showToast(text, duration);
}

void TransferReleaseBinding::reportSessionEndFailure(const QString &title, const QString &message)
{
    m_seat.reportSessionEndFailure(title, message);
}

} // namespace kavnir
