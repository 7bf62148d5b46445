#pragma once

#include "seat/billedclockreading.h"
#include "seat/seatsession.h"

#include <QCoro/QCoroTask>

namespace kavnir {

// The periodic heartbeat of the live session; never started while the session has
// program exit 1 pending.
void startHeartbeatTimer(SeatSession *seat);
void cancelHeartbeatTimer(SeatSession &seat);

// One tick: a heartbeat unless one is in flight, then what its reply means.
QCoro::Task<> heartbeatTick(SeatSession *seat);

// Starts the billed-time clock from the remaining minutes; false when it already runs.
bool startBilledTimeClock(SeatSession &seat);

// What the screens compute the shown remaining time from (computeRemainingTime).
BilledClockReading billedClockReading(const BilledTimeState &clock);

// The account card's two time buttons: the service's own count of the session.
QCoro::Task<> runServerTimeCheck(SeatSession *seat, bool elapsedMode);

} // namespace kavnir
