/*
 * Supplies the default behaviour of the session host and the helpers that set, test and update its
 * live session. Three coroutines carry the real work: ending a session on request, handling an
 * engine failure and reacting to an end by the service. They share CurrentSessionState, raise
 * failureLatch before stopping the engine or ending a failed attempt, and test a guard on the
 * lifetime object after waiting. A requested end stops the engine only once the service confirmed
 * it, whereas an end by the service stops it directly. The remaining defaults do nothing or return
 * neutral values.
 */
#include "seat/sessionhost.h"

#include "common/clock.h"
#include "engine/connectwatchdog.h"
#include "engine/enginesupervisor.h"
#include "seat/connectflow.h"
#include "seat/heartbeattick.h"
#include "seat/sessionendrequest.h"

#include <QPointer>

namespace kavnir {

namespace {

QCoro::Task<bool> endLiveSession(SessionHost *host, QString detail, QString endKind)
{
    QPointer<QObject> alive(host->lifetimeObject());
    // This copy keeps the session object alive across the waits and later shows whether the host
    // still holds the same one.
    const std::shared_ptr<ServiceSession> session = host->currentSession().session;
    cancelWatchdogTimers(*host);
    cancelHeartbeatTimer(*host);
    host->closeControlSocket();
    // Having no session counts as a confirmed end, though timers and control socket are shut down
    // first.
    if (!session) {
        co_return true;
    }
    const bool confirmed = co_await sendExitIntentEnd(session, detail, endKind, 0);
    if (!alive) {
        co_return confirmed;
    }
    CurrentSessionState &state = host->currentSession();
    if (!confirmed) {
        // An unconfirmed end leaves the session live, so its heartbeat resumes, but only if the
        // same session is still current and the window exists.
        if (state.session == session && host->isMounted()) {
            startHeartbeatTimer(host);
        }
        co_return false;
    }
    state.failedAttemptEndUnconfirmed = false;
    // Raised before the stop so that the engine's exit is taken as expected rather than as a
    // failure.
    state.failureLatch = true;
    co_await host->supervisor().stopEngineProcess();
    // Another session may have become current during the stop; clearing without this test would
    // forget that one.
    if (alive && host->currentSession().session == session) {
        setLiveSession(host->currentSession(), nullptr);
        host->currentSession().launchOptions.reset();
    }
    co_return true;
}

QCoro::Task<> failEngine(SessionHost *host, std::shared_ptr<ServiceSession> session,
                         EngineEvent event)
{
    QPointer<QObject> alive(host->lifetimeObject());
    CurrentSessionState &state = host->currentSession();
    // The latch admits one failure at a time: a second event arriving during the end request
    // returns here and sends no request of its own.
    if (state.failureLatch || !isLiveSession(*host, session)) {
        co_return;
    }
    state.failureLatch = true;
    cancelWatchdogTimers(*host);
    state.connecting = false;
    const bool confirmed = co_await endFailedConnectSession(
        host, session, event.message, u"launch_failed"_qs, event.code, state.launchOptions);
    if (!alive || !host->isMounted()) {
        co_return;
    }
    QString text = host->connectFailureMessage(event.code, event.message);
    // The failure is shown either way; an unconfirmed end only adds a paragraph to its text.
    if (!confirmed) {
        text += u"\n\n"_qs + unconfirmedEndText();
    }
    showConnectFailure(*host, event.code, text);
}

QCoro::Task<> endedByService(SessionHost *host, std::shared_ptr<ServiceSession> session,
                             QString reason)
{
    QPointer<QObject> alive(host->lifetimeObject());
    CurrentSessionState &state = host->currentSession();
    if (state.serverEnded || !isLiveSession(*host, session)) {
        co_return;
    }
    // Set before the first wait, so a second report of the same end returns at the check above.
    state.serverEnded = true;
    state.connecting = false;
    cancelWatchdogTimers(*host);
    cancelHeartbeatTimer(*host);
    host->closeControlSocket();
    state.failureLatch = true;
    co_await host->supervisor().stopEngineProcess();
    if (!alive) {
        co_return;
    }
    ConnectionScreenState &screen = host->connectionScreen();
    screen.serverEndedNotice = true;
    screen.serverEndedTime = wallClockNow();
    screen.serverEndedText = reason;
    // The notice is raised regardless, but the session is forgotten only if it is still the one
    // that ended.
    if (host->currentSession().session == session) {
        setLiveSession(host->currentSession(), nullptr);
        host->currentSession().launchOptions.reset();
    }
    host->setViewIndex(2);
    host->rebuild();
}

} // namespace

void SessionHost::showAccentToast(const QString &text, std::chrono::milliseconds duration,
                                  const QString &)
{
    showToast(text, duration);
}

QCoro::Task<bool> SessionHost::endSessionAndCleanUp(QString detail, QString endKind)
{
    // The coroutine takes both strings by value, so they live in its own frame and outlast this
    // call.
    return endLiveSession(this, std::move(detail), std::move(endKind));
}

void SessionHost::reportSessionEndFailure(const QString &, const QString &) {}

QCoro::Task<> SessionHost::reportConnectionError(std::shared_ptr<ServiceSession>, QString, QString,
                                                 int)
{
    // Returns a task that is already finished, so a caller can await it like a real report.
    return []() -> QCoro::Task<> {
        co_return;
    }();
}

std::optional<QString> SessionHost::enterWaitQueue(const QJsonObject &)
{
    return std::nullopt;
}

void SessionHost::startControlSocket(std::shared_ptr<ServiceSession>) {}

void SessionHost::closeControlSocket() {}

QCoro::Task<> SessionHost::handleEngineFailure(std::shared_ptr<ServiceSession> session,
                                               EngineEvent event)
{
    return failEngine(this, std::move(session), std::move(event));
}

QCoro::Task<> SessionHost::handleServerSessionEnd(std::shared_ptr<ServiceSession> session,
                                                  QString reason)
{
    return endedByService(this, std::move(session), std::move(reason));
}

void SessionHost::exitProgramFully(const QString &, const QString &, int) {}

QCoro::Task<> SessionHost::finishParkedResume(std::shared_ptr<ServiceSession>)
{
    return []() -> QCoro::Task<> {
        co_return;
    }();
}

bool SessionHost::isResumedPark(const ServiceSession &) const
{
    return false;
}

int SessionHost::supportCodeForLegacyCode(int legacyCode, const QString &) const
{
    return legacyCode;
}

QString SessionHost::connectFailureMessage(int, const QString &text) const
{
    return text;
}

QString SessionHost::engineFailureShortLabel(int legacyCode) const
{
    return QString::number(legacyCode);
}

void setLiveSession(CurrentSessionState &state, std::shared_ptr<ServiceSession> session)
{
    // Both flags must be read before the pointer is moved out below, since the move leaves it
    // null. Passing null clears all three fields together.
    state.hasSession = session != nullptr;
    state.programExit1Pending = session && session->programExit1Pending;
    state.session = std::move(session);
}

bool isLiveSession(SessionHost &host, const std::shared_ptr<ServiceSession> &session)
{
    // The null test matters when no session is current: two null pointers would otherwise compare
    // equal and count as live.
    return session && host.currentSession().session == session;
}

void storeRemainingMinutes(SessionHost &host, std::optional<int> minutes)
{
    // A reply without a value leaves the stored minutes alone; a value of -5 is stored as 0.
    if (minutes) {
        host.member().remainingMinutes = std::max(*minutes, 0);
    }
}

} // namespace kavnir
