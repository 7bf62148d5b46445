#pragma once

namespace kavnir {

// The launch attempt as the engine failure handling reads it from the seat session that
// owns it, at the start and again after each wait.
struct EngineFailureAttempt
{
    // The failed session is the live one.
    bool isCurrentSession = false;
    // Some session is live (this one or another).
    bool liveSessionExists = false;
    bool serverEnded = false;
    // An engine failure or a requested engine stop is already being handled.
    bool failureLatch = false;
    int gameMode = 11;
    int watchdogLimitSeconds = 45;
    bool firstFrameSeen = false;
    bool hasLaunchOptions = false;
    // The session was resumed from a park; its engine stop is marked as such.
    bool resumedPark = false;
};

} // namespace kavnir
