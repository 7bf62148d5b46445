#pragma once

#include "engine/engineevent.h"

namespace kavnir {

// Which kinds of event a launch has already passed on.
struct EngineSeenFlags
{
    bool processReady = false;
    bool firstFrame = false;
    bool visualOk = false;
    bool viewClosed = false;
    bool failure = false;

    friend bool operator==(const EngineSeenFlags &, const EngineSeenFlags &) = default;
};

// Decides whether an event of this type may still be passed on in the launch, and
// marks it seen when it may. Each kind passes once; nothing about the picture passes
// after a failure, no failure after the picture was confirmed, and no closed view
// before the first frame. Input fallbacks always pass.
bool admitEngineEvent(EngineSeenFlags &seen, EngineRuntimeEventType type);

} // namespace kavnir
