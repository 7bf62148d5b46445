#pragma once

#include "seat/enginefailureattempt.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class QObject;

namespace kavnir {

// What the engine failure handling needs of the seat session that owns the attempt.
// The flow holds a guard on lifetimeObject() and touches nothing of the port once it
// is gone.
class EngineFailurePort
{
public:
    virtual ~EngineFailurePort() = default;

    virtual QObject *lifetimeObject() = 0;
    // Still showing its window ("the screen exists").
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;
    virtual EngineFailureAttempt attempt(const std::shared_ptr<ServiceSession> &session) const = 0;

    // Sets the failure latch, clears the connecting flag and cancels the watchdog.
    virtual void beginFailureHandling() = 0;
    virtual void clearFailureLatch() = 0;
    virtual void setEngineStopInProgress(bool inProgress) = 0;
    // The supervisor's stop; true when no connector is left.
    virtual QCoro::Task<bool> stopEngine() = 0;
    // Restores, shows and focuses the window; failures are ignored.
    virtual void bringWindowToFront() = 0;
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;

    // --- The session is kept (the picture was already confirmed) -------------------
    // The detached-state refresh, unless one is pending.
    virtual void startDetachedRefresh(const std::shared_ptr<ServiceSession> &session) = 0;
    // Raises the remote-screen-closed notice at the current time with one more close;
    // answers the close count it now shows.
    virtual int raiseRemoteClosedNotice(int legacyCode, const QString &text) = 0;
    // The connection view of a kept session: not connected, no error code.
    virtual void showKeptSessionView(const QString &statusText) = 0;

    // --- The failed session is ended -------------------------------------------------
    // Before its end: the heartbeat timer and the control socket of the live session.
    virtual void stopWatchingSession(const std::shared_ptr<ServiceSession> &session) = 0;
    // The service confirmed the end: clears the failed-attempt-end-unconfirmed flag and,
    // while it is still live, the live session and its launch options.
    virtual void forgetEndedSession(const std::shared_ptr<ServiceSession> &session) = 0;
    // The end was not confirmed: the session becomes (or stays) the live one with its
    // launch options, server-ended, connecting and the latch clear, the
    // failed-attempt-end-unconfirmed flag set, heartbeat and control socket running.
    virtual void keepWatchingUnconfirmedEnd(const std::shared_ptr<ServiceSession> &session) = 0;
    // The failure state of the connection screen; nothing when the screen is gone.
    virtual void showConnectFailure(int legacyCode, const QString &message,
                                    const QString &detail) = 0;
    // The seat refused its owner and its session is ended: the 30 s countdown to a retry
    // on another seat that names the failed session.
    virtual void startAlternateSeatCountdown(const QString &failedSessionKey) = 0;
};

} // namespace kavnir
