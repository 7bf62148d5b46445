/*
 * Joins the connect, heartbeat, failure and end flows to one seat session's state, timers and
 * shell. Many methods hand over to free functions of the same name, which need the `kavnir::`
 * prefix because the member would otherwise hide them. State changes are shown through rebuild(),
 * which signals listeners and tells the shell. The wait queue, control channel and parking are
 * optional helpers: without one, its calls do nothing or give a neutral answer. The free functions
 * at the end keep the live session pointer and its flags in step and compare sessions by identity.
 */
#include "seat/seatsession.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "engine/failurereports.h"
#include "engine/failuretexts.h"
#include "engine/supportcodetaxonomy.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "seat/connectflow.h"
#include "seat/connectwatchdog.h"
#include "seat/enginefailureflow.h"
#include "seat/heartbeattick.h"
#include "seat/seatenginefailureport.h"
#include "seat/serverendflow.h"
#include "seat/sessionendcleanup.h"
#include "seat/sessionendreport.h"
#include "seat/sessionendrequest.h"

#include <algorithm>
#include <limits>

namespace kavnir {

namespace {

// Leaves the pointer null, so a second call does nothing and a null timer means none is running.
void stopTimer(std::unique_ptr<QTimer> &timer)
{
    if (timer) {
        timer->stop();
    }
    timer.reset();
}

// A coroutine of its own because the flow works on a pointer to `port`: the port sits in this
// frame, which lasts until the flow has finished. Returning the flow directly would destroy the
// port while the flow still uses it. The port receives copies of the session and event, so both
// may be moved into the flow afterwards.
QCoro::Task<> failEngine(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                         EngineEvent event)
{
    SeatEngineFailurePort port(*seat, session, event);
    QCoro::Task<> flow = kavnir::handleEngineFailure(&port, std::move(session), std::move(event));
    co_await std::move(flow);
}

} // namespace

SeatSession::SeatSession(SeatShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
{}

SeatSession::~SeatSession()
{
    // Timers and the billing stopwatch stop first, then the control socket closes, while the
    // members these calls use still exist.
    cancelHeartbeatTimer();
    stopTimer(m_billedTime.refreshTimer);
    m_billedTime.stopwatch.invalidate();
    cancelWatchdogTimers();
    stopTimer(m_screen.reassignmentTimer);
    closeControlSocket();
}

BilledClockReading SeatSession::billedClockReading() const
{
    return kavnir::billedClockReading(m_billedTime);
}

EngineSupervisor &SeatSession::supervisor()
{
    // A supervisor set on this seat takes precedence over the shared instance.
    return m_supervisor ? *m_supervisor : EngineSupervisor::instance();
}

void SeatSession::setConnectBlockersSource(std::function<ConnectBlockers()> source)
{
    m_blockers = std::move(source);
}

SeatSession::Snapshot SeatSession::snapshot() const
{
    return Snapshot{isConnecting(), hasSession(), isHeartbeatInFlight(), isTimeCheckInFlight()};
}

void SeatSession::rebuild()
{
    const Snapshot now = snapshot();
    if (!(now == m_lastSnapshot)) {
        // Stored before the signal, so a slot that calls rebuild() again compares with the new
        // state and does not emit the same change twice. stateChanged reports a change in one of
        // the four snapshot flags; screenChanged and the shell call follow on each rebuild.
        m_lastSnapshot = now;
        Q_EMIT stateChanged();
    }
    Q_EMIT screenChanged();
    m_shell.sessionChanged();
}

void SeatSession::showToast(const QString &text, std::chrono::milliseconds duration,
                            const QString &accentColour)
{
    m_shell.showToast(text, duration, accentColour);
}

void SeatSession::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                   const QString &title)
{
    m_shell.showTimedMessage(text, duration, title);
}

QCoro::Task<> SeatSession::connect()
{
    return runConnectFlow(this);
}

QCoro::Task<bool> SeatSession::end(QString detail, QString endKind, int exitCode, bool exitIntent)
{
    return endSessionAndCleanUp(this, std::move(detail), std::move(endKind), exitCode, exitIntent);
}

void SeatSession::checkServerTime(bool elapsedMode)
{
    // Runs detached, so the caller does not wait for the answer.
    runDetached(runServerTimeCheck(this, elapsedMode), lcSeat, "time check");
}

void SeatSession::startHeartbeatTimer()
{
    // The old timer goes first even if no new one may start: while the program exit is pending,
    // the heartbeat timer stays off.
    cancelHeartbeatTimer();
    if (m_current.programExit1Pending) {
        return;
    }
    kavnir::startHeartbeatTimer(this);
}

void SeatSession::cancelHeartbeatTimer()
{
    kavnir::cancelHeartbeatTimer(*this);
}

void SeatSession::cancelWatchdogTimers()
{
    kavnir::cancelWatchdogTimers(*this);
}

void SeatSession::resetRemainingTimeClock(qint64 minutes)
{
    // Clamped before narrowing to int: -5 becomes 0, and 3000000000 becomes 2147483647 instead of
    // wrapping.
    const int count = int(std::clamp<qint64>(minutes, 0, std::numeric_limits<int>::max()));
    // The running clock is dropped together with its start values; otherwise time measured from
    // the old start would count against the new minutes.
    stopTimer(m_billedTime.refreshTimer);
    m_billedTime.stopwatch.invalidate();
    m_billedTime.minutesAtLastReset = count;
    m_billedTime.minutesAtClockStart = count;
    m_billedTime.timeCheckInFlight = false;
    rebuild();
}

void SeatSession::forgetViewsForLogout()
{
    // The wait-queue state joins with its own object; the server-ended notice and the
    // seat-reassignment panel are the session's.
    forgetReassignmentPanel();
    m_current.serverEnded = false;
    m_screen.serverEndedNotice = false;
    m_screen.serverEndedText.clear();
    m_screen.serverEndedCode = 0;
    m_screen.serverEndedTime = {};
    rebuild();
}

void SeatSession::forgetReassignmentPanel()
{
    // The timer stops before its text, key and seconds are cleared, so no later tick works on an
    // emptied panel.
    stopTimer(m_screen.reassignmentTimer);
    m_screen.reassignmentText.clear();
    m_screen.reassignmentSessionKey.clear();
    m_screen.reassignmentSeconds = 0;
}

ConnectBlockers SeatSession::connectBlockers() const
{
    // Calling an empty std::function would throw, so an unset source gives default blockers.
    return m_blockers ? m_blockers() : ConnectBlockers{};
}

std::optional<QString> SeatSession::enterWaitQueue(const QJsonObject &queueReply)
{
    // No value is also the answer when no wait queue is attached.
    return m_waitQueue ? m_waitQueue->enterWaitQueue(queueReply) : std::nullopt;
}

void SeatSession::clearQueueClaimRecordOf(const ServiceSession &session)
{
    if (m_waitQueue)
        m_waitQueue->clearClaimRecordOf(session);
}

void SeatSession::startControlSocket(std::shared_ptr<ServiceSession> session)
{
    if (m_controlChannel) {
        m_controlChannel->start(std::move(session));
    }
}

void SeatSession::closeControlSocket()
{
    if (m_controlChannel) {
        m_controlChannel->close();
    }
}

// Without parking no session counts as a resumed park.
bool SeatSession::isResumedPark(const ServiceSession &session) const
{
    return m_parking && m_parking->isResumedPark(session);
}

QCoro::Task<> SeatSession::finishParkedResume(std::shared_ptr<ServiceSession> session)
{
    // Without parking the task finishes at once, so callers can await it either way.
    if (m_parking) {
        co_await m_parking->finishParkedResume(std::move(session));
    }
}

void SeatSession::dropResumeInFlight()
{
    if (m_parking)
        m_parking->dropResumeInFlight();
}

bool SeatSession::cleanUpParkedTicketAfterEnd(const std::optional<QString> &endedSessionKey)
{
    // With no parking there is no ticket to clean up, which counts as success.
    return !m_parking || m_parking->cleanUpParkedTicketAfterEnd(endedSessionKey);
}

QCoro::Task<> SeatSession::handleEngineFailure(std::shared_ptr<ServiceSession> session,
                                               EngineEvent event)
{
    return failEngine(this, std::move(session), std::move(event));
}

QCoro::Task<> SeatSession::handleServerSessionEnd(std::shared_ptr<ServiceSession> session,
                                                  QString reason)
{
    return kavnir::handleServerSessionEnd(this, std::move(session), std::move(reason));
}

void SeatSession::reportSessionEndFailure(const QString &title, const QString &text)
{
    const SessionEndFailureReport report = buildSessionEndFailureReport(title, text);
    // The latch is cleared and the ledger entry written before the mount check, so both happen
    // even when there is no screen to show the failure on.
    m_current.failureLatch = false;
    logSessionEvent(report.ledgerCategory, report.ledgerTitle, report.ledgerDetail, std::nullopt,
                    SessionEventLevel::error);
    if (!isMounted())
        return;
    bringWindowToFront();
    rebuild();
    // The toast breaks its lines at "|".
    QString lines = report.toastText;
    showToast(lines.replace(u'\n', u'|'), report.toastDuration);
}

QCoro::Task<> SeatSession::reportConnectionError(std::shared_ptr<ServiceSession> session,
                                                 QString text, QString category, int legacyCode)
{
    // Best effort: whether the service recorded it changes nothing here.
    QCoro::Task<bool> report = kavnir::reportConnectionError(
        std::move(session), std::move(text), std::move(category), exportSessionLog(), legacyCode);
    co_await std::move(report);
}

void SeatSession::exitProgramFully(const QString &detail, const QString &endKind, int exitCode)
{
    m_shell.exitProgramFully(detail, endKind, exitCode);
}

int SeatSession::supportCodeForLegacyCode(int legacyCode, const QString &text) const
{
    // The member's current game mode takes part in the choice, so the same legacy code need not
    // give the same support code for each member.
    return kavnir::supportCodeForLegacyCode(legacyCode, text, member().gameMode);
}

QString SeatSession::connectFailureMessage(int legacyCode, const QString &text) const
{
    // The connect flow and the billing check know no clock offset; the engine failure
    // handling passes its own.
    return kavnir::connectFailureMessage(
        legacyCode, text,
        FailureMessageContext{member().gameMode, m_screen.progressLimitSeconds, std::nullopt});
}

QString SeatSession::engineFailureShortLabel(int legacyCode) const
{
    return kavnir::engineFailureShortLabel(legacyCode);
}

void setLiveSession(CurrentSessionState &state, std::shared_ptr<ServiceSession> session)
{
    // The flags are read before the pointer is moved, since the moved-from pointer would be null.
    // A null session clears both flags, and setting the three together keeps them from
    // disagreeing.
    state.hasSession = session != nullptr;
    state.programExit1Pending = session && session->programExit1Pending;
    state.session = std::move(session);
}

bool isLiveSession(const SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    // Compares the object, not the session key, so a flow resuming after a wait can tell whether
    // its session has been replaced. Null is not live, even when the seat holds no session.
    return session && seat.currentSession().session == session;
}

void storeRemainingMinutes(SeatSession &seat, std::optional<int> minutes)
{
    // No value means the service said nothing about the time, so the shown minutes stay; a
    // negative count is stored as 0.
    if (minutes) {
        seat.shell().setRemainingMinutes(std::max(*minutes, 0));
    }
}

} // namespace kavnir
