#pragma once

#include <QTimer>

#include <memory>

namespace kavnir {

struct HeartbeatState
{
    std::unique_ptr<QTimer> timer;
    bool inFlight = false;
};

} // namespace kavnir
