#pragma once

#include "seat/billedclockreading.h"
#include "seat/heartbeatreply.h"
#include "seat/seatsession.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kavnir {

// The periodic heartbeat of the live session; never started while the session has
// program exit 1 pending.
void startHeartbeatTimer(SeatSession *seat);
void cancelHeartbeatTimer(SeatSession &seat);

// One tick: a heartbeat unless one is in flight, then what its reply means.
QCoro::Task<> heartbeatTick(SeatSession *seat);

// A heartbeat unless one is in flight. Its answer comes only while the seat session is
// still mounted on `session`; none when the heartbeat was skipped or failed, or the seat
// session moved on or is gone.
QCoro::Task<std::optional<HeartbeatAnswer>>
heartbeatIfIdle(SeatSession *seat, std::shared_ptr<ServiceSession> session);

// Starts the billed-time clock from the remaining minutes; false when it already runs.
bool startBilledTimeClock(SeatSession &seat);

// What the screens compute the shown remaining time from (computeRemainingTime).
BilledClockReading billedClockReading(const BilledTimeState &clock);

// The account card's two time buttons: the service's own count of the session.
QCoro::Task<> runServerTimeCheck(SeatSession *seat, bool elapsedMode);

} // namespace kavnir
