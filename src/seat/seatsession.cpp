#include "seat/seatsession.h"

#include "common/clock.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "engine/enginesupervisor.h"
#include "seat/connectflow.h"
#include "seat/connectwatchdog.h"
#include "seat/heartbeattick.h"
#include "seat/sessionendrequest.h"

#include <algorithm>
#include <limits>

namespace kavnir {

namespace {

void stopTimer(std::unique_ptr<QTimer> &timer)
{
    if (timer) {
        timer->stop();
    }
    timer.reset();
}

QCoro::Task<bool> endLiveSession(SeatSession *seat, QString detail, QString endKind)
{
    QPointer<QObject> alive(seat);
    const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
    seat->cancelWatchdogTimers();
    seat->cancelHeartbeatTimer();
    seat->closeControlSocket();
    if (!session) {
        co_return true;
    }
    const bool confirmed = co_await sendExitIntentEnd(session, detail, endKind, 0);
    if (!alive) {
        co_return confirmed;
    }
    CurrentSessionState &state = seat->currentSession();
    if (!confirmed) {
        if (state.session == session && seat->isMounted()) {
            seat->startHeartbeatTimer();
        }
        co_return false;
    }
    state.failedAttemptEndUnconfirmed = false;
    state.failureLatch = true;
    state.lastEndedSessionKey = session->sessionKey;
    co_await seat->supervisor().stopEngineProcess();
    if (alive && seat->currentSession().session == session) {
        setLiveSession(seat->currentSession(), nullptr);
        seat->currentSession().launchOptions.reset();
        seat->resetRemainingTimeClock(seat->member().remainingMinutes);
    }
    co_return true;
}

QCoro::Task<> failEngine(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                         EngineEvent event)
{
    QPointer<QObject> alive(seat);
    CurrentSessionState &state = seat->currentSession();
    if (state.failureLatch || !isLiveSession(*seat, session)) {
        co_return;
    }
    state.failureLatch = true;
    seat->cancelWatchdogTimers();
    state.connecting = false;
    const bool confirmed = co_await endFailedConnectSession(
        seat, session, event.message, u"launch_failed"_qs, event.code, state.launchOptions);
    if (!alive || !seat->isMounted()) {
        co_return;
    }
    QString text = seat->connectFailureMessage(event.code, event.message);
    if (!confirmed) {
        text += u"\n\n"_qs + unconfirmedEndText();
    }
    showConnectFailure(*seat, event.code, text);
}

QCoro::Task<> endedByService(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                             QString reason)
{
    QPointer<QObject> alive(seat);
    CurrentSessionState &state = seat->currentSession();
    if (state.serverEnded || !isLiveSession(*seat, session)) {
        co_return;
    }
    state.serverEnded = true;
    state.connecting = false;
    seat->cancelWatchdogTimers();
    seat->cancelHeartbeatTimer();
    seat->closeControlSocket();
    state.failureLatch = true;
    co_await seat->supervisor().stopEngineProcess();
    if (!alive) {
        co_return;
    }
    ConnectionScreenState &screen = seat->connectionScreen();
    screen.serverEndedNotice = true;
    screen.serverEndedTime = wallClockNow();
    screen.serverEndedText = reason;
    if (seat->currentSession().session == session) {
        setLiveSession(seat->currentSession(), nullptr);
        seat->currentSession().launchOptions.reset();
    }
    seat->resetRemainingTimeClock(seat->member().remainingMinutes);
    seat->setViewIndex(2);
    seat->rebuild();
}

// A flow started from a button has nobody awaiting it: its failure is logged here
// rather than lost.
QCoro::Task<> logFailureOf(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(lcSeat) << what << "failed:" << error.what();
    }
}

} // namespace

SeatSession::SeatSession(SeatShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
{}

SeatSession::~SeatSession()
{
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
    return logFailureOf(runConnectFlow(this), "connect");
}

QCoro::Task<bool> SeatSession::end(QString detail, QString endKind)
{
    return endLiveSession(this, std::move(detail), std::move(endKind));
}

QCoro::Task<> SeatSession::checkServerTime(bool elapsedMode)
{
    return logFailureOf(runServerTimeCheck(this, elapsedMode), "time check");
}

void SeatSession::startHeartbeatTimer()
{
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
    const int count = int(std::clamp<qint64>(minutes, 0, std::numeric_limits<int>::max()));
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
    m_screen.serverEndedNotice = false;
    m_screen.serverEndedText.clear();
    m_screen.serverEndedCode = 0;
    m_screen.serverEndedTime = {};
    rebuild();
}

void SeatSession::forgetReassignmentPanel()
{
    stopTimer(m_screen.reassignmentTimer);
    m_screen.reassignmentText.clear();
    m_screen.reassignmentSeconds = 0;
}

ConnectBlockers SeatSession::connectBlockers() const
{
    return m_blockers ? m_blockers() : ConnectBlockers{};
}

std::optional<QString> SeatSession::enterWaitQueue(const QJsonObject &queueReply)
{
    return m_waitQueue ? m_waitQueue->enterWaitQueue(queueReply) : std::nullopt;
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

bool SeatSession::isResumedPark(const ServiceSession &session) const
{
    return m_parking && m_parking->isResumedPark(session);
}

QCoro::Task<> SeatSession::finishParkedResume(std::shared_ptr<ServiceSession> session)
{
    if (m_parking) {
        co_await m_parking->finishParkedResume(std::move(session));
    }
}

QCoro::Task<> SeatSession::handleEngineFailure(std::shared_ptr<ServiceSession> session,
                                               EngineEvent event)
{
    return failEngine(this, std::move(session), std::move(event));
}

QCoro::Task<> SeatSession::handleServerSessionEnd(std::shared_ptr<ServiceSession> session,
                                                  QString reason)
{
    return endedByService(this, std::move(session), std::move(reason));
}

void SeatSession::reportSessionEndFailure(const QString &title, const QString &text)
{
    // The member at least reads why the end stopped.
    QString lines = text;
    showToast(title + u'|' + lines.replace(u'\n', u'|'), timings().toastDefault);
}

QCoro::Task<> SeatSession::reportConnectionError(std::shared_ptr<ServiceSession>, QString, QString,
                                                 int)
{
    co_return;
}

void SeatSession::exitProgramFully(const QString &detail, const QString &endKind, int exitCode)
{
    m_shell.exitProgramFully(detail, endKind, exitCode);
}

int SeatSession::supportCodeForLegacyCode(int legacyCode, const QString &) const
{
    return legacyCode;
}

QString SeatSession::connectFailureMessage(int, const QString &text) const
{
    return text;
}

QString SeatSession::engineFailureShortLabel(int legacyCode) const
{
    return QString::number(legacyCode);
}

void setLiveSession(CurrentSessionState &state, std::shared_ptr<ServiceSession> session)
{
    state.hasSession = session != nullptr;
    state.programExit1Pending = session && session->programExit1Pending;
    state.session = std::move(session);
}

bool isLiveSession(const SeatSession &seat, const std::shared_ptr<ServiceSession> &session)
{
    return session && seat.currentSession().session == session;
}

void storeRemainingMinutes(SeatSession &seat, std::optional<int> minutes)
{
    if (minutes) {
        seat.shell().setRemainingMinutes(std::max(*minutes, 0));
    }
}

} // namespace kavnir
