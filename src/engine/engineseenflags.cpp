/*
 * Filters a launch's events through flags that are set as events pass.
 */
#include "engine/engineseenflags.h"

namespace kavnir {

namespace {

bool markOnce(bool &flag)
{
    if (flag) {
        return false;
    }
    flag = true;
    return true;
}

} // namespace

bool admitEngineEvent(EngineSeenFlags &seen, EngineRuntimeEventType type)
{
    switch (type) {
    case EngineRuntimeEventType::processReady:
        return markOnce(seen.processReady);
    case EngineRuntimeEventType::firstFrame:
        // The flag is marked only if the first test holds, so a refused event leaves no trace.
        return !seen.failure && markOnce(seen.firstFrame);
    case EngineRuntimeEventType::visualOk:
        return !seen.failure && markOnce(seen.visualOk);
    case EngineRuntimeEventType::viewClosed:
        // A failure does not block a closed view; only a missing first frame or an earlier close
        // does.
        return seen.firstFrame && markOnce(seen.viewClosed);
    case EngineRuntimeEventType::failure:
        return !seen.visualOk && markOnce(seen.failure);
    case EngineRuntimeEventType::inputFallback:
        return true;
    }
    return false;
}

} // namespace kavnir
