#pragma once

#include "continuity/parkreplies.h"
#include "seat/heartbeatflight.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kavnir {

// The four exchanges of parking and resuming a seat, one request each. None throws:
// a failed exchange answers as a refusal with its own code.

// Waits for the session's heartbeat in flight first, so that the prepare never
// overtakes it.
QCoro::Task<ParkPrepareResult> sendParkPrepare(std::shared_ptr<ServiceSession> session,
                                               HeartbeatFlight heartbeat, QString deviceId,
                                               QString prepareEventKey, QString resumeToken);

QCoro::Task<ParkCommitResult> sendParkCommit(std::shared_ptr<ServiceSession> session,
                                             QString commitEventKey, QString intentId,
                                             QString resumeToken);

QCoro::Task<ResumeProbeResult> sendResumeProbe(std::shared_ptr<ServiceSession> session,
                                               QString deviceId, QString resumeToken);

// On success the session has taken the reopened seat.
QCoro::Task<ResumeResult> sendResume(std::shared_ptr<ServiceSession> session, QString deviceId,
                                     QString resumeEventKey, QString resumeToken);

} // namespace kavnir
