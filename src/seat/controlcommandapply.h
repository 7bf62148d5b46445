#pragma once

#include "seat/controlcommand.h"
#include "seat/seatsession.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace kavnir {

// Acts on one command the service pushed for `session`. An administrator's end of the
// live session ends it as the service's own end would and is acknowledged "received",
// then "applied" only once the session was really let go. A command for a session that
// is no longer the live one is ignored without an answer, and so is a release, which
// the hand-over carries out.
QCoro::Task<> applyControlCommand(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                  ControlCommand command);

} // namespace kavnir
