#pragma once

#include "seat/seatsession.h"

#include <chrono>
#include <memory>

namespace kavnir {

// Watches one launch attempt until its first frame: a 250 ms tick that counts the
// elapsed seconds and fails an engine that never reports in after its start, and a
// one-shot limit that fails an attempt without a first frame. Both belong to the
// attempt number and the session they were started for.
void startConnectWatchdog(SeatSession *seat, std::shared_ptr<ServiceSession> session, int attempt,
                          std::chrono::milliseconds limit);

void cancelWatchdogTimers(SeatSession &seat);

} // namespace kavnir
