#pragma once

#include "seat/seatsession.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kavnir {

// The picture of the live session is confirmed: tells the service, waits a bounded time
// for billing to start, and ends the seat with 4310 when it never does.
QCoro::Task<> confirmVisualAndStartBilling(SeatSession *seat,
                                           std::shared_ptr<ServiceSession> session);

// One status check while waiting for billing; skipped while a heartbeat is in flight.
QCoro::Task<> billingCheckHeartbeat(SeatSession *seat, std::shared_ptr<ServiceSession> session);

} // namespace kavnir
