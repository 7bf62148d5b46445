#pragma once

#include "seat/seatsession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace kavnir {

// The service ended the live session on its own: once per session, the engine stops,
// the ledger records the end with its code and the connection screen shows the
// server-ended notice with the member's reason text and that code.
QCoro::Task<> handleServerSessionEnd(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                     QString reason);

} // namespace kavnir
