#pragma once

#include "seat/heartbeatflight.h"

#include <QTimer>

#include <memory>

namespace kavnir {

struct HeartbeatState
{
    std::unique_ptr<QTimer> timer;
    // Every heartbeat of the live session goes through this one flight, whatever its
    // kind, so two are never in flight together.
    HeartbeatFlight flight;
};

} // namespace kavnir
