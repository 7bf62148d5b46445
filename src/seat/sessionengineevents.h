#pragma once

#include "engine/enginesupervisor.h"
#include "seat/seatsession.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kavnir {

// The listener and exit callback every connector start of a session passes to the
// supervisor; both do nothing once the seat is gone.
EngineSupervisor::EventListener engineListenerFor(SeatSession *seat,
                                                  std::shared_ptr<ServiceSession> session);
EngineSupervisor::ExitCallback engineExitCallbackFor(SeatSession *seat,
                                                     std::shared_ptr<ServiceSession> session);

// Routes one de-duplicated engine event of the session's connector.
void onEngineEventForSession(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                             const EngineEvent &event);

// The connector of the session exited.
QCoro::Task<> onEngineExitForSession(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                     int exitCode);

// The first video frame is on screen: the watchdog stops and the screen shows the
// connected state.
void onFirstFrameShown(SeatSession &seat, const std::shared_ptr<ServiceSession> &session);

// The remote view closed while the seat session may go on: keeps the session, stops the
// connector when asked and raises the remote-screen-closed notice.
QCoro::Task<> handleRemoteScreenClosed(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                       QString message, int code, bool stopEngine = false);

// The detached-state refresh; syncDetachedStateOnce hands a second caller the one in
// flight. Both answer whether the refresh completed.
QCoro::Task<bool> syncDetachedState(SeatSession *seat, std::shared_ptr<ServiceSession> session);
QCoro::Task<bool> syncDetachedStateOnce(SeatSession *seat, std::shared_ptr<ServiceSession> session);

// The mode a connector falls back to when its HID input fails: 11 when the member may
// use it, else the first mode the member may use.
int inputFallbackMode(const QList<int> &allowedModes);

// The member's operator setting turns these closes of the remote window into a program
// exit; any other close keeps the session.
bool isMemberCloseOfRemoteWindow(const EngineEvent &event);

} // namespace kavnir
