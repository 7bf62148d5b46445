#pragma once

#include "common/sharedresult.h"
#include "engine/connectorlaunchoptions.h"
#include "service/servicesession.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

// The live conversation with the service.
struct CurrentSessionState
{
    bool hasSession = false;
    bool programExit1Pending = false;
    bool connecting = false;
    bool serverEnded = false;
    std::optional<QString> lastEndedSessionKey;
    bool failedAttemptEndUnconfirmed = false;

    // The session whose heartbeat runs, none until a connect starts one; hasSession
    // follows it (setLiveSession).
    std::shared_ptr<ServiceSession> session;
    // Set while an engine failure or a requested engine stop is handled: later engine
    // events and exits of the attempt count as expected.
    bool failureLatch = false;
    std::optional<ConnectorLaunchOptions> launchOptions;
    QDateTime connectStartTime;
    std::optional<QDateTime> engineLaunchTime;
    bool processReadySeen = false;
    bool firstFrameSeen = false;
    bool engineStopInProgress = false;
    // The detached-state refresh in flight, shared with a second caller.
    std::optional<SharedResult<bool>> detachedSync;
};

} // namespace kavnir
