#pragma once

#include "seat/heartbeatflight.h"

#include <QTimer>

#include <memory>

namespace kavnir {

struct HeartbeatState
{
    std::unique_ptr<QTimer> timer;
    bool inFlight = false;
    // The detached heartbeat of the live session in flight, shared by its callers.
    HeartbeatFlight flight;
};

} // namespace kavnir
