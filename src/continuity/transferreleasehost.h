#pragma once

#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace kavnir {

// What the release of this computer's stream needs from the seat session and the
// shell. The controller implements it over the live session, the engine supervisor,
// the heartbeat, the control socket and the window.
class TransferReleaseHost
{
public:
    virtual ~TransferReleaseHost() = default;

    virtual bool isCurrentSession(const ServiceSession &session) const = 0;
    // The service ended this session already (server-ended flag or last ended key).
    virtual bool hasSessionEnded(const ServiceSession &session) const = 0;
    virtual bool engineStopExpected() const = 0;
    virtual void setEngineStopExpected(bool expected) = 0;
    // True while a connector process of this computer runs.
    virtual bool isEngineRunning() const = 0;
    virtual bool isMounted() const = 0;
    virtual bool isExiting() const = 0;

    virtual void cancelWatchdogAndHeartbeatTimers() = 0;
    // Completes once the connector has exited or the stop gave up; true when it is gone.
    virtual QCoro::Task<bool> stopEngineProcess() = 0;
    virtual void startHeartbeatAndControlSocket(std::shared_ptr<ServiceSession> session) = 0;
    virtual void closeControlSocket() = 0;
    // The current session and its launch options become none.
    virtual void dropCurrentSession() = 0;
    virtual void setRemoteScreenClosed(bool closed) = 0;
    virtual void resetRemainingTimeClock() = 0;
    // Shows and focuses the window (errors ignored) and shows the lobby.
    virtual void showLobbyInFront() = 0;
    virtual void showToast(const QString &text, std::chrono::milliseconds duration) = 0;
    virtual void reportSessionEndFailure(const QString &title, const QString &message) = 0;
};

} // namespace kavnir
