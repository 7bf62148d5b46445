#pragma once

#include "seat/seatsession.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kavnir {

// The end of the live session with everything around it: the ledger entries, the
// timers and the control socket, the engine, and in program exit 1 the stored intent
// and its resend loop. True when the service confirmed the end (or there was nothing
// to end). Unconfirmed, a normal end keeps the session live and watched; a program
// exit 1 stops local use and leaves the resend loop re-sending the same end.
QCoro::Task<bool> endSessionAndCleanUp(SeatSession *seat, QString detail, QString endKind,
                                       int exitCode = 0, bool exitIntent = false);

} // namespace kavnir
